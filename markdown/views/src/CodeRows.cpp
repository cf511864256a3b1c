/*
 * Decides when code is long enough for rows, and keeps the rows and highlighter states across
 * calls to `use`. When new code starts with the old code up to the old last row, only that row
 * onward is cut and coloured again.
 */
#include "CodeRows.h"

#include <algorithm>
#include <cstring>

namespace markdown {

bool CodeRows::isLong(std::string_view code) {
  // Long means more bytes than kBytesPerRow, or at least kLinesPerRow line feeds.
  return code.size() > ui::TextRowCuts::kBytesPerRow ||
         static_cast<std::size_t>(std::count(code.begin(), code.end(), '\n')) >=
             ui::TextRowCuts::kLinesPerRow;
}

void CodeRows::use(std::shared_ptr<const std::string> code, std::size_t length,
                   std::shared_ptr<const CodeSyntaxHighlighter> highlighter,
                   std::optional<std::string> language) {
  // Same pointer, length, highlighter and language: nothing is cut again, and every row counts as
  // unchanged.
  if (code == code_ && length == length_ && highlighter == highlighter_ && language == language_) {
    unchanged_ = rows_.count();
    return;
  }
  const std::string_view before = text();
  const std::string_view now = std::string_view(*code).substr(0, length);
  using Since = ui::TextRowCuts::Since;
  Since since = Since::other;
  // Rows and states can be kept only if the colouring inputs match and there were rows before.
  if (highlighter == highlighter_ && language == language_ && rows_.count() > 0) {
    // Every row but the last is kept when the code before it is the same.
    const std::size_t kept = rows_.lastRowBegin();
    // Example: if the old last row began at byte 400 and the new code's first 400 bytes match, the
    // earlier rows stay. The result is `grown` if the new code starts with the whole old text,
    // otherwise `sameAboveLastRow`.
    if (now.size() >= kept && std::memcmp(now.data(), before.data(), kept) == 0) {
      // This drops any state recorded past the start of the old last row, since that row's text
      // may have changed.
      states_.resize(std::min(states_.size(), rows_.count()));
      since = now.starts_with(before) ? Since::grown : Since::sameAboveLastRow;
    }
  }
  // An old last row beginning at byte 0 means nothing above it was kept, so no stored state still
  // applies.
  if (since == Since::other || rows_.lastRowBegin() == 0) states_.clear();
  // On growth every row but the last is unchanged; in every other case no row is.
  unchanged_ = since == Since::grown ? rows_.count() - 1 : 0;
  code_ = std::move(code);
  length_ = length;
  highlighter_ = std::move(highlighter);
  language_ = std::move(language);
  rows_.cut(now, since);
}

ui::Text CodeRows::coloured(std::size_t i) {
  if (!highlighter_) return ui::Text::verbatim(std::string(rowText(i)));
  // Row 0 starts from a null state, that is, a fresh highlighter.
  if (states_.empty()) states_.push_back(nullptr);
  // The rows above that were not coloured yet only move the highlighter's state along.
  while (states_.size() <= i) {
    const std::size_t above = states_.size() - 1;
    CodeSyntaxHighlighter::RowState state = states_.back();
    highlighter_->skipCodeRow(rowText(above), rows_.lineBreakFollows(above), language_, state);
    states_.push_back(std::move(state));
  }
  // A copy, because highlightCodeRow moves the state it is given on to the end of the row.
  CodeSyntaxHighlighter::RowState state = states_[i];
  ui::Text text =
      highlighter_->highlightCodeRow(rowText(i), rows_.lineBreakFollows(i), language_, state);
  // The state after row i is stored only when it is the next one missing, which keeps states_
  // contiguous.
  if (states_.size() == i + 1) states_.push_back(std::move(state));
  return text;
}

}  // namespace markdown
