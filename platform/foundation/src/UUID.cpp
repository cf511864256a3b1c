/*
 * Fills the identifier from random_device, four bytes per 32-bit draw, sets the version 4 and
 * variant bits, and prints it as upper-case hex.
 */
#include "foundation/UUID.h"

#include <random>

namespace foundation {

UUID::UUID() {
  thread_local std::random_device device;
  for (std::size_t i = 0; i < bytes_.size(); i += 4) {
    const std::uint32_t word = device();
    // Byte i+j takes bits 8j to 8j+7, so the word 0x11223344 fills 44 33 22 11.
    for (std::size_t j = 0; j < 4; ++j) bytes_[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
  }
  bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0F) | 0x40);  // version 4
  bytes_[8] = static_cast<std::uint8_t>((bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

std::string UUID::uuidString() const {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += digits[bytes_[i] >> 4];
    text += digits[bytes_[i] & 0x0F];
  }
  return text;
}

}  // namespace foundation
