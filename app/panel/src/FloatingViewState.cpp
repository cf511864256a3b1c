/*
 * Holds the panel's display settings, markdown on or off and font size, read from user defaults
 * and written back on each change, along with the latest screen-reader announcement.
 */
#include "panel/FloatingViewState.h"

namespace panel {

FloatingViewState::FloatingViewState(foundation::UserDefaults& defaults) : defaults_(defaults) {
  loadStored();
}

void FloatingViewState::loadStored() {
  const bool markdown = storedMarkdownOn(defaults_);
  const double size = storedFontSize(defaults_);
  // Assigned only when the value differs, so observers see no change that isn't one.
  if (markdownOn.get() != markdown) markdownOn = markdown;
  if (fontSize.get() != size) fontSize = size;
}

void FloatingViewState::storeFontSize(double size) {
  fontSize = size;
  defaults_.set(kFontSizeKey, size);
}

void FloatingViewState::increaseFontSize() {
  storeFontSize(fontSizeUp(fontSize));
}

void FloatingViewState::decreaseFontSize() {
  storeFontSize(fontSizeDown(fontSize));
}

void FloatingViewState::resetFontSize() {
  storeFontSize(kDefaultFontSize);
}

void FloatingViewState::announce(std::string message) {
  // The serial grows each time, so the same message said twice still gives a new value.
  announcement = ui::Announcement{announcement->serial + 1, std::move(message)};
}

void FloatingViewState::toggleMarkdown() {
  markdownOn = !markdownOn.get();
  defaults_.set(kMarkdownOnKey, markdownOn.get());
}

}  // namespace panel
