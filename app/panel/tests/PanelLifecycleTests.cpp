/*
 * Checks the floating panel's window lifecycle on FakePanelWindow, which records its calls,
 * frames, saved frames and screens: how it is created, the hot key's toggle, saving the frame when
 * activation is lost while unpinned, pinning, Escape, and restoring a saved frame only when it
 * still lies on a screen. open() asserts the panel is closed before toggling, so every call is a
 * real opening.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "PanelTestSupport.h"

namespace panel::testing {
namespace {

class PanelLifecycle : public PanelTest {
 protected:
  // Empty when nothing was saved under kSavedFrameName.
  std::optional<ui::Rect> savedFrame() { return window->savedFrame(kSavedFrameName); }
  void open() {
    // A failed ASSERT here leaves only this helper, not the test.
    ASSERT_FALSE(panel->panel().isOpen());
    panel->toggle();
  }
};

TEST_F(PanelLifecycle, CreatedHiddenTitledAndAtLeastAsHighAsItsContent) {
  makePanel();
  EXPECT_EQ(window->title, "Quillcast Floating");
  EXPECT_FALSE(window->visible);
  EXPECT_EQ(model->FloatingViewPanel.get().get(), &panel->panel());
  EXPECT_EQ(window->currentFrame.width, 612);
  // The conversation alone needs 200: 90 cannot hold.
  EXPECT_GT(window->currentFrame.height, 200 + 20 + 20);
  EXPECT_GE(window->currentFrame.height, panel->content().minimumHeight(612));
  EXPECT_EQ(window->minimumSize.height, panel->content().minimumHeight(612));
  EXPECT_TRUE(window->content);
}

TEST_F(PanelLifecycle, HotKeyOpensCentredThenAtTheSavedFrame) {
  makePanel();
  window->calls.clear();
  // The number given is passed on to the window as its user time.
  panel->toggle(4242);
  EXPECT_EQ(window->userTime, 4242u);
  EXPECT_TRUE(panel->panel().isOpen());
  // Centring comes before the saved frame is applied, so a saved frame wins; with none saved the
  // panel stays centred.
  EXPECT_EQ(window->calls,
            (std::vector<std::string>{"center", "setFrameUsingName", "orderFront", "makeKey"}));
  EXPECT_TRUE(model->didFocus);
  const ui::Rect centred = window->currentFrame;
  // 654 = (1920 − 612) / 2.
  EXPECT_EQ(centred.x, (1920 - 612) / 2.0);

  // Moved, then resigned unpinned: that frame is saved and comes back next time.
  window->currentFrame = {100, 120, 700, 400};
  // Another window taking activation makes the unpinned panel resign and close.
  window->activateOther();
  EXPECT_FALSE(panel->panel().isOpen());
  EXPECT_FALSE(window->visible);
  window->calls.clear();
  open();
  EXPECT_EQ(window->currentFrame, (ui::Rect{100, 120, 700, 400}));
  EXPECT_EQ(window->currentFrame, (ui::Rect{100, 120, 700, 400}));

  // Moved again and closed by the hot key: nothing saved.
  window->currentFrame = {500, 500, 700, 400};
  panel->toggle();
  EXPECT_FALSE(panel->panel().isOpen());
  // Still the frame saved on resigning: a close by the hot key leaves it as it was.
  EXPECT_EQ(savedFrame(), (ui::Rect{100, 120, 700, 400}));
  open();
  EXPECT_EQ(window->currentFrame, (ui::Rect{100, 120, 700, 400}));
}

TEST_F(PanelLifecycle, ResignSavesOnceAndOwnHidingIsNoLossOfActivation) {
  makePanel();
  open();
  window->currentFrame = {10, 20, 612, 300};
  // The fake window reports a lost activation when it is closed while shown: the resign rule
  // must not run a second time from inside itself.
  panel->panel().resignMainWindow();
  EXPECT_EQ(savedFrame(), (ui::Rect{10, 20, 612, 300}));
  EXPECT_FALSE(window->visible);
  EXPECT_EQ(std::count(window->calls.begin(), window->calls.end(), "close"), 1);
  // Cleared so the check below sees only what the hot key's hide saves.
  window->saved.clear();
  open();
  window->currentFrame = {30, 40, 612, 300};
  panel->toggle();  // the hot key's own hide is no loss of activation either
  EXPECT_FALSE(window->visible);
  EXPECT_EQ(savedFrame(), std::nullopt);
}

TEST_F(PanelLifecycle, PinnedPanelStaysAndOnlyTheHotKeyClosesIt) {
  makePanel();
  open();
  model->isOnTopBinding = true;
  settle();
  EXPECT_TRUE(panel->panel().isOntop());
  window->calls.clear();
  window->activateOther();
  panel->panel().resignMainWindow();
  // Pinned, the resign makes no window call at all, not even close.
  EXPECT_TRUE(window->calls.empty());
  EXPECT_TRUE(panel->panel().isOpen());
  EXPECT_TRUE(window->visible);
  EXPECT_EQ(savedFrame(), std::nullopt);
  panel->toggle();
  EXPECT_FALSE(panel->panel().isOpen());
  EXPECT_FALSE(window->visible);
  EXPECT_EQ(savedFrame(), std::nullopt);
}

TEST_F(PanelLifecycle, EscapeFirstUnpinsThenCloses) {
  makePanel();
  open();
  settle();
  ASSERT_TRUE(ctrl("t"));  // Ctrl+T pins
  settle();
  EXPECT_TRUE(panel->panel().isOntop());
  // The first Escape clears the pin binding and leaves the window shown.
  ASSERT_TRUE(press(ui::Key::escape));
  EXPECT_FALSE(model->isOnTopBinding);
  EXPECT_FALSE(panel->panel().isOntop());
  EXPECT_TRUE(window->visible);
  ASSERT_TRUE(press(ui::Key::escape));
  EXPECT_FALSE(window->visible);
  EXPECT_FALSE(panel->panel().isOpen());
  // A close by Escape saves the frame, unlike one by the hot key.
  EXPECT_TRUE(savedFrame().has_value());
}

TEST_F(PanelLifecycle, AFrameSavedOnAScreenThatIsGoneIsIgnored) {
  makePanel();
  // x 2500 falls on the second screen, which spans 1920 to 3200.
  window->saved[kSavedFrameName] = {2500, 100, 612, 400};  // on a second monitor
  window->screens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  open();
  EXPECT_EQ(window->currentFrame.x, 2500);
  panel->toggle();
  window->screens = {{0, 0, 1920, 1080}};  // unplugged
  open();
  // The saved frame overlaps no remaining screen, so the panel is centred again at 654.
  EXPECT_EQ(window->currentFrame.x, (1920 - 612) / 2.0);
  // A rect that only touches the screen's right edge at 1920 does not overlap; one covering 1910
  // to 1930 does.
  EXPECT_FALSE(appkit::framesOverlap({1920, 0, 10, 10}, window->screens));
  EXPECT_TRUE(appkit::framesOverlap({1910, 0, 20, 10}, window->screens));
}

TEST_F(PanelLifecycle, ReopenShowsTheSameContent) {
  makePanel();
  open();
  // The address is compared: closing and reopening keeps the same controller.
  auto* content = &panel->content();
  panel->toggle();
  open();
  EXPECT_EQ(content, &panel->content());
}

}  // namespace
}  // namespace panel::testing
