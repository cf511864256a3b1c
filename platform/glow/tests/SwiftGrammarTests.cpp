/*
 * Tests for SwiftGrammar, run through testing::tokenize and RecordingSink, whose pieces pair a
 * text with a kind name compared as a string. Fixed cases check kinds, nesting, unterminated
 * constructs and cost on deep or long input. Two property tests run thousands of codes built by
 * randomCode from fixed seeds, so a failing case number reproduces. One checks that the pieces
 * rebuild the input. The other checks that scanning line by line with a carried State matches one
 * scan of the whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "RecordingSink.h"

namespace glow {
namespace {

using testing::joined;
using testing::Piece;
using testing::tokenize;

// The kind of the first piece that is exactly `text`, or "absent".
std::string kindOf(std::string_view code, std::string_view text) {
  // The first match wins, so a text found twice in the code is judged by its first occurrence.
  for (const Piece& piece : tokenize(code)) {
    if (piece.text == text) return piece.kind;
  }
  // Lets a test assert that a text never stands as a piece of its own, as when it is swallowed
  // into a string.
  return "absent";
}

TEST(SwiftGrammar, Classifications) {
  struct Case {
    std::string code, text, kind;
  };
  // Worked traces: in "a.default" the dot follows an expression and the word is not self, so it is
  // a property, never a keyword. In "view\n .padding()" whitespace leaves endsExpression as it
  // was, so the dot still reaches a member. In "c ? .a : .b" the `:` is plain and ends no
  // expression, so .b is dotAccess. In "Array<Int>.self" the `>` is postfix and self is tested
  // before anything else.
  const std::vector<Case> cases = {
      {"let x = 1", "let", "keyword"},
      {"guard let x else { return }", "return", "keyword"},
      {"let x = 1", "x", "plain"},
      {"let s = \"x\"", "\"x\"", "string"},
      {R"(say("a \"quoted\" \\ word\n"))", R"("a \"quoted\" \\ word\n")", "string"},
      {"let s = \"\"\"\nline \"one\"\n  two\n\"\"\" + x", "\"\"\"\nline \"one\"\n  two\n\"\"\"",
       "string"},
      {R"(let p = #"C:\new "dir""#;)", R"(#"C:\new "dir""#)", "string"},
      {R"(let p = ##"a "# b"##)", R"(##"a "# b"##)", "string"},
      {"let t = #\"\"\"\nraw \\n\n\"\"\"#", "#\"\"\"\nraw \\n\n\"\"\"#", "string"},
      {"// c", "// c", "comment"},
      {"x // note\ny", "// note", "comment"},
      {"/* a /* b */ c */ let", "/* a /* b */ c */", "comment"},
      {"/* a /* b */ c */ let", "let", "keyword"},
      {"42", "42", "number"},
      {"1_000_000", "1_000_000", "number"},
      {"3.14e-2", "3.14e-2", "number"},
      {"6.02E+23", "6.02E+23", "number"},
      {"0xFF_FF", "0xFF_FF", "number"},
      {"0x1.8p3", "0x1.8p3", "number"},
      {"0o17", "0o17", "number"},
      {"0b1010_0101", "0b1010_0101", "number"},
      {"for i in 1..<5 {}", "..<", "plain"},
      {"let f: Foo = x", "Foo", "type"},
      {"bar(1)", "bar", "call"},
      {"Foo(1)", "Foo", "type"},
      {"if (x)", "if", "keyword"},
      {"a.b", "b", "property"},
      {"a.b(1)", "b", "call"},
      {"a.B", "B", "type"},
      {"a?.b", "b", "property"},
      {"a!.b", "b", "property"},
      {"[1].count", "count", "property"},
      {"f().count", "count", "property"},
      {"self.count", "count", "property"},
      {"view\n    .padding()", "padding", "call"},
      {"let c: Color = .red", "red", "dotAccess"},
      {"case .red:", "red", "dotAccess"},
      {"f(.red)", "red", "dotAccess"},
      {"x ?? .none", "none", "dotAccess"},
      {"c ? .a : .b", "b", "dotAccess"},
      {"Array<Int>.self", "self", "keyword"},
      {"a.default", "default", "property"},
      {"@MainActor final class A {}", "@MainActor", "preprocessing"},
      {"@objc func f()", "@objc", "preprocessing"},
      {"#if DEBUG\n#endif", "#if", "preprocessing"},
      {"#if DEBUG\n#endif", "#endif", "preprocessing"},
      {"if #available(macOS 13, *) {}", "#available", "preprocessing"},
      {"#selector(f)", "#selector", "preprocessing"},
      {"let `default` = 1", "`default`", "plain"},
      {"$0.name", "name", "property"},
      {"let café = 1", "café", "plain"},
  };
  // EXPECT rather than ASSERT, so every failing case is reported along with its text and code.
  for (const Case& c : cases) {
    EXPECT_EQ(kindOf(c.code, c.text), c.kind) << "'" << c.text << "' in: " << c.code;
  }
}

