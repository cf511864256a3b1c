#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "core/GrowingText.h"
#include "ui/TextRowCuts.h"

namespace panel {

// A plain text cut into rows of lines (ui::TextRowCuts), so that a long message is laid out and
// drawn a screenful at a time.
class TextRows {
 public:
  // What the rows of one text are: the text and its rows, shared and never changed.
  struct Cut {
    core::GrowingText text;
    ui::TextRowCuts rows;

    std::string_view row(std::size_t i) const { return rows.text(text.view(), i); }
  };

  // The rows of `text`. A text that grew from the last one is cut only from the start of the
  // last one's last row: a streamed answer is not looked at again for every piece that arrives.
  std::shared_ptr<const Cut> cut(const core::GrowingText& text);

 private:
  std::shared_ptr<const Cut> last_;
};

}  // namespace panel
