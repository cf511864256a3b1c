#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace ui {

// A stretch of a long text shown as a text of its own, one under the other with the stretches
// around it: bytes [begin, end) of the text, and how many lines it holds.
struct TextRow {
  std::size_t begin = 0, end = 0;
  std::size_t lines = 0;
};

// Cuts `text` from `from` into rows of at most about `linesPerRow` lines and `bytesPerRow` bytes,
// appended to `rows`; the last row runs to the text's end. A row ends at a line break after a line
// with text that a line with text follows, so that no empty line stands at a row's edge, and the
// line break belongs to neither row: rows laid out one under the other look like the whole text.
// A line longer than a row is cut within, after a space or comma where one is near the row's end
// (a wrapped line breaks there too), else between two characters; no byte is left out there. Where
// the rows fall depends only on the text up to a little past them: a text that grows at its end
// keeps every row but its last.
void cutTextRows(std::string_view text, std::size_t from, std::size_t linesPerRow,
                 std::size_t bytesPerRow, std::vector<TextRow>& rows);

}  // namespace ui
