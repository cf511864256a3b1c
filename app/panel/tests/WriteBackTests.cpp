/*
 * Tests that each write-back outcome has its own short status text and that writeAnswerBack
 * reports the outcome of its target. The first test checks that every listed outcome maps to a
 * distinct, non-empty status that fits the toolbar, and that written maps to an empty one. The
 * second test shows that a terminal target gets no write and yields terminal. Any other target
 * returns the outcome its fake was set to, and only written records the text.
 */
#include <gtest/gtest.h>

#include <set>

#include "accessibility/FakeTextTargets.h"
#include "panel/WriteBack.h"

namespace panel {
namespace {

using accessibility::FakeTextTarget;

// Each reason the panel gives is its own: a user reading it knows what happened.
TEST(WriteBack, EveryOutcomeButWrittenSaysWhatHappenedInItsOwnWords) {
  // written is left out here: its status is empty, which is checked below.
  const WriteOutcome outcomes[] = {WriteOutcome::unconfirmed,
                                   WriteOutcome::terminal,
                                   WriteOutcome::windowGone,
                                   WriteOutcome::windowChanged,
                                   WriteOutcome::windowUsed,
                                   WriteOutcome::selectionChanged,
                                   WriteOutcome::selectionNotCaptured,
                                   WriteOutcome::notAnswering,
                                   WriteOutcome::refused,
                                   WriteOutcome::noPlace,
                                   WriteOutcome::putBack};
  std::set<std::string_view> said;
  for (const auto outcome : outcomes) {
    const auto status = writeBackStatus(outcome);
    EXPECT_FALSE(status.empty());
    EXPECT_LE(status.size(), 40u) << status << " does not fit the toolbar";
    // insert's second is false on a duplicate, so two outcomes sharing one text fail here.
    EXPECT_TRUE(said.insert(status).second) << status << " says two things";
  }
  EXPECT_EQ(writeBackStatus(WriteOutcome::written), "");
  EXPECT_EQ(writeBackStatus(WriteOutcome::terminal), "Terminal: copy it");
  EXPECT_TRUE(wroteAnything(WriteOutcome::unconfirmed));
  EXPECT_FALSE(wroteAnything(WriteOutcome::putBack));
}

TEST(WriteBack, ATerminalGetsNothingAndAnyOtherTargetItsOwnWrite) {
  FakeTextTarget terminal(std::string("ls"));
  terminal.setTerminal(true);
  EXPECT_EQ(writeAnswerBack(terminal, "answer"), WriteOutcome::terminal);
  EXPECT_TRUE(terminal.written().empty());

  FakeTextTarget field(std::string("jumpd"));
  // The fake reports this outcome from its write, and writeAnswerBack passes it on unchanged.
  field.setWriteOutcome(WriteOutcome::selectionChanged);
  EXPECT_EQ(writeAnswerBack(field, "jumped"), WriteOutcome::selectionChanged);
  EXPECT_TRUE(field.written().empty());
  field.setWriteOutcome(WriteOutcome::written);
  EXPECT_EQ(writeAnswerBack(field, "jumped"), WriteOutcome::written);
  // Exactly one write, holding the answer's text.
  EXPECT_EQ(field.written(), (std::vector<std::string>{"jumped"}));
}

}  // namespace
}  // namespace panel