// The `\(` joins the string piece before it because the Emitter merges neighbours of one kind and
// type. The `)` of f(1) is plain because the interpolation's paren count was 1. The last `)` finds
// the count at 0, closes the interpolation as string, and joins `!"`.
TEST(SwiftGrammar, InterpolationIsCodeInsideTheString) {
  EXPECT_EQ(tokenize(R"("n = \(count + f(1))!" + x)"), (std::vector<Piece>{{R"("n = \()", "string"},
                                                                           {"count", "plain"},
                                                                           {" ", "whitespace"},
                                                                           {"+", "plain"},
                                                                           {" ", "whitespace"},
                                                                           {"f", "call"},
                                                                           {"(", "plain"},
                                                                           {"1", "number"},
                                                                           {")", "plain"},
                                                                           {R"()!")", "string"},
                                                                           {" ", "whitespace"},
                                                                           {"+", "plain"},
                                                                           {" ", "whitespace"},
                                                                           {"x", "plain"}}));
  // A raw string interpolates only with its own number of signs.
  EXPECT_EQ(kindOf(R"~(#"a \(x) \#(y)"#)~", "y"), "plain");
  // `\(` has none of the one sign this raw string needs, so it stays string text and x is inside
  // the string piece; `\#(` opens code.
  EXPECT_EQ(kindOf(R"~(#"a \(x) \#(y)"#)~", "x"), "absent");
  // Strings nest inside interpolations.
  EXPECT_EQ(kindOf(R"~("a \("b \(c)") d" + e)~", "c"), "plain");
  // Here e is plain, which shows that both interpolations and the inner string were popped, and
  // the outer string closed, before `+ e`.
  EXPECT_EQ(kindOf(R"~("a \("b \(c)") d" + e)~", "e"), "plain");
}

TEST(SwiftGrammar, UnterminatedConstructsEndSensibly) {
  // A one-line string, and any interpolation in it, ends with its line.
  EXPECT_EQ(kindOf("let s = \"abc\nlet t", "\"abc"), "string");
  EXPECT_EQ(kindOf("let s = \"abc\nlet t", "let"), "keyword");
  // The line break pops the interpolation together with its one-line string in whitespace(), so t
  // after it is read as code again.
  EXPECT_EQ(kindOf("print(\"a \\(b\nlet t = 1", "t"), "plain");
  EXPECT_EQ(kindOf("print(\"a \\(b\nlet t = 1", "1"), "number");
  // In a one-line string a backslash before a line break escapes nothing, so the string still ends
  // at the \r.
  EXPECT_EQ(kindOf("\"a\\\r\nlet", "let"), "keyword");
  // Multi-line strings and block comments run to the end.
  EXPECT_EQ(tokenize("x = \"\"\"\nlet y"), (std::vector<Piece>{{"x", "plain"},
                                                               {" ", "whitespace"},
                                                               {"=", "plain"},
                                                               {" ", "whitespace"},
                                                               {"\"\"\"\nlet y", "string"}}));
  // One level is left open, so commentFrom runs to the code's end and the whole is one comment.
  EXPECT_EQ(tokenize("/* a /* b */ let"), (std::vector<Piece>{{"/* a /* b */ let", "comment"}}));
  // Without a line break the one-line raw string never ends, so it runs to the end of the code.
  EXPECT_EQ(tokenize("#\"raw\" let"), (std::vector<Piece>{{"#\"raw\" let", "string"}}));
  // The trailing backslash has nothing after it, so the string piece simply stops at the code's
  // end.
  EXPECT_EQ(tokenize("\"abc\\"), (std::vector<Piece>{{"\"abc\\", "string"}}));
  // With no digits after 0x, number() still returns start + 2, so the prefix alone is a number.
  EXPECT_EQ(tokenize("0x"), (std::vector<Piece>{{"0x", "number"}}));
  // With empty code, finish() emits to 0, which is no further than end_, so the sink gets nothing.
  EXPECT_TRUE(tokenize("").empty());
}

TEST(SwiftGrammar, LineEndingsTabsAndWideCharacters) {
  // The space run \r\n\t is one whitespace piece, and the line comment stops before \r, not after
  // it.
  EXPECT_EQ(tokenize("let a\r\n\t// c\r\nb"), (std::vector<Piece>{{"let", "keyword"},
                                                                  {" ", "whitespace"},
                                                                  {"a", "plain"},
                                                                  {"\r\n\t", "whitespace"},
                                                                  {"// c", "comment"},
                                                                  {"\r\n", "whitespace"},
                                                                  {"b", "plain"}}));
  // Every byte from 0x80 up is an identifier start, so an emoji stays whole in a string or comment
  // and reads as a plain name when it stands alone.
  EXPECT_EQ(kindOf("let s = \"😀\" // 👋🏽", "\"😀\""), "string");
  EXPECT_EQ(kindOf("let s = \"😀\" // 👋🏽", "// 👋🏽"), "comment");
  EXPECT_EQ(kindOf("let 😀 = 1", "😀"), "plain");
}

// 100,000 levels push only the comment counter in commentFrom and the frames_ vector, never the
// call stack.
TEST(SwiftGrammar, DeepNestingNeedsNoRecursion) {
  // Comparisons go through EXPECT_TRUE so that a failure does not print megabytes.
  constexpr int kDepth = 100'000;
  std::string opened;
  for (int i = 0; i < kDepth; ++i) opened += "/*";
  std::string closed;
  for (int i = 0; i < kDepth; ++i) closed += "*/";
  const std::string comment = opened + " x " + closed;
  EXPECT_TRUE(tokenize(comment + " let") ==
              (std::vector<Piece>{{comment, "comment"}, {" ", "whitespace"}, {"let", "keyword"}}));
  EXPECT_TRUE(tokenize(opened + "*/") == (std::vector<Piece>{{opened + "*/", "comment"}}));

  std::string interpolations;
  for (int i = 0; i < kDepth; ++i) interpolations += "\"\\(";
  // Each `"\(` pushes a string frame and then an interpolation frame; all of them are string
  // tokens, so they merge into one piece.
  EXPECT_TRUE(tokenize(interpolations) == (std::vector<Piece>{{interpolations, "string"}}));
  std::string balanced = interpolations + "x";
  for (int i = 0; i < kDepth; ++i) balanced += ")\"";
  const auto pieces = tokenize(balanced + " let");
  EXPECT_TRUE(joined(pieces) == balanced + " let");
  // Five pieces: the string run up to x, x itself, the closing `)"` run as one string piece, the
  // space, and let.
  EXPECT_EQ(pieces.size(), 5u);
  EXPECT_EQ(pieces[1], (Piece{"x", "plain"}));
  EXPECT_EQ(pieces.back(), (Piece{"let", "keyword"}));
}

TEST(SwiftGrammar, LongRunsOfDelimitersAreReadOnce) {
  // Each of these took time quadratic in the run when every quote looked at the whole run.
  const std::string quotes(200'000, '"');
  const std::string hashes(200'000, '#');
  for (const std::string& code :
       {"#\"" + quotes, "#\"\"\"" + quotes, quotes, "\"" + hashes + "\"" + hashes,
        hashes + "\"" + quotes + hashes.substr(1) + "\\" + hashes}) {
    const auto pieces = tokenize(code);
    EXPECT_TRUE(joined(pieces) == code);
  }
  // `#"` followed by quotes opens a multiline raw string whose closing needs a `#` that never
  // comes, so one piece covers all of it.
  EXPECT_EQ(tokenize("#\"" + quotes).size(), 1u);
}

// Pieces of the text an answer's code may hold, valid UTF-8 or not.
std::string randomCode(std::mt19937& random, bool validUtf8) {
  static const std::vector<std::string> fragments = {
      "\"",  "\"\"\"", "#",  "##",       "\\",   "\\(",  "\\#(", "(",  ")",  "/*",  "*/",
      "//",  "/",      "*",  "\n",       "\r",   "\r\n", "\t",   " ",  ".",  "..",  "..<",
      "?",   "!",      "0x", "0b",       "0o",   "1",    "_",    "e-", "p+", "3.5", "let",
      "Foo", "bar",    "@",  "`",        "$0",   "=",    "[",    "]",  "{",  "}",   ",",
      "😀",   "é",      "漢", "👋🏽", "\t\t", "\v",   "#if",  ":",  "'"};
  static const std::vector<std::string> broken = {
      "\xff", "\xc3", "\xe6\xbc", "\x80", std::string(1, '\0'), "\xf0\x9f\x98"};
  // Each code has between 0 and 120 fragments.
  std::uniform_int_distribution<int> length(0, 120);
  std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
  std::uniform_int_distribution<std::size_t> pickBroken(0, broken.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> odds(0, 9);
  std::string code;
  for (int n = length(random); n > 0; --n) {
    const int roll = odds(random);
    // In invalid mode, roll 0 adds a broken sequence and roll 1 a random byte, so about one
    // fragment in five may be ill-formed.
    if (!validUtf8 && roll == 0) {
      code += broken[pickBroken(random)];
    } else if (!validUtf8 && roll == 1) {
      code += static_cast<char>(byte(random));
    } else {
      code += fragments[pick(random)];
    }
  }
  return code;
}

bool isContinuation(char c) {
  // A UTF-8 continuation byte has the form 10xxxxxx.
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

TEST(SwiftGrammar, PiecesAreExactlyTheInput) {
  // Even-numbered cases are valid UTF-8 and odd ones may not be.
  std::mt19937 random(20261209);
  for (int i = 0; i < 4000; ++i) {
    const bool valid = i % 2 == 0;
    const std::string code = randomCode(random, valid);
    const auto pieces = tokenize(code);
    ASSERT_EQ(joined(pieces), code) << "case " << i;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      ASSERT_FALSE(pieces[p].text.empty()) << "case " << i;
      if (p > 0) {
        // The Emitter joins neighbours of one kind, so two equal kinds in a row would mean a
        // missed join.
        ASSERT_NE(pieces[p].kind, pieces[p - 1].kind) << "case " << i;
      }
      // A valid character is never cut between two pieces.
      if (valid) {
        // Checked only for valid input, since a broken fragment may itself begin with a
        // continuation byte.
        ASSERT_FALSE(isContinuation(pieces[p].text[0])) << "case " << i;
      }
    }
  }
}

// The kind of every byte of the pieces.
std::vector<std::string> kindsByByte(const std::vector<Piece>& pieces) {
  // Expanding pieces to one kind per byte lets scans that cut differently be compared byte by
  // byte.
  std::vector<std::string> kinds;
  for (const Piece& piece : pieces) kinds.insert(kinds.end(), piece.text.size(), piece.kind);
  return kinds;
}

TEST(SwiftGrammar, LinesScannedOneAfterAnotherReadAsTheWhole) {
  std::mt19937 random(20261213);
  for (int i = 0; i < 4000; ++i) {
    const std::string code = randomCode(random, i % 2 == 0);
    const auto whole = kindsByByte(tokenize(code));
    // Each line alone, from the state the line above left, its line break left out.
    std::vector<std::string> byLines(code.size(), "line break");
    SwiftGrammar::State state;
    // `<=` scans the empty last line after a final \n too; find returns npos on the last line, and
    // min turns that into the code's size.
    for (std::size_t begin = 0; begin <= code.size();) {
      const std::size_t end = std::min(code.find('\n', begin), code.size());
      testing::RecordingSink sink;
      // lineBreakFollows is false only for the last line. That lets state() end one-line strings
      // and their interpolations exactly as the whole scan does at the break.
      SwiftGrammar().tokenize(std::string_view(code).substr(begin, end - begin), sink, state,
                              end < code.size());
      const auto kinds = kindsByByte(sink.pieces);
      // A line's pieces must cover its bytes exactly.
      ASSERT_EQ(kinds.size(), end - begin) << "case " << i;
      std::copy(kinds.begin(), kinds.end(), byLines.begin() + std::ptrdiff_t(begin));
      // This skips the \n; after the last line begin becomes size + 1 and the loop stops.
      begin = end + 1;
    }
    for (std::size_t b = 0; b < code.size(); ++b) {
      if (code[b] == '\n') continue;
      ASSERT_EQ(byLines[b], whole[b]) << "case " << i << " byte " << b;
    }
  }
}

}  // namespace
}  // namespace glow
