#include <gtest/gtest.h>

#include "accessibility/AXError.h"
#include "accessibility/FakeKeyEventPoster.h"

namespace accessibility {
namespace {

TEST(AXError, NamesEveryCode) {
  const std::pair<AXError, std::string> cases[] = {
      {kAXErrorSuccess, "kAXErrorSuccess"},
      {kAXErrorFailure, "kAXErrorFailure"},
      {kAXErrorCannotComplete, "kAXErrorCannotComplete"},
      {kAXErrorAttributeUnsupported, "kAXErrorAttributeUnsupported"},
      {kAXErrorAPIDisabled, "kAXErrorAPIDisabled"},
      {kAXErrorNoValue, "kAXErrorNoValue"},
      {kAXErrorNotEnoughPrecision, "kAXErrorNotEnoughPrecision"},
      {static_cast<AXError>(-1), "AXError(-1)"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(errorName(code), name);
  EXPECT_EQ(kAXErrorNoValue, -25212);
  EXPECT_EQ(kAXErrorAPIDisabled, -25211);
}

TEST(FakeKeyEventPoster, RecordsStrokesAndLetsTheTestAct) {
  FakeKeyEventPoster keys;
  int copies = 0;
  keys.setOnPost([&](const KeyEvent& e) {
    if (e.keyCode == kVirtualKeyC && e.keyDown && e.flags == kEventFlagMaskControl) ++copies;
  });
  EXPECT_TRUE(keys.postKeyStroke(kVirtualKeyC, kEventFlagMaskControl));
  EXPECT_EQ(keys.posted(), (std::vector<KeyEvent>{{kVirtualKeyC, true, kEventFlagMaskControl},
                                                  {kVirtualKeyC, false, kEventFlagMaskControl}}));
  EXPECT_EQ(copies, 1);

  keys.setFails(true);
  EXPECT_FALSE(keys.postKeyStroke(kVirtualKeyV, kEventFlagMaskControl));
  EXPECT_EQ(keys.posted().size(), 2u);
}

}  // namespace
}  // namespace accessibility
