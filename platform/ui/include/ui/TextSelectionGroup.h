#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/Environment.h"

namespace ui {

// One text shown as texts of its own, one under the other (the rows of a long text, made only
// near what shows), selected as that one text: a drag may begin in one row and end in another,
// a triple click selects all of it, and Ctrl+C copies what lies between, also what is not laid
// out. Offsets are bytes of the whole text; each row's text is a stretch of it.
class TextSelectionGroup {
 public:
  // `length`: the whole text's size; `text(begin, end)`: its bytes [begin, end).
  using Source = std::function<std::string(std::size_t begin, std::size_t end)>;
  TextSelectionGroup(std::size_t length, Source text);

  // The text changed (an answer grew): the selection keeps what it can.
  void setText(std::size_t length, Source text);
  std::size_t length() const { return length_; }

  struct Selection {
    std::size_t anchor = 0, focus = 0;
    bool dragged = false;
    std::size_t begin() const { return anchor < focus ? anchor : focus; }
    std::size_t end() const { return anchor < focus ? focus : anchor; }
    bool empty() const { return anchor == focus; }
  };
  const Selection& selection() const { return selection_; }
  void select(Selection selection);
  // The selected text; none when nothing is selected.
  std::optional<std::string> selectedText() const;
  // False when there was nothing to clear.
  bool clear();

 private:
  std::size_t length_;
  Source text_;
  Selection selection_;
};

// The group the text views below belong to (set once around all its rows), and where the text
// of each stands in the whole (set on each row).
struct TextSelectionGroupKey {
  using Value = std::shared_ptr<TextSelectionGroup>;
  static Value defaultValue() { return nullptr; }
};
struct TextSelectionOffsetKey {
  using Value = std::size_t;
  static Value defaultValue() { return 0; }
};

}  // namespace ui
