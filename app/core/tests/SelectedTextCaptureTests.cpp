/*
 * Tests how the chat model captures the text selected in the frontmost application. It reads
 * through the accessibility bus, or, with the "useCopyHack" setting, posts a copy keystroke and
 * reads the pasteboard. The fixture hands fake accessibility, pasteboard, workspace and key-poster
 * services to the model. capture() starts one capture and waits until capturesInFlight() reaches
 * zero. Each test then checks status, selectedValue, isContext, the preset indices in
 * filteredData, error, and what the pasteboard holds afterwards. HangingTexts holds a capture open
 * until released, and TrustAskedTexts records whether trust was asked off the main thread.
 */
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ChatModelFixture.h"
#include "accessibility/FakeKeyEventPoster.h"
#include "accessibility/FakeTextTargets.h"
#include "appkit/FakePasteboard.h"
#include "appkit/FakeWorkspace.h"
#include "foundation/DispatchQueue.h"
#include "foundation/MainThread.h"

namespace core {
namespace {

using accessibility::FakeTextTarget;
using accessibility::KeyEvent;
using appkit::PasteboardEntry;

// Compared literally with the status after a selection was found.
constexpr const char* kFound = "Context found press esc to remove context";
// filteredData holds these indices while a context is set, and kNonContextPresets when none is.
const std::vector<int> kContextPresets = {1, 2, 4};
const std::vector<int> kNonContextPresets = {0, 3};

// An application that does not answer on the accessibility bus until it is let go.
class HangingTexts : public accessibility::FakeTextTargets {
 public:
  accessibility::Result<std::shared_ptr<accessibility::TextTarget>> focusedTarget(
      const appkit::RunningApplication& front) override {
    {
      std::unique_lock lock(mutex_);
      // Waits at most five seconds, so a test that never calls letGo still ends. The predicate
      // also covers a letGo that came before the wait.
      answered_.wait_for(lock, std::chrono::seconds(5), [this] { return letGo_; });
    }
    return FakeTextTargets::focusedTarget(front);
  }
  void letGo() {
    // The flag is set under the lock before notifying, so a waiter cannot miss it.
    const std::lock_guard lock(mutex_);
    letGo_ = true;
    answered_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable answered_;
  bool letGo_ = false;
};

// Tells whether trust was asked off the main thread, where the desktop's buses are reached.
class TrustAskedTexts : public accessibility::FakeTextTargets {
 public:
  bool isProcessTrusted() override {
    if (!foundation::isMainThread()) {
      askedOffMain = true;
      // An empty block on the main queue wakes a waitFor loop running there, so it checks
      // askedOffMain again.
      foundation::DispatchQueue::main().async([] {});  // wakes the test's run loop
    }
    return FakeTextTargets::isProcessTrusted();
  }
  // Atomic because it is written on a background thread and read by the test.
  std::atomic<bool> askedOffMain = false;
};

class SelectedTextCaptureTest : public testing::ChatModelTest {
 protected:
  void SetUp() override {
    // The front application and focused field are set before makeModel, so the model starts with
    // them.
    workspace->setFrontmostApplication(appkit::RunningApplication{42, 7});
    ax->setFocused(field);
    makeModel({.captureServices = {ax, pasteboard, workspace, keys}});
  }

  // captureSelectedText must clear openHistory and status at once, before the capture ends, and
  // leave openHistory cleared afterwards.
  void capture() {
    model->openHistory = true;
    model->captureSelectedText();
    EXPECT_FALSE(model->openHistory);
    EXPECT_EQ(model->status.get(), "");
    ASSERT_TRUE(waitFor([&] { return model->capturesInFlight() == 0; }));
    EXPECT_FALSE(model->openHistory);
  }
  void useCopy() { model->userDefaults().set("useCopyHack", true); }
  // The application in front answers the copy keystroke with `selection`, if any.
  void copyGives(std::optional<std::string> selection) {
    keys->setOnPost([this, selection](const KeyEvent& event) {
      // The pasteboard is written on key-up only, so one press gives one write. With nullopt
      // nothing is written, as if nothing was copied.
      if (selection && !event.keyDown) pasteboard->setString(*selection);
    });
  }

