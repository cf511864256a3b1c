#include "core/GrowingText.h"

#include <algorithm>

namespace core {

GrowingText::GrowingText(std::string_view text)
    : buffer_(std::make_shared<std::string>(text)), size_(text.size()) {}

void GrowingText::append(std::string_view piece) {
  if (!buffer_ || buffer_->size() != size_) {
    // Another copy grew the shared text past this one, or there is none yet.
    auto own = std::make_shared<std::string>();
    own->reserve(size_ + piece.size());
    own->append(view());
    buffer_ = std::move(own);
  }
  buffer_->append(piece);
  size_ = buffer_->size();
}

GrowingText GrowingText::prefix(std::size_t length) const {
  GrowingText part = *this;
  part.size_ = std::min(length, size_);
  return part;
}

}  // namespace core
