#include "ui/TextRowCuts.h"

#include <algorithm>

#include "ui/Hash.h"

namespace ui {

namespace {

bool continuesCharacter(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where a row that begins at `rowBegin` ends within the line that holds [lineStart, lineEnd):
// after the last space or comma of the row's second half (where words and minified data break),
// else at the last character boundary that keeps the row within `bytes`, and never before the
// line's first character.
std::size_t cutWithinLine(std::string_view s, std::size_t rowBegin, std::size_t lineStart,
                          std::size_t lineEnd, std::size_t bytes) {
  const std::size_t first = std::max(lineStart, rowBegin) + 1;
  const std::size_t last = std::max(rowBegin + bytes, first);
  for (std::size_t i = last; i > std::max(first, rowBegin + bytes / 2); --i)
    if (s[i - 1] == ' ' || s[i - 1] == ',') return i;
  std::size_t cut = last;
  while (cut > first && continuesCharacter(s[cut])) --cut;
  while (cut < lineEnd && continuesCharacter(s[cut])) ++cut;
  return cut;
}

}  // namespace

void cutTextRows(std::string_view s, std::size_t from, std::size_t linesPerRow,
                 std::size_t bytesPerRow, std::vector<TextRow>& rows) {
  std::size_t rowBegin = from, lineStart = from, lines = 0;
  while (true) {
    const std::size_t found = s.find('\n', lineStart);
    const std::size_t lineEnd = found == std::string_view::npos ? s.size() : found;
    // A line that would take the row past its bytes: the row ends at the line break before it
    // where a line with text stands there, else within the line, as often as it takes.
    while (lineEnd - rowBegin > bytesPerRow) {
      if (lineStart > rowBegin + 1 && s[lineStart - 2] != '\n') {
        rows.push_back({rowBegin, lineStart - 1, lines});
        rowBegin = lineStart;
        lines = 0;
        continue;
      }
      const std::size_t cut = cutWithinLine(s, rowBegin, lineStart, lineEnd, bytesPerRow);
      rows.push_back({rowBegin, cut, lines + 1});
      rowBegin = lineStart = cut;
      lines = 0;
    }
    if (found == std::string_view::npos) break;
    ++lines;
    const bool lineHasText = found > lineStart;
    const bool nextHasText = found + 1 < s.size() && s[found + 1] != '\n';
    if ((lines >= linesPerRow || found - rowBegin >= bytesPerRow) && lineHasText && nextHasText) {
      rows.push_back({rowBegin, found, lines});
      rowBegin = found + 1;
      lines = 0;
    }
    lineStart = found + 1;
  }
  rows.push_back({rowBegin, s.size(), lines + 1});
}

void TextRowCuts::cut(std::string_view text, Since since) {
  std::size_t from = 0;
  if (since == Since::other) {
    rows_.clear();
  } else {
    from = lastRowBegin();
    if (!rows_.empty()) rows_.pop_back();
  }
  // Within one generation each text grew from the one before, so a row's place is its content.
  if (since != Since::grown) ++generation_;
  cutTextRows(text, from, kLinesPerRow, kBytesPerRow, rows_);
}

std::size_t TextRowCuts::key(std::size_t i) const {
  std::size_t key = 0;
  hashCombine(key, generation_);
  hashCombine(key, rows_[i].begin);
  hashCombine(key, rows_[i].end);
  return key;
}

}  // namespace ui