  // Shared pointers let the test keep inspecting the fakes after handing them to the model.
  std::shared_ptr<accessibility::FakeTextTargets> ax =
      std::make_shared<accessibility::FakeTextTargets>();
  std::shared_ptr<appkit::FakePasteboard> pasteboard = std::make_shared<appkit::FakePasteboard>();
  std::shared_ptr<appkit::FakeWorkspace> workspace = std::make_shared<appkit::FakeWorkspace>();
  std::shared_ptr<accessibility::FakeKeyEventPoster> keys =
      std::make_shared<accessibility::FakeKeyEventPoster>();
  std::shared_ptr<FakeTextTarget> field = std::make_shared<FakeTextTarget>();
};

TEST_F(SelectedTextCaptureTest, TheSelectedTextBecomesTheContext) {
  field->setSelection(std::string("Bonjour"));
  // Finding a context resets the picked preset to -1, since the listed presets change.
  model->selectedIndex = 2;
  capture();
  EXPECT_EQ(model->status.get(), kFound);
  EXPECT_EQ(model->selectedValue.get(), "Bonjour");
  EXPECT_TRUE(model->isContext);
  EXPECT_EQ(model->filteredData.get(), kContextPresets);
  EXPECT_EQ(model->selectedIndex, -1);
  EXPECT_EQ(model->error.get(), "");
  EXPECT_EQ(model->captureTarget(), field);
  EXPECT_EQ(field->capturedText(), "Bonjour");
  // The focused element is looked up exactly once, for the front application.
  EXPECT_EQ(ax->asked(),
            (std::vector<appkit::RunningApplication>{appkit::RunningApplication{42, 7}}));
}

// The bus shows an application's focused element only while its window is active: the panel
// takes the keyboard once the selection was read, or after a bound when the application hangs.
TEST_F(SelectedTextCaptureTest, ThePanelShowsOnceTheSelectionWasReadOrAfterABound) {
  field->setSelection(std::string("Bonjour"));
  std::vector<std::string> shown;
  // The callback runs once the value was read, so the panel sees "Bonjour".
  model->captureSelectedText([&] { shown.push_back("panel over " + model->selectedValue.get()); });
  ASSERT_TRUE(waitFor([&] { return model->capturesInFlight() == 0 && !shown.empty(); }));
  EXPECT_EQ(shown, (std::vector<std::string>{"panel over Bonjour"}));

  const auto hanging = std::make_shared<HangingTexts>();
  hanging->setFocused(std::make_shared<FakeTextTarget>(std::string("late")));
  makeModel({.captureServices = {hanging, pasteboard, workspace, keys}});
  bool panelShown = false;
  model->captureSelectedText([&] { panelShown = true; });
  // The hanging lookup holds the capture open, yet the panel still shows, with the interim status.
  ASSERT_TRUE(waitFor([&] { return panelShown; }));
  EXPECT_EQ(model->capturesInFlight(), 1);
  EXPECT_EQ(model->status.get(), "Reading the selection…");
  // A command typed meanwhile waits for the selection it is about.
  model->command = "Translate";
  model->selectedIndex = -1;
  // With no preset picked, the command is held until the capture lands. After letGo it goes out
  // carrying "late".
  model->sendPrompt();
  EXPECT_TRUE(model->messages->empty());
  hanging->letGo();
  ASSERT_TRUE(waitFor([&] { return model->capturesInFlight() == 0; }));
  EXPECT_EQ(model->selectedValue.get(), "late");
  EXPECT_EQ(model->status.get(), kFound);
  const auto& sent = model->messages.get();
  EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const ChatMessage& message) {
    return message.role == "user" && message.content.find("late") != std::string::npos;
  })) << "the command went without the selection";
}

// A preset picked while the capture runs goes once it has landed, if the list of the kind found
// still holds it; one of the other kind is not sent in its place.
TEST_F(SelectedTextCaptureTest, APresetPickedDuringTheCaptureGoesOnlyIfStillListed) {
  // Each pass uses a fresh model. Preset 2 is a context preset and is sent as "Summarize: late"
  // once the context is found. Preset 0 is not in the context list, so nothing is sent.
  for (const int picked : {2, 0}) {
    const auto hanging = std::make_shared<HangingTexts>();
    hanging->setFocused(std::make_shared<FakeTextTarget>(std::string("late")));
    makeModel({.captureServices = {hanging, pasteboard, workspace, keys}});
    model->captureSelectedText();
    model->selectedIndex = picked;
    model->sendPrompt();
    EXPECT_TRUE(model->messages->empty());
    hanging->letGo();
    ASSERT_TRUE(waitFor([&] { return model->capturesInFlight() == 0; }));
    const auto& sent = model->messages.get();
    const bool summarized = std::any_of(sent.begin(), sent.end(), [](const ChatMessage& message) {
      return message.content.find("Summarize: late") != std::string::npos;
    });
    EXPECT_EQ(summarized, picked == 2) << "picked " << picked;
    if (picked == 0) {
      EXPECT_TRUE(sent.empty());
    }
  }
}

