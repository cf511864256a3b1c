#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/GrowingText.h"
#include "ui/TextRowCuts.h"

namespace panel {

// A plain text cut into rows of lines (ui::cutTextRows: at most kLinesPerRow lines and about
// kBytesPerRow bytes each, a long line cut within), so that a long message is laid out and
// drawn a screenful at a time.
class TextRows {
 public:
  static constexpr std::size_t kLinesPerRow = 32;
  static constexpr std::size_t kBytesPerRow = 4096;

  using Row = ui::TextRow;
  // What the rows of one text are: the text and its rows, shared and never changed.
  struct Cut {
    core::GrowingText text;
    std::vector<Row> rows;
    // Changes when a text comes that does not continue the one before, so that a row at the same
    // place is known to hold other text.
    std::uint64_t generation = 0;

    std::string_view row(std::size_t i) const {
      return text.view().substr(rows[i].begin, rows[i].end - rows[i].begin);
    }
  };

  // The rows of `text`. A text that grew from the last one is cut only from the start of the
  // last one's last row: a streamed answer is not looked at again for every piece that arrives.
  std::shared_ptr<const Cut> cut(const core::GrowingText& text);

 private:
  std::shared_ptr<const Cut> last_;
  std::uint64_t generations_ = 0;
};

}  // namespace panel
