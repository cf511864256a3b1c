/*
 * Checks readableText's plain-text reading of each markdown block kind: formatting marks drop
 * away, headings and list items each get a line, table cells are separated by tabs, and an image
 * reads as its alt text.
 */
#include <gtest/gtest.h>

#include "markdown/ReadableText.h"

namespace markdown {
namespace {

// Bullets change with nesting depth, and the third bullet repeats at every deeper level. Thematic
// breaks vanish, a hard break becomes a line feed, and empty input reads as empty.
TEST(ReadableText, EveryBlockKindReadsAsItShows) {
  const struct {
    const char* markdown;
    const char* read;
  } cases[] = {
      {"# Title\n\nSome *text* with `code`, **bold** and a [link](https://x.org).",
       "Title\nSome text with code, bold and a link."},
      {"> quoted\n> on", "quoted on"},
      {"- one\n- two\n  - nested\n    - deeper\n      - deepest",
       "\u2022 one\n\u2022 two\n\u25E6 nested\n\u25AA deeper\n\u25AA deepest"},
      {"8. eight\n9. nine\n10. ten", "8. eight\n9. nine\n10. ten"},
      {"- [x] done\n- [ ] open", "\u2611 done\n\u2610 open"},
      {"1. first\n\n   second paragraph", "1. first\nsecond paragraph"},
      {"```swift\nlet a = 1\nlet b = 2\n```", "let a = 1\nlet b = 2"},
      {"<div>html</div>", "<div>html</div>"},
      {"| a | b |\n|:-|-:|\n| 1 | 2 |", "a\tb\n1\t2"},
      {"before\n\n---\n\nafter", "before\nafter"},
      {"![a cat](https://example.com/i.png)", "a cat"},
      {"line one  \nline two", "line one\nline two"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(readableText(c.markdown), c.read) << c.markdown;
}

}  // namespace
}  // namespace markdown
