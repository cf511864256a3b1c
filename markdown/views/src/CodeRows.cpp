#include "CodeRows.h"

#include <algorithm>
#include <cstring>

namespace markdown {

bool CodeRows::isLong(std::string_view code) {
  return code.size() > kBytesPerRow ||
         static_cast<std::size_t>(std::count(code.begin(), code.end(), '\n')) >= kLinesPerRow;
}

void CodeRows::use(std::shared_ptr<const std::string> code, std::size_t length,
                   std::shared_ptr<const CodeSyntaxHighlighter> highlighter,
                   std::optional<std::string> language) {
  if (code == code_ && length == length_ && highlighter == highlighter_ && language == language_) {
    unchanged_ = rows_.size();
    return;
  }
  const std::string_view before = text();
  const std::string_view now = std::string_view(*code).substr(0, length);
  std::size_t from = 0;
  bool extends = false;
  if (highlighter == highlighter_ && language == language_ && !rows_.empty()) {
    // Every row but the last is kept when the code before it is the same.
    const std::size_t kept = rows_.back().begin;
    if (now.size() >= kept && std::memcmp(now.data(), before.data(), kept) == 0) {
      rows_.pop_back();
      states_.resize(std::min(states_.size(), rows_.size() + 1));
      from = kept;
      extends = now.starts_with(before);
    }
  }
  if (from == 0) {
    rows_.clear();
    states_.clear();
  }
  // Within one generation each code extends the one before, so a row's place is its content.
  if (!extends) ++generation_;
  unchanged_ = extends ? rows_.size() : 0;
  code_ = std::move(code);
  length_ = length;
  highlighter_ = std::move(highlighter);
  language_ = std::move(language);
  ui::cutTextRows(now, from, kLinesPerRow, kBytesPerRow, rows_);
}

std::string_view CodeRows::rowText(std::size_t i) const {
  return text().substr(rows_[i].begin, rows_[i].end - rows_[i].begin);
}

bool CodeRows::lineBreakFollows(std::size_t i) const {
  return i + 1 < rows_.size() && rows_[i + 1].begin > rows_[i].end;
}

ui::Text CodeRows::coloured(std::size_t i) {
  if (!highlighter_) return ui::Text::verbatim(std::string(rowText(i)));
  if (states_.empty()) states_.push_back(nullptr);
  // The rows above that were not coloured yet only move the highlighter's state along.
  while (states_.size() <= i) {
    const std::size_t above = states_.size() - 1;
    CodeSyntaxHighlighter::RowState state = states_.back();
    highlighter_->skipCodeRow(rowText(above), lineBreakFollows(above), language_, state);
    states_.push_back(std::move(state));
  }
  CodeSyntaxHighlighter::RowState state = states_[i];
  ui::Text text = highlighter_->highlightCodeRow(rowText(i), lineBreakFollows(i), language_, state);
  if (states_.size() == i + 1) states_.push_back(std::move(state));
  return text;
}

}  // namespace markdown
