/*
 * Picks the input line's placeholder from the model's status and routes the keys typed there.
 * Arrows move the selection in the list the conversation area shows, while Escape and Enter act on
 * the model. The result tells the editor whether to keep the key, insert a newline or let it go
 * on.
 */
#include "panel/InputLine.h"

#include "panel/ConversationContent.h"
#include "panel/ListRows.h"

namespace panel {

std::string_view inputLinePlaceholder(std::string_view status) {
  return status == kContextFoundStatus ? kSearchPlaceholder : kAskPlaceholder;
}

InputKeyResult routeInputLineKey(const ui::KeyEvent& event, core::DataModel& model) {
  const auto& mods = event.modifiers;
  if ((event.key == ui::Key::up || event.key == ui::Key::down) && mods.none()) {
    const bool up = event.key == ui::Key::up;
    switch (chooseConversationContent(model)) {
      case ConversationContent::history:
        stepHistorySelection(model, up ? -1 : 1);
        break;
      case ConversationContent::presetsOnly:
      case ConversationContent::hintAndPresets:
        if (up)
          model.selectPrevious();
        else
          model.selectNext();
        break;
      case ConversationContent::messages:
      case ConversationContent::fillInForm:
        break;  // no list shows: the keys are the text's alone
    }
    // The key goes on even after the selection moved, so the editor still receives it.
    return InputKeyResult::passOn;
  }
  if (event.key == ui::Key::escape && !mods.control && !mods.alt) {
    model.handleEscape();
    return InputKeyResult::consumed;
  }
  if (event.key == ui::Key::enter) {
    // These chords are left to the panel's commands, Ctrl+Enter among them.
    if (mods.control || mods.alt || mods.super) return InputKeyResult::passOn;
    // Shift+Enter breaks the line instead of sending.
    if (mods.shift) return InputKeyResult::insertNewline;
    model.sendPrompt();
    return InputKeyResult::consumed;
  }
  return InputKeyResult::passOn;
}

}  // namespace panel
