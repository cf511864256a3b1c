#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace core {

// Text that grows only at its end. Copies share one buffer and each sees the size it had when
// it was copied: a reader that kept a copy knows, by `grewFrom`, that a later one is the same
// text with more at its end, and reads only what came since, without comparing any bytes.
// Appending to a copy that is not the longest starts a buffer of its own. The buffer may move
// as it grows: a view is good until the next append. Main thread only.
class GrowingText {
 public:
  GrowingText() = default;
  explicit GrowingText(std::string_view text);

  std::string_view view() const {
    return buffer_ ? std::string_view(buffer_->data(), size_) : std::string_view();
  }
  std::string str() const { return std::string(view()); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  void append(std::string_view piece);
  // The first `length` bytes (at most all), still known as this text.
  GrowingText prefix(std::size_t length) const;

  // This is `earlier` with nothing, or more at its end: the bytes before `earlier.size()` are
  // the same. An empty text grew from nothing but an empty one.
  bool grewFrom(const GrowingText& earlier) const {
    return buffer_ == earlier.buffer_ && size_ >= earlier.size_;
  }
  bool sameAs(const GrowingText& other) const {
    return buffer_ == other.buffer_ && size_ == other.size_;
  }

 private:
  std::shared_ptr<std::string> buffer_;
  std::size_t size_ = 0;
};

}  // namespace core
