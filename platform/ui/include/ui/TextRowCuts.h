#pragma once

#include <cstddef>
#include <cstdint>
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

// The rows of one long text as it changes, cut by cutTextRows into rows of at most kLinesPerRow
// lines and about kBytesPerRow bytes, and lookups over them. Holds where the rows fall, not the
// text: the owner keeps that.
class TextRowCuts {
 public:
  static constexpr std::size_t kLinesPerRow = 32;
  static constexpr std::size_t kBytesPerRow = 4096;

  // What a text to cut is to the one cut last.
  enum class Since {
    other,             // cut from its start, in a new generation
    sameAboveLastRow,  // the same up to the last row's start: only that row is cut again, in a
                       // new generation (a row at the same place may hold other text now)
    grown,             // the last one with more at its end: only the last row is cut again
  };
  void cut(std::string_view text, Since since);

  std::size_t count() const { return rows_.size(); }
  const TextRow& row(std::size_t i) const { return rows_[i]; }
  // Row i of `text`, the text last cut.
  std::string_view text(std::string_view text, std::size_t i) const {
    return text.substr(rows_[i].begin, rows_[i].end - rows_[i].begin);
  }
  // Whether a line break stands between row i and the next one.
  bool lineBreakFollows(std::size_t i) const {
    return i + 1 < rows_.size() && rows_[i + 1].begin > rows_[i].end;
  }
  // Where the last row begins (0 without rows): what a text keeps of the last one to keep the
  // rows above it.
  std::size_t lastRowBegin() const { return rows_.empty() ? 0 : rows_.back().begin; }
  // Changes when a text comes that did not grow from the one before: a row at the same place
  // then holds other text.
  std::uint64_t generation() const { return generation_; }
  // Tells row i's text from any other within one owner: its generation and place.
  std::size_t key(std::size_t i) const;

 private:
  std::vector<TextRow> rows_;
  std::uint64_t generation_ = 0;
};

}  // namespace ui
