#include "panel/TextRows.h"

namespace panel {

std::shared_ptr<const TextRows::Cut> TextRows::cut(const core::GrowingText& text) {
  if (last_ && last_->text.sameAs(text)) return last_;
  auto next = std::make_shared<Cut>();
  next->text = text;
  // The rows go on from the last ones: their generation too.
  if (last_) next->rows = last_->rows;
  const bool grown = last_ && text.grewFrom(last_->text);
  next->rows.cut(text.view(),
                 grown ? ui::TextRowCuts::Since::grown : ui::TextRowCuts::Since::other);
  last_ = next;
  return next;
}

}  // namespace panel
