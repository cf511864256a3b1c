/*
 * Text is a sequence of segments, each an attributed string or an inline image with its own
 * attributes. Appending folds a string into a string right before it, so neighbouring strings
 * merge and their equal-attribute runs join at the seam. Offsets across the whole text count each
 * image as the bytes of kImagePlaceholder, and runs, substring and plainText all use that same
 * measure. Font and colour modifiers fill in only attributes that are unset, so attributes set
 * inside take precedence over ones applied around them.
 */
#include "ui/TextValue.h"

#include <algorithm>
#include <string>
#include <utility>

namespace ui {

namespace {

// Applies `fill` to every run of every string and to each image's attributes.
template <class Fill>
void fillIn(std::vector<Text::Segment>& segments, const Fill& fill) {
  for (Text::Segment& segment : segments) {
    if (auto* string = std::get_if<AttributedString>(&segment)) {
      string->editAll(fill);
    } else {
      fill(std::get<Text::InlineImage>(segment).attributes);
    }
  }
}

}  // namespace

Text Text::verbatim(std::string text) {
  return attributed(AttributedString(std::move(text)));
}

Text Text::attributed(AttributedString text) {
  Text t;
  t.append(std::move(text));
  return t;
}

Text Text::image(Image image) {
  Text t;
  t.append(InlineImage{std::move(image), {}});
  return t;
}

// "%%" becomes a percent sign and each "%lld" takes the next argument in decimal; a "%lld" with no
// argument left is copied as it is, so "%lld of %lld" with {3} gives "3 of %lld".
Text Text::localized(std::string_view key, const std::vector<std::int64_t>& arguments) {
  constexpr std::string_view kInteger = "%lld";
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < key.size();) {
    if (key.substr(i, 2) == "%%") {
      out += '%';
      i += 2;
    } else if (key.substr(i, kInteger.size()) == kInteger && next < arguments.size()) {
      out += std::to_string(arguments[next++]);
      i += kInteger.size();
    } else {
      out += key[i++];
    }
  }
  return verbatim(std::move(out));
}

// By value: a text made from one long string takes it over instead of copying its runs.
void Text::append(Segment segment) {
  // Empty strings are dropped; a string after a string is folded into it, while an image is always
  // a segment of its own.
  if (const auto* string = std::get_if<AttributedString>(&segment)) {
    if (string->empty()) return;
    if (!segments_.empty()) {
      if (auto* last = std::get_if<AttributedString>(&segments_.back())) {
        *last += *string;
        return;
      }
    }
  }
  segments_.push_back(std::move(segment));
}

Text Text::operator+(const Text& other) const {
  Text result = *this;
  result += other;
  return result;
}

Text& Text::operator+=(const Text& other) {
  // Going through append lets the seam between the two texts merge.
  for (const Segment& segment : other.segments_) append(segment);
  return *this;
}

Text Text::font(const std::optional<Font>& font) const {
  Text result = *this;
  // With no font given, the copy is returned unchanged.
  if (font) {
    fillIn(result.segments_, [&](AttributeContainer& c) {
      if (!c.font) c.font = font;
    });
  }
  return result;
}

Text Text::foregroundColor(const std::optional<Color>& color) const {
  Text result = *this;
  if (color) {
    fillIn(result.segments_, [&](AttributeContainer& c) {
      if (!c.foregroundColor) c.foregroundColor = color;
    });
  }
  return result;
}

// Offsets are counted over the whole text; an image becomes one run over the placeholder's bytes
// that carries the image, so "ab" then an image gives [0,2) and [2, 2 + placeholder size).
std::vector<Text::Run> Text::runs() const {
  std::vector<Run> runs;
  std::size_t offset = 0;
  for (const Segment& segment : segments_) {
    if (const auto* string = std::get_if<AttributedString>(&segment)) {
      for (const auto& run : string->runs()) {
        runs.push_back(Run{offset + run.begin, offset + run.end, run.attributes, std::nullopt});
      }
      offset += string->size();
    } else {
      const auto& image = std::get<InlineImage>(segment);
      runs.push_back(Run{offset, offset + kImagePlaceholder.size(), image.attributes, image.image});
      offset += kImagePlaceholder.size();
    }
  }
  return runs;
}

Text Text::substring(std::size_t begin, std::size_t end) const {
  Text result;
  std::size_t offset = 0;
  for (const Segment& segment : segments_) {
    // Segments starting at or after `end` cannot contribute.
    if (offset >= end) break;
    if (const auto* string = std::get_if<AttributedString>(&segment)) {
      const std::size_t size = string->size();
      if (offset + size > begin)
        result.append(string->substring(std::max(begin, offset) - offset,
                                        std::min(end, offset + size) - offset));
      offset += size;
    } else {
      // An image is kept only when its whole placeholder lies in [begin, end); a range cutting
      // through it drops it.
      if (offset >= begin && offset + kImagePlaceholder.size() <= end) result.append(segment);
      offset += kImagePlaceholder.size();
    }
  }
  return result;
}

std::string Text::plainText() const {
  std::string text;
  for (const Segment& segment : segments_) {
    if (const auto* string = std::get_if<AttributedString>(&segment)) {
      text += string->characters();
    } else {
      text += kImagePlaceholder;
    }
  }
  return text;
}

}  // namespace ui
