#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/GrowingText.h"
#include "panel/FloatingView.h"
#include "ui/View.h"

namespace panel {

// A finished answer as Markdown: the default theme, the body text at `fontSize`, code blocks
// coloured by the panel's highlighter with the midnight colours.
ui::AnyView MarkdownAnswer(std::string_view markdown, double fontSize);

// MarkdownAnswer that hands the same view back for the same text and size while that view is
// shown, for a panel that rebuilds often, and parses a text that extends one shown only from
// the last block of that one (GrowingMarkdown): a streamed answer is not parsed whole again. A
// text with more than kParsedAside bytes left to parse (a long answer reopened, one long block
// at the end of a stream) is parsed on a thread of its own: until it is, its view shows what
// ParsingAsideFallbackKey holds.
MarkdownRenderer cachedMarkdownAnswers();

inline constexpr std::size_t kParsedAside = 256 * 1024;

// What an answer parsed aside shows until its Markdown is ready: the view `make` gives (the
// answer as plain text). Equal for the same text and size, so that a rebuild changes nothing
// below it.
struct ParsingAsideFallback {
  core::GrowingText text;
  double fontSize = 0;
  std::function<ui::AnyView()> make;
  bool operator==(const ParsingAsideFallback& other) const {
    return text.sameAs(other.text) && fontSize == other.fontSize;
  }
};
struct ParsingAsideFallbackKey {
  using Value = ParsingAsideFallback;
  static Value defaultValue() { return {}; }
};

}  // namespace panel
