/*
 * Holds one selection, an anchor and a focus, over text of a known length, together with a source
 * that returns the characters between two offsets. setText and select clamp both ends to the
 * length, so a shorter text keeps the selection within it.
 */
#include "ui/TextSelectionGroup.h"

#include <algorithm>

#include "ui/TextValue.h"

namespace ui {

TextSelectionGroup::TextSelectionGroup(std::size_t length, Source text)
    : length_(length), text_(std::move(text)) {}

void TextSelectionGroup::setText(std::size_t length, Source text) {
  length_ = length;
  text_ = std::move(text);
  selection_.anchor = std::min(selection_.anchor, length_);
  selection_.focus = std::min(selection_.focus, length_);
}

void TextSelectionGroup::select(Selection selection) {
  selection.anchor = std::min(selection.anchor, length_);
  selection.focus = std::min(selection.focus, length_);
  selection_ = selection;
}

std::optional<std::string> TextSelectionGroup::selectedText() const {
  if (selection_.empty() || !text_) return std::nullopt;
  // The text is asked only for the range the selection covers.
  std::string out = text_(selection_.begin(), selection_.end());
  // Inline images stand for nothing in copied text.
  for (std::size_t i; (i = out.find(Text::kImagePlaceholder)) != std::string::npos;)
    out.erase(i, Text::kImagePlaceholder.size());
  return out;
}

// Returns whether there was a selection to clear.
bool TextSelectionGroup::clear() {
  if (selection_.empty()) return false;
  selection_ = {};
  return true;
}

}  // namespace ui
