#include <gtest/gtest.h>

#include "core/GrowingText.h"

namespace core {
namespace {

TEST(GrowingText, ACopySeesItsOwnSizeAndALaterOneGrewFromIt) {
  GrowingText answer("Hello");
  const GrowingText seen = answer;
  answer.append(", world");
  answer.append(std::string(4096, '!'));  // the buffer moves
  EXPECT_EQ(seen.view(), "Hello");
  EXPECT_TRUE(answer.grewFrom(seen));
  EXPECT_FALSE(seen.grewFrom(answer));
  EXPECT_EQ(answer.view().substr(seen.size(), 7), ", world");
  EXPECT_TRUE(answer.prefix(5).sameAs(seen));
  EXPECT_TRUE(answer.prefix(1 << 20).sameAs(answer));
}

TEST(GrowingText, TheSameBytesElsewhereOrAnAppendToAnOlderCopyAreOtherText) {
  GrowingText answer("abc");
  GrowingText older = answer;
  answer.append("def");
  EXPECT_FALSE(GrowingText("abcdef").grewFrom(answer));
  // The older copy cannot write over what the answer grew by: it goes on in a text of its own.
  older.append("xyz");
  EXPECT_EQ(older.view(), "abcxyz");
  EXPECT_EQ(answer.view(), "abcdef");
  EXPECT_FALSE(older.grewFrom(answer));
  EXPECT_FALSE(answer.grewFrom(older));
  EXPECT_TRUE(GrowingText().grewFrom(GrowingText()));
}

}  // namespace
}  // namespace core
