/*
 * Maps key chords to panel commands and conversation scrolls, and carries the commands out on the
 * model, the view state and the answer actions. panelCommandForKey turns one event into at most
 * one command; PanelCommands::run carries it out and reports whether it acted; handleKey joins the
 * two.
 */
#include "panel/KeyCommands.h"

#include <cctype>
#include <string>

namespace panel {

namespace {

// The character a Ctrl chord types, lower case ("" for other keys).
std::string chordCharacter(const ui::KeyEvent& event) {
  // Only text one byte long counts, so a multi-byte character or a named key gives "", which
  // matches no chord.
  if (event.key != ui::Key::character || event.text.size() != 1) return {};
  return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(event.text[0]))));
}

}  // namespace

std::optional<PanelCommand> panelCommandForKey(const ui::KeyEvent& event) {
  const auto& mods = event.modifiers;
  if (event.key == ui::Key::escape) {
    // Escape with Ctrl, Alt or Super is left alone; Shift+Escape still escapes.
    if (mods.control || mods.alt || mods.super) return std::nullopt;
    return PanelCommand::escape;
  }
  // Every other command needs Ctrl and neither Alt nor Super.
  if (!mods.control || mods.alt || mods.super) return std::nullopt;
  if (event.key == ui::Key::enter) {
    if (mods.shift) return std::nullopt;
    return PanelCommand::accept;
  }
  const std::string c = chordCharacter(event);
  // "+" usually needs Shift, so Ctrl+= counts as Ctrl++.
  if (c == "+" || c == "=") return PanelCommand::fontSizeUp;
  // Ctrl+Shift+- falls through to the Shift branch below and maps to nothing.
  if (c == "-" && !mods.shift) return PanelCommand::fontSizeDown;
  // With Shift, only C maps, so Ctrl+Shift+C copies and Ctrl+Shift+R does nothing.
  if (mods.shift) {
    if (c == "c") return PanelCommand::copyAnswer;
    return std::nullopt;
  }
  if (c == "r") return PanelCommand::regenerate;
  if (c == "0") return PanelCommand::fontSizeReset;
  if (c == "h") return PanelCommand::toggleHistory;
  if (c == "m") return PanelCommand::toggleMarkdown;
  if (c == "t") return PanelCommand::toggleOnTop;
  return std::nullopt;
}

std::optional<ConversationScroll> conversationScrollForKey(const ui::KeyEvent& event) {
  const auto& mods = event.modifiers;
  // Page Up and Page Down scroll alone, while Home and End need Ctrl, so plain Home and End stay
  // with the text.
  if (mods.alt || mods.super || mods.shift) return std::nullopt;
  if (!mods.control) {
    if (event.key == ui::Key::pageUp) return ConversationScroll::pageUp;
    if (event.key == ui::Key::pageDown) return ConversationScroll::pageDown;
    return std::nullopt;
  }
  if (event.key == ui::Key::home) return ConversationScroll::top;
  if (event.key == ui::Key::end) return ConversationScroll::end;
  return std::nullopt;
}

void scrollConversation(const ui::ScrollViewProxy& scroller, ConversationScroll scroll) {
  switch (scroll) {
    case ConversationScroll::pageUp:
      return scroller.scrollByPages(-1);
    case ConversationScroll::pageDown:
      return scroller.scrollByPages(1);
    case ConversationScroll::top:
      return scroller.scrollToTop();
    case ConversationScroll::end:
      return scroller.scrollToEnd();
  }
}

bool PanelCommands::run(PanelCommand command) {
  switch (command) {
    case PanelCommand::accept:
      actions_.acceptAnswer();
      return true;
    case PanelCommand::regenerate:
      // With no answer there is nothing to regenerate: false, so the key isn't taken.
      if (model_.responseValue->empty()) return false;
      model_.regenerate();
      return true;
    case PanelCommand::fontSizeUp:
      state_.increaseFontSize();
      return true;
    case PanelCommand::escape:
      model_.handleEscape();
      return true;
    case PanelCommand::fontSizeReset:
      state_.resetFontSize();
      return true;
    case PanelCommand::fontSizeDown:
      state_.decreaseFontSize();
      return true;
    case PanelCommand::toggleHistory:
      // Either way the history starts at its first row, with no row hovered (-1).
      model_.openHistory = !model_.openHistory.get();
      model_.keyHistorySelected = 0;
      model_.keyHistoryHover = -1;
      return true;
    case PanelCommand::toggleMarkdown:
      state_.toggleMarkdown();
      return true;
    case PanelCommand::copyAnswer:
      actions_.copyAnswer();
      return true;
    case PanelCommand::toggleOnTop:
      model_.isOnTopBinding = !model_.isOnTopBinding.get();
      return true;
  }
  // Reached only by a value that no case lists.
  return false;
}

// False when no command matches or the command declines, so the key goes on.
bool PanelCommands::handleKey(const ui::KeyEvent& event) {
  const auto command = panelCommandForKey(event);
  return command && run(*command);
}

}  // namespace panel
