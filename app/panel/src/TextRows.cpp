#include "panel/TextRows.h"

namespace panel {

std::shared_ptr<const TextRows::Cut> TextRows::cut(const core::GrowingText& text) {
  if (last_ && last_->text.sameAs(text)) return last_;
  auto next = std::make_shared<Cut>();
  next->text = text;
  const std::string_view s = text.view();
  std::size_t from = 0;
  const bool extends = last_ && text.grewFrom(last_->text);
  if (extends) {
    // Every row but the last stays.
    next->rows.assign(last_->rows.begin(), last_->rows.end() - 1);
    from = last_->rows.empty() ? 0 : last_->rows.back().begin;
  }
  // Within one generation each text extends the one before, so a row's place is its content.
  next->generation = extends ? last_->generation : ++generations_;

  ui::cutTextRows(s, from, kLinesPerRow, kBytesPerRow, next->rows);
  last_ = next;
  return next;
}

}  // namespace panel
