/*
 * Tests cutting a prompt into plain and bracketed pieces, the grapheme-cluster and case-folding
 * helpers that cutting relies on, and the substitution of the selected text. expectPieces checks
 * each piece's id, text and flag. It also checks that joining the pieces gives back the exact
 * input, so no character is lost or doubled.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/DataModel.h"
#include "core/PromptPieces.h"
#include "core/UnicodeText.h"

namespace core {
namespace {

struct Piece {
  std::string text;
  bool bracketed;
};

// Ids must run 0, 1, 2… in order. The join check makes every case also a round trip.
void expectPieces(const std::string& text, const std::vector<Piece>& expected) {
  const auto pieces = splitPromptText(text);
  ASSERT_EQ(pieces.size(), expected.size()) << text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].id, static_cast<std::int64_t>(i)) << text;
    EXPECT_EQ(pieces[i].text, expected[i].text) << text;
    EXPECT_EQ(pieces[i].isBracketed, expected[i].bracketed) << text;
  }
  EXPECT_EQ(joinPromptPieces(pieces), text);
}

// A piece is flagged as bracketed when it ends with ']', even without an opening bracket ("a]",
// "]"). "[a" and "[end", which never close, stay plain. For "[[x]]", cuts come before each '[' and
// after each ']', giving "[", "[x]" and "]".
TEST(SplitPromptTextTest, CutsBeforeOpeningAndAfterClosingBrackets) {
  expectPieces(std::string(kDefaultFillInPrompt), {{"Create a compelling CTA for our ", false},
                                                   {"[landing page/email/website]", true},
                                                   {" that encourages ", false},
                                                   {"[ideal customer persona]", true},
                                                   {" to ", false},
                                                   {"[desired action]", true},
                                                   {".", false}});
  EXPECT_EQ(kDefaultFillInPrompt.size(), 122u);
  expectPieces("", {});
  expectPieces("no brackets here", {{"no brackets here", false}});
  expectPieces("[]", {{"[]", true}});
  expectPieces("a]b", {{"a]", true}, {"b", false}});
  expectPieces("]", {{"]", true}});
  expectPieces("[a[b]", {{"[a", false}, {"[b]", true}});
  expectPieces("[[x]]", {{"[", false}, {"[x]", true}, {"]", true}});
  expectPieces("open [end", {{"open ", false}, {"[end", false}});
  expectPieces("[a][b]", {{"[a]", true}, {"[b]", true}});
}

TEST(SplitPromptTextTest, ABracketWithACombiningMarkIsNoBracket) {
  expectPieces("[\u0301x]", {{"[\u0301x]", true}});
  expectPieces("a[\u0301b", {{"a[\u0301b", false}});
  expectPieces("x]\u20DDy", {{"x]\u20DDy", false}});
  // The emoji with a skin-tone modifier stays whole in a single plain piece.
  expectPieces("🧪[é]👍🏽", {{"🧪", false}, {"[é]", true}, {"👍🏽", false}});
}

TEST(UnicodeTextTest, ASCIIAndOtherTextAreCutAndFoldedAlike) {
  using Clusters = std::vector<std::string_view>;
  // "\r\n" is one cluster, while "\n\r" is two.
  EXPECT_EQ(unicode::graphemeClusters("a\r\nb\n\r"), (Clusters{"a", "\r\n", "b", "\n", "\r"}));
  EXPECT_EQ(unicode::graphemeClusters("\u00e9\r\n[\u0301"),
            (Clusters{"\u00e9", "\r\n", "[\u0301"}));
  // Only letters are upper-cased. The ASCII neighbours of the letters stay as they are.
  EXPECT_EQ(unicode::caseInsensitiveKey("azAZ@[`{ 09~"), "AZAZ@[`{ 09~");
  // "ß" expands to "SS", and e with a combining acute composes to a single "É".
  EXPECT_EQ(unicode::caseInsensitiveKey("Stra\u00dfe e\u0301"), "STRASSE \u00c9");
}

TEST(FillSelectedTextTest, ReplacesEveryPlaceholderExactly) {
  EXPECT_EQ(fillSelectedText("Fix: {selected text}", "teh cat"), "Fix: teh cat");
  EXPECT_EQ(fillSelectedText("{selected text} and {selected text}", "x"), "x and x");
  EXPECT_EQ(fillSelectedText("no placeholder", "x"), "no placeholder");
  // Only the exact lower-case placeholder with a single space is matched.
  EXPECT_EQ(fillSelectedText("{Selected text} {selected  text}", "x"),
            "{Selected text} {selected  text}");
  // The inserted text is not searched again.
  EXPECT_EQ(fillSelectedText("<{selected text}>", "{selected text}"), "<{selected text}>");
  EXPECT_EQ(fillSelectedText("{selected text}", ""), "");
}

}  // namespace
}  // namespace core