// Readying the capture at start reaches the desktop off the main thread, reads nothing, sends
// no copy keystroke and changes nothing the panel shows; a capture afterwards reads as usual.
TEST_F(SelectedTextCaptureTest, PreparingReadsNothingAndTheNextCaptureReadsAsBefore) {
  const auto asked = std::make_shared<TrustAskedTexts>();
  const auto askedField = std::make_shared<FakeTextTarget>(std::string("Bonjour"));
  asked->setFocused(askedField);
  makeModel({.captureServices = {asked, pasteboard, workspace, keys}});
  useCopy();
  copyGives("copied");
  // Only trust is asked: no focused lookup, no keystroke and no pasteboard write, even though
  // copyGives is armed.
  model->prepareCapture();
  ASSERT_TRUE(waitFor([&] { return asked->askedOffMain.load(); }));
  EXPECT_TRUE(keys->posted().empty());
  EXPECT_TRUE(asked->asked().empty());
  EXPECT_EQ(model->capturesInFlight(), 0);
  EXPECT_EQ(model->selectedValue.get(), "");
  EXPECT_EQ(model->status.get(), "");
  EXPECT_FALSE(pasteboard->string().has_value());

  // The copy route is switched off again, so the next capture reads through the accessibility bus.
  model->userDefaults().set("useCopyHack", false);
  capture();
  EXPECT_EQ(model->selectedValue.get(), "Bonjour");
  EXPECT_EQ(model->captureTarget(), askedField);
}

TEST_F(SelectedTextCaptureTest, AnEmptySelectionIsNoSelection) {
  model->selectedValue = "earlier";
  model->isContext = true;
  // An empty string counts as no selection: the earlier value and the context are cleared.
  field->setSelection(std::string());
  capture();
  EXPECT_EQ(model->status.get(), "No selection");
  EXPECT_EQ(model->selectedValue.get(), "");
  EXPECT_FALSE(model->isContext);
  EXPECT_EQ(model->filteredData.get(), kNonContextPresets);
}

TEST_F(SelectedTextCaptureTest, AnUnreadableSelectionIsNoFocusAndKeepsTheEarlierText) {
  // A failed read keeps the earlier text but drops the context and its preset list.
  field->setSelection(accessibility::kAXErrorCannotComplete);
  model->selectedValue = "earlier";
  model->isContext = true;
  capture();
  EXPECT_EQ(model->status.get(), "No focus found");
  EXPECT_EQ(model->selectedValue.get(), "earlier");
  EXPECT_FALSE(model->isContext);
  EXPECT_EQ(model->filteredData.get(), kNonContextPresets);
}

TEST_F(SelectedTextCaptureTest, NoFocusedElementOnlyPrintsTheCode) {
  // A failed focus lookup only prints its code. Status, value, context and filteredData all stay
  // as they were.
  ax->setFocusError(accessibility::kAXErrorNoValue);
  model->selectedValue = "earlier";
  model->isContext = true;
  model->filteredData = std::vector<int>{2};
  ::testing::internal::CaptureStdout();
  capture();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error: kAXErrorNoValue\n");
  EXPECT_EQ(model->captureTarget(), nullptr);  // an accepted answer has nowhere to go
  EXPECT_EQ(model->status.get(), "");
  EXPECT_EQ(model->selectedValue.get(), "earlier");
  EXPECT_TRUE(model->isContext);
  EXPECT_EQ(model->filteredData.get(), (std::vector<int>{2}));
}

