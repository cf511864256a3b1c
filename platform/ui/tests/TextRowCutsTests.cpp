#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ui/TextRowCuts.h"

namespace ui {
namespace {

std::vector<TextRow> cut(std::string_view text, std::size_t from = 0) {
  std::vector<TextRow> rows;
  cutTextRows(text, from, 32, 4096, rows);
  return rows;
}

// The rows cover the text in order; between two of them stands a line break or nothing.
void expectCovers(std::string_view text, const std::vector<TextRow>& rows) {
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().begin, 0u);
  EXPECT_EQ(rows.back().end, text.size());
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    const std::string_view gap = text.substr(rows[i].end, rows[i + 1].begin - rows[i].end);
    EXPECT_TRUE(gap.empty() || gap == "\n") << "between rows " << i << " and " << i + 1;
    EXPECT_GT(rows[i].end, rows[i].begin) << "row " << i;
  }
}

TEST(TextRowCuts, RowsEndBetweenLinesWithTextOrWithinALongLine) {
  EXPECT_EQ(cut("one line").size(), 1u);
  // 100 lines, an empty one every seventh: rows of 32 lines or a little more, never at an
  // empty line, and the line break between two rows belongs to neither.
  std::string lines;
  for (int i = 0; i < 100; ++i)
    lines += (i % 7 == 6 ? std::string() : "line " + std::to_string(i)) + "\n";
  const auto rows = cut(lines);
  ASSERT_GT(rows.size(), 2u);
  expectCovers(lines, rows);
  for (const auto& row : rows) {
    EXPECT_NE(lines[row.begin], '\n');
    EXPECT_LE(row.lines, 34u);
  }

  struct Case {
    const char* what;
    std::string text;
  };
  std::string words;
  while (words.size() < 20000) words += "word" + std::to_string(words.size()) + " ";
  std::string wide;
  while (wide.size() < 20000) wide += "wé漢😀";
  const std::vector<Case> cases = {
      {"one line of words", words},
      {"one line without spaces, of characters of every width", wide},
      {"short lines around long ones", "short\n" + words + "\nshort\n\n" + wide + "\nend"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parts = cut(c.text);
    expectCovers(c.text, parts);
    for (const auto& row : parts) {
      EXPECT_LE(row.end - row.begin, 4096u);
      // A row ends after a space where it ends within a line of words, and never inside a
      // character.
      const bool withinLine = row.end < c.text.size() && c.text[row.end] != '\n';
      const std::size_t lineStart = c.text.rfind('\n', row.end - 1) + 1;
      if (withinLine && c.text.find(' ', std::max(row.begin, lineStart)) < row.end) {
        EXPECT_EQ(c.text[row.end - 1], ' ');
      }
      EXPECT_NE(static_cast<unsigned char>(c.text[row.begin]) & 0xC0, 0x80);
    }
  }
  // A short line before a long one is not cut from it: the row ends at the line break between.
  const auto mixed = cut("short\n" + words);
  EXPECT_EQ(mixed.front().end, 5u);
}

TEST(TextRowCuts, AGrowingTextKeepsAllButItsLastRow) {
  std::mt19937 random(20261213);
  std::string text;
  for (int i = 0; i < 600; ++i) {
    const int roll = int(random() % 10);
    text += roll == 0 ? std::string("\n") : roll < 3 ? std::string(3000, 'x') : "word ";
  }
  const auto whole = cut(text);
  TextRowCuts growing;
  for (std::size_t end = 1; end < text.size(); end += 997) {
    const std::string_view part = std::string_view(text).substr(0, end);
    const auto rows = cut(part);
    // Cut again from its last row each time it grew, the rows are those it has cut whole.
    growing.cut(part, end == 1 ? TextRowCuts::Since::other : TextRowCuts::Since::grown);
    ASSERT_EQ(growing.count(), rows.size()) << end;
    for (std::size_t i = 0; i < rows.size(); ++i)
      ASSERT_EQ(growing.text(part, i), part.substr(rows[i].begin, rows[i].end - rows[i].begin));
    // Every row but the last stands as it does in the whole text, and cutting again from the
    // last row's start gives the same rows.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
      ASSERT_EQ(rows[i].begin, whole[i].begin) << end;
      ASSERT_EQ(rows[i].end, whole[i].end) << end;
    }
    std::vector<TextRow> again(rows.begin(), rows.end() - 1);
    cutTextRows(text, rows.back().begin, 32, 4096, again);
    ASSERT_EQ(again.size(), whole.size()) << end;
  }
  // One generation while it grows; a text changed in its last row starts another.
  const auto generation = growing.generation();
  growing.cut(text, TextRowCuts::Since::grown);
  EXPECT_EQ(growing.generation(), generation);
  growing.cut(text.substr(0, text.size() - 1), TextRowCuts::Since::sameAboveLastRow);
  EXPECT_NE(growing.generation(), generation);
  EXPECT_EQ(growing.count(), whole.size());
}

}  // namespace
}  // namespace ui
