/*
 * Drives a shortcut recorder field: it shows the shortcut stored under its name as desktop text,
 * and while recording turns key and mouse events into a stored shortcut, a cleared one, a refusal
 * with an alert, or an end of recording. Recording follows focusGained and focusLost, which pause
 * and resume the global hot keys through setPaused, so that pressing the current hot key records
 * it instead of firing it. Focus moves, alerts, beeps and the menu lookup go through
 * RecorderEffects, each of which may be empty. Observers refresh the text when this name's
 * shortcut or the keyboard layout changes, and end recording when the pause is interrupted.
 */
#include "HotKeys/RecorderController.h"

#include <algorithm>

#include "HotKeys/CarbonHotKeys.h"
#include "HotKeys/RecorderTexts.h"
#include "carbon/KeyboardLayout.h"
#include "foundation/NotificationCenter.h"

namespace HotKeys {
namespace {

// These flags never count as modifiers: Caps Lock plus A counts as A alone.
constexpr std::uint64_t kIgnoredFlags =
    ModifierFlags::capsLock | ModifierFlags::numericPad | ModifierFlags::function;

std::uint64_t significantFlags(const InputEvent& event) {
  return event.modifierFlags.rawValue & ModifierFlags::deviceIndependentFlagsMask & ~kIgnoredFlags;
}

bool hasNoModifiers(const InputEvent& event) {
  return significantFlags(event) == 0;
}

// True for no modifiers or for Shift alone.
bool hasAtMostShift(const InputEvent& event) {
  return (significantFlags(event) & ~ModifierFlags::shift) == 0;
}

bool isFunctionKey(const InputEvent& event) {
  return event.specialKey == SpecialKey::functionKey && event.functionKeyNumber >= 1 &&
         event.functionKeyNumber <= 35;
}

// F12 without modifiers is let through before anything is asked. Otherwise the shortcut is checked
// against the enabled symbolic hot keys, then against the service.
bool isReservedBySystem(const Shortcut& shortcut) {
  if (shortcut.carbonKeyCode == Key::f12.rawValue && shortcut.carbonModifiers == 0) return false;
  const auto reserved = CarbonHotKeys::systemSymbolicHotKeys();
  if (std::find(reserved.begin(), reserved.end(), shortcut) != reserved.end()) return true;
  return CarbonHotKeys::isTakenElsewhere(shortcut);
}

}  // namespace

RecorderController::RecorderController(Name name,
                                       std::function<void(std::optional<Shortcut>)> onChange,
                                       RecorderEffects effects)
    : name_(std::move(name)),
      onChange_(std::move(onChange)),
      effects_(std::move(effects)),
      placeholder_(localized("record_shortcut")) {
  refresh();
  observer_ = foundation::NotificationCenter::defaultCenter().addObserver(
      kShortcutByNameDidChange, [this](const foundation::Notification& notification) {
        // The pointer form of any_cast gives null for an object of another type, so such
        // notifications are ignored.
        const auto* change = std::any_cast<ShortcutChange>(&notification.object);
        if (change && change->name.rawValue == name_.rawValue) refresh();
      });
  // The key's name is what it types on the layout in use now.
  layoutObserver_ = foundation::NotificationCenter::defaultCenter().addObserver(
      carbon::kKeyboardLayoutDidChange, [this](const foundation::Notification&) { refresh(); });
  // The user went to another window while recording.
  pauseObserver_ = onPauseInterrupted([this] {
    if (recording_) endRecording();
  });
}

// Ends with hot keys resumed even when no focusLost comes.
RecorderController::~RecorderController() {
  // A field that goes away while recording must not leave the hot keys paused.
  if (recording_) setPaused(false);
}

void RecorderController::setShortcutName(Name name) {
  // The refresh, and so the display notification, happens only for another name.
  const bool differs = name.rawValue != name_.rawValue;
  name_ = std::move(name);
  if (differs) refresh();
}

bool RecorderController::showsRegistrationWarning() const {
  // A stored shortcut that is not registered, for example one another program holds.
  return storedShortcut(name_) && !isRegistered(name_);
}

void RecorderController::refresh() {
  auto shortcut = storedShortcut(name_);
  text_ = shortcut ? shortcut->displayText() : std::string();
  changed();
}

void RecorderController::changed() {
  if (onDisplayChange) onDisplayChange();
}

// The guard keeps repeated calls from pausing twice or resetting the placeholder again.
void RecorderController::focusGained() {
  if (recording_) return;
  recording_ = true;
  placeholder_ = localized("press_shortcut");
  setPaused(true);
  changed();
}

void RecorderController::focusLost() {
  if (!recording_) return;
  recording_ = false;
  placeholder_ = localized("record_shortcut");
  setPaused(false);
  changed();
}

void RecorderController::endRecording() {
  if (effects_.resignFocus) effects_.resignFocus();
  // The resignFocus effect is expected to lead to focusLost; its guard makes this second call do
  // nothing then.
  focusLost();  // in case the focus had nowhere to go
}

// The order matters: recording ends and hot keys resume before the alert shows, then the field
// takes the focus back and records again; the final focusGained only acts when takeFocus did not
// already start recording.
void RecorderController::refuse(const std::string& message, const std::string& informativeText) {
  endRecording();
  if (effects_.alert) effects_.alert(message, informativeText);
  if (effects_.takeFocus) effects_.takeFocus();
  focusGained();
}

// True ends recording and lets the event go on; false swallows it. A mouse-up ends recording only
// outside the bounds grown by 3 points on each side.
bool RecorderController::handleRecordingEvent(const InputEvent& event, ui::Rect bounds) {
  const bool mouseUp =
      event.type == InputEventType::leftMouseUp || event.type == InputEventType::rightMouseUp;
  if (mouseUp && !bounds.insetBy(-3, -3).contains(event.location)) {
    endRecording();
    return true;
  }
  // Other events, such as a modifier change, are swallowed while recording continues.
  if (!event.isKey()) return false;
  // Shift+Tab goes back as Tab goes on: a chord of Shift alone is never recorded anyway.
  if (hasAtMostShift(event) && event.specialKey == SpecialKey::tab) {
    endRecording();
    return true;
  }
  // Escape ends recording but is still swallowed.
  if (hasNoModifiers(event) && event.keyCode == Key::escape.rawValue) {
    endRecording();
    return false;
  }
  // A delete key clears only without modifiers; with Shift it falls through to the beep below.
  if (hasNoModifiers(event) &&
      (event.specialKey == SpecialKey::delete_ || event.specialKey == SpecialKey::deleteForward ||
       event.specialKey == SpecialKey::backspace)) {
    clear();
    return false;
  }
  if (event.withLevelThree) {
    refuse(localized("keyboard_shortcut_with_altgr"), localized("keyboard_shortcut_without_altgr"));
    return false;
  }
  // Only after the Tab, Escape and delete checks, so those keep their meaning; a chord of Shift
  // alone or nothing beeps unless it is a function key.
  if (hasAtMostShift(event) && !isFunctionKey(event)) {
    if (effects_.beep) effects_.beep();
    return false;
  }
  // Empty for a key without a virtual key code.
  auto shortcut = Shortcut::fromEvent(event);
  if (!shortcut) {
    if (effects_.beep) effects_.beep();
    return false;
  }
  // Menu items are asked before the system, so a shortcut both use reports the menu item.
  if (effects_.menuItemTitleUsing) {
    if (auto title = effects_.menuItemTitleUsing(*shortcut)) {
      refuse(formatted(localized("keyboard_shortcut_used_by_menu_item"), *title), {});
      return false;
    }
  }
  if (isReservedBySystem(*shortcut)) {
    refuse(localized("keyboard_shortcut_used_by_system"),
           localized("keyboard_shortcuts_can_be_changed"));
    return false;
  }
  // Success: the text, the store, the owner's callback, then the end of recording.
  text_ = shortcut->displayText();
  changed();
  saveShortcut(*shortcut, name_);
  if (onChange_) onChange_(*shortcut);
  endRecording();
  return false;
}

void RecorderController::clear() {
  text_.clear();
  // Clearing a name that has a default stores an explicit "none".
  setShortcut(std::nullopt, name_);
  if (onChange_) onChange_(std::nullopt);
  changed();
  if (effects_.takeFocus) effects_.takeFocus();
  // Clearing keeps the field recording, so the user can press a new shortcut at once.
  focusGained();
}

}  // namespace HotKeys