// Without the accessibility bus the message shows only when nothing could be read; a selection
// found on the other road takes it away.
TEST_F(SelectedTextCaptureTest, WithoutTrustTheMessageShowsOnlyWhenNothingWasFound) {
  // Without trust, the empty selection leaves the accessibility message in error. The later read
  // of "text" clears it.
  ax->setTrusted(false);
  field->setSelection(std::string(""));
  capture();
  const std::string message = model->error.get();
  EXPECT_TRUE(message.starts_with("You have not enabled accessibility access. Quillcast requires"));
  // It tells how to switch the desktop's accessibility on, and nothing of another system's menus.
  EXPECT_NE(message.find("toolkit-accessibility true"), std::string::npos);
  EXPECT_EQ(message.find("Mac"), std::string::npos);
  EXPECT_EQ(message.find("System Preferences"), std::string::npos);
  EXPECT_EQ(model->status.get(), "No selection");

  field->setSelection(std::string("text"));
  capture();
  EXPECT_EQ(model->status.get(), kFound);
  EXPECT_EQ(model->error.get(), "");

  // Another error is not the capture's to take away.
  model->error = "The service failed";
  capture();
  EXPECT_EQ(model->error.get(), "The service failed");

  // With no application in front nothing is read at all.
  workspace->setFrontmostApplication(std::nullopt);
  model->selectedValue = "kept";
  model->error = "";
  capture();
  EXPECT_EQ(model->status.get(), "");
  EXPECT_EQ(model->selectedValue.get(), "kept");
  EXPECT_EQ(model->error.get(), message);
}

TEST_F(SelectedTextCaptureTest, WithoutThePiecesItNeedsNothingIsCapturedAndWhySaidOnce) {
  field->setSelection(std::string("text"));
  pasteboard->setString("old");
  copyGives("picked");
  // Only the pasteboard is given, so accessibility and workspace are missing. Two captures print
  // the reason once and change nothing.
  makeModel({.captureServices = {.pasteboard = pasteboard}});
  model->selectedValue = "kept";
  ::testing::internal::CaptureStderr();
  capture();
  capture();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "The selected text cannot be captured: no accessibility service, no workspace.\n");
  EXPECT_EQ(model->status.get(), "");
  EXPECT_EQ(model->selectedValue.get(), "kept");
  EXPECT_EQ(model->error.get(), "");
  EXPECT_TRUE(ax->asked().empty());

  // On the copy route the missing poster is named instead, again once, and the pasteboard keeps
  // "old".
  useCopy();
  ::testing::internal::CaptureStderr();
  capture();
  capture();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "The selected text cannot be captured: no key event poster.\n");
  EXPECT_EQ(model->status.get(), "");
  EXPECT_EQ(model->selectedValue.get(), "kept");
  EXPECT_EQ(pasteboard->string(), "old");
  EXPECT_TRUE(keys->posted().empty());
}

TEST_F(SelectedTextCaptureTest, ByCopyTheSelectionIsTakenAndThePasteboardPutBackInFull) {
  useCopy();
  // A non-text entry is included to show that every entry, not only the string, is restored after
  // the copy.
  const std::vector<PasteboardEntry> before = {{"UTF8_STRING", "UTF8_STRING", 8, "old"},
                                               {"image/png", "image/png", 8, "PNG"}};
  pasteboard->setEntries(before);
  copyGives("picked");
  capture();
  EXPECT_EQ(model->selectedValue.get(), "picked");
  EXPECT_TRUE(model->isContext);
  EXPECT_EQ(model->status.get(), kFound);
  EXPECT_EQ(model->filteredData.get(), kContextPresets);
  EXPECT_EQ(pasteboard->entries(), before);
  // One press is posted as a key-down and a key-up event.
  EXPECT_EQ(keys->posted(), (std::vector<KeyEvent>{{8, true, 0x40000}, {8, false, 0x40000}}));
  EXPECT_EQ(field->capturedText(), "picked");  // a write checks against what was copied

  // A selection equal to what was on the pasteboard is still the selection.
  copyGives("old");
  model->selectedValue = "";
  capture();
  EXPECT_EQ(model->selectedValue.get(), "old");
  EXPECT_EQ(model->status.get(), kFound);

  // Nothing copied.
  copyGives(std::nullopt);
  capture();
  EXPECT_EQ(model->status.get(), "No selection");
  EXPECT_EQ(model->selectedValue.get(), "");
  EXPECT_FALSE(model->isContext);
  EXPECT_EQ(model->filteredData.get(), kNonContextPresets);
  EXPECT_EQ(pasteboard->entries(), before);
}

TEST_F(SelectedTextCaptureTest, ByCopyNothingIsWrittenBackWhereNothingWas) {
  useCopy();
  copyGives("picked");
  capture();
  EXPECT_EQ(model->selectedValue.get(), "picked");
  // The pasteboard was empty before the copy, so it is left empty afterwards.
  EXPECT_TRUE(pasteboard->entries().empty());
  EXPECT_EQ(pasteboard->string(), std::nullopt);
}

TEST_F(SelectedTextCaptureTest, ByCopyAFailedKeystrokeChangesNothing) {
  useCopy();
  pasteboard->setString("old");
  // A failed keystroke ends the capture with status, value and pasteboard unchanged.
  keys->setFails(true);
  model->selectedValue = "kept";
  capture();
  EXPECT_EQ(model->status.get(), "");
  EXPECT_EQ(model->selectedValue.get(), "kept");
  EXPECT_EQ(pasteboard->string(), "old");
}

TEST_F(SelectedTextCaptureTest, ByCopyCapturesInARowEachPutBackWhatTheyFound) {
  useCopy();
  pasteboard->setString("old");
  int presses = 0;
  // The first press copies "one" and the second "two".
  keys->setOnPost([&](const KeyEvent& event) {
    if (!event.keyDown) pasteboard->setString(++presses == 1 ? "one" : "two");
  });
  model->captureSelectedText();
  model->captureSelectedText();
  // Both captures are in flight at once. The later value wins, the pasteboard ends back at "old",
  // and two presses post four events.
  EXPECT_EQ(model->capturesInFlight(), 2);
  ASSERT_TRUE(waitFor([&] { return model->capturesInFlight() == 0; }));
  EXPECT_EQ(model->selectedValue.get(), "two");
  EXPECT_EQ(pasteboard->string(), "old");
  EXPECT_EQ(keys->posted().size(), 4u);
}

TEST_F(SelectedTextCaptureTest, ByCopyTheKeystrokeGoesToTheWindowInFrontBeforeThePanelShows) {
  useCopy();
  std::vector<std::string> order;
  keys->setOnPost([&](const KeyEvent& event) {
    if (event.keyDown) return;
    order.push_back("keystroke");
    pasteboard->setString("picked");
  });
  model->captureSelectedText([&] { order.push_back("panel"); });
  ASSERT_TRUE(waitFor([&] { return model->capturesInFlight() == 0; }));
  EXPECT_EQ(order, (std::vector<std::string>{"keystroke", "panel"}));
  // The front application is activated first so the keystroke reaches its window. The panel shows
  // only afterwards.
  EXPECT_EQ(workspace->activated(),
            (std::vector<appkit::RunningApplication>{appkit::RunningApplication{42, 7}}));
  EXPECT_EQ(model->selectedValue.get(), "picked");
  EXPECT_EQ(model->captureTarget(), field);

  // The window in front cannot get the keyboard back: no keystroke goes anywhere else.
  workspace->setActivationSucceeds(false);
  order.clear();
  model->captureSelectedText([&] { order.push_back("panel"); });
  ASSERT_TRUE(waitFor([&] { return model->capturesInFlight() == 0; }));
  EXPECT_EQ(order, (std::vector<std::string>{"panel"}));
  EXPECT_EQ(keys->posted().size(), 2u);
}

TEST_F(SelectedTextCaptureTest, ByCopyATerminalGetsNoKeystrokeAndItsSelectionIsRead) {
  useCopy();
  field->setTerminal(true);
  field->setSelection(std::string("ls -la"));
  // A terminal gets no copy keystroke. Its selection is read through the accessibility bus
  // instead.
  copyGives("must not be copied");
  bool panelShown = false;
  model->captureSelectedText([&] { panelShown = true; });
  ASSERT_TRUE(waitFor([&] { return model->capturesInFlight() == 0; }));
  EXPECT_TRUE(panelShown);
  EXPECT_TRUE(keys->posted().empty());
  EXPECT_EQ(model->selectedValue.get(), "ls -la");
  EXPECT_EQ(model->status.get(), kFound);
  EXPECT_EQ(model->captureTarget(), field);
}

TEST_F(SelectedTextCaptureTest, ByCopyNothingCopiedEndsInNoSelectionWithoutAFixedWait) {
  useCopy();
  pasteboard->setString("old");
  // An application that answers late, but within the bound, is still heard.
  keys->setOnPost([&](const KeyEvent& event) {
    if (event.keyDown) return;
    std::thread([pb = pasteboard] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      pb->setString("late");
    }).detach();
  });
  capture();
  EXPECT_EQ(model->selectedValue.get(), "late");
  EXPECT_EQ(pasteboard->string(), "old");
}

}  // namespace
}  // namespace core
