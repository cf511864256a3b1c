#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <tuple>

#include "DesktopSession.h"
#include "accessibility/AtspiAccessibility.h"
#include "accessibility/DesktopTextTargets.h"
#include "accessibility/FakeKeyEventPoster.h"
#include "accessibility/X11KeyEventPoster.h"
#include "accessibility/X11TextTargets.h"
#include "appkit/FakePasteboard.h"
#include "appkit/X11Pasteboard.h"
#include "appkit/X11Workspace.h"
#include "testsupport/AccessibilityBusSandbox.h"

namespace accessibility {
namespace {

using namespace std::chrono_literals;

// "jumpd" at characters 8..13; the emoji before it is one character (four bytes).
const std::string kText = "The 😀 a jumpd fox\nsecond line";
constexpr int kWordStart = 8, kWordEnd = 13;

struct EditorState {
  int caret = -1, selectionStart = -1, selectionEnd = -1;
  std::string text;
};

// The GTK editor on the accessibility bus, with the keyboard.
class GtkEditor {
 public:
  // `behaviour`: one of the editor's options ("--ignore-writes", ...), or none.
  GtkEditor(const testsupport::AccessibilityBusSandbox& bus, const std::string& text,
            const std::string& behaviour = "")
      : program_(behaviour.empty()
                     ? std::vector<std::string>{"/usr/bin/python3", QUILL_GTK_TEXT_CLIENT, text}
                     : std::vector<std::string>{"/usr/bin/python3", QUILL_GTK_TEXT_CLIENT,
                                                behaviour, text},
                 testsupport::StartedProgram::Output::read, bus.environment(),
                 testsupport::StartedProgram::Input::piped) {
    const auto line = program_.readLine(20s);
    if (!line) return;
    std::istringstream words(*line);
    std::string ready;
    words >> ready >> window_ >> pid_;
    if (ready != "ready") window_ = 0;
  }
  bool ready() const { return window_ != 0; }
  appkit::RunningApplication application() const {
    return {pid_, static_cast<std::uint32_t>(window_)};
  }
  void select(int start, int end) {
    program_.write("select " + std::to_string(start) + " " + std::to_string(end) + "\n");
    EXPECT_EQ(program_.readLine(5s), "selected");
  }
  void selectIn(int paragraph, int start, int end) {
    program_.write("select-in " + std::to_string(paragraph) + " " + std::to_string(start) + " " +
                   std::to_string(end) + "\n");
    EXPECT_EQ(program_.readLine(5s), "selected");
  }
  EditorState state() {
    program_.write("state\n");
    EditorState s;
    const auto line = program_.readLine(5s);
    if (!line) return s;
    std::istringstream words(*line);
    std::string tag;
    words >> tag >> s.caret >> s.selectionStart >> s.selectionEnd;
    std::string rest;
    std::getline(words, rest);
    s.text = nlohmann::json::parse(rest).get<std::string>();
    return s;
  }
  void hang(int seconds) {
    program_.write("hang " + std::to_string(seconds) + "\n");
    EXPECT_EQ(program_.readLine(5s), "hanging");
  }
  void quit() { program_.stop(); }

 private:
  testsupport::StartedProgram program_;
  unsigned long window_ = 0;
  int pid_ = -1;
};

class AtspiAccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(desktop.ready()) << "openbox did not start on the display";
    ASSERT_EQ(bus.unavailableReason(), "");
    startEditor(kText);
    // Once: the library behind it is one per process, and not made twice.
    atspi = std::make_shared<AtspiAccessibility>();
    x11 = std::make_unique<X11TextTargets>(clipboard, workspace, keys);
    ax = std::make_unique<DesktopTextTargets>(atspi, *x11);
  }

  void startEditor(const std::string& text, const std::string& behaviour = "") {
    editor.reset();
    editor = std::make_unique<GtkEditor>(bus, text, behaviour);
    ASSERT_TRUE(editor->ready()) << "the GTK editor did not come up with the keyboard";
  }

  // As the hot key does it: the window in front is remembered first.
  Result<std::shared_ptr<TextTarget>> focused(DesktopTextTargets* texts = nullptr) {
    const auto front = workspace.rememberFrontmostApplication();
    if (!front) return kAXErrorNoValue;
    return (texts ? texts : ax.get())->focusedTarget(*front);
  }
  // The focused text's id on the bus, and its selection there.
  std::uint64_t busText() {
    const auto id = atspi->focusedText(editor->application());
    EXPECT_TRUE(id.ok()) << errorName(id.error());
    return id.ok() ? id.value() : 0;
  }
  BusSelection busSelection() {
    const auto selected = atspi->selection(busText());
    EXPECT_TRUE(selected.ok()) << errorName(selected.error());
    return selected.ok() ? selected.value() : BusSelection{};
  }

  desktoptest::Desktop desktop;
  testsupport::AccessibilityBusSandbox bus;
  std::unique_ptr<GtkEditor> editor;
  appkit::FakePasteboard clipboard;
  appkit::X11Workspace workspace;
  FakeKeyEventPoster keys;
  std::shared_ptr<AtspiAccessibility> atspi;
  std::unique_ptr<X11TextTargets> x11;
  std::unique_ptr<DesktopTextTargets> ax;
};

bool onTheBus(const std::shared_ptr<TextTarget>& target) {
  return dynamic_cast<X11WindowTarget*>(target.get()) == nullptr;
}

TEST_F(AtspiAccessibilityTest, TheFocusedEditorsSelectionIsReadNotAnotherProgramsPrimary) {
  // Another program selected something last.
  testx11::SelectionOwner elsewhere("PRIMARY", {{"UTF8_STRING", testx11::utf8("elsewhere")}});
  editor->select(kWordStart, kWordEnd);
  const auto target = focused();
  ASSERT_TRUE(target.ok()) << errorName(target.error());
  EXPECT_TRUE(onTheBus(target.value()));
  EXPECT_EQ(target.value()->selection().value(), "jumpd");
  EXPECT_EQ(target.value()->text().value(), kText);
  EXPECT_FALSE(target.value()->isTerminal());
  // Characters, as the bus counts them: the emoji is one.
  EXPECT_EQ(busSelection(), (BusSelection{.text = "jumpd", .start = kWordStart, .end = kWordEnd}));

  // Nothing selected in the editor: no selection, whatever PRIMARY holds.
  editor->select(3, 3);
  const auto again = focused();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value()->selection().value(), "");
  EXPECT_EQ(busSelection(), (BusSelection{.text = "", .start = 3, .end = 3}));
}

TEST_F(AtspiAccessibilityTest, AWriteReplacesTheCapturedWordPutsTheCaretBeforeItAndNoMore) {
  testx11::SelectionOwner copied("CLIPBOARD", {{"UTF8_STRING", testx11::utf8("the user's copy")}});
  editor->select(kWordStart, kWordEnd);
  const auto target = focused();
  ASSERT_TRUE(target.ok());
  ASSERT_EQ(target.value()->selection().value(), "jumpd");
  EXPECT_EQ(target.value()->check(), WriteOutcome::written);
  EXPECT_EQ(target.value()->replaceSelection("jumped ✓"), WriteOutcome::written);
  const auto state = editor->state();
  EXPECT_EQ(state.text, "The 😀 a jumped ✓ fox\nsecond line");
  EXPECT_EQ(state.caret, kWordStart);
  EXPECT_EQ(state.selectionStart, state.selectionEnd);
  EXPECT_FALSE(copied.lost()) << "the clipboard was taken";
  EXPECT_TRUE(keys.posted().empty()) << "nothing was typed";
  // The captured word is not there any more: a second write finds nothing to replace.
  EXPECT_EQ(target.value()->replaceSelection("again"), WriteOutcome::selectionChanged);
  EXPECT_EQ(editor->state().text, "The 😀 a jumped ✓ fox\nsecond line");
}

// The text is read just before it is changed: a caret or selection that moved since the
// capture (a click elsewhere, the user's typing) gets nothing; nor does a selection the capture
// did not find.
TEST_F(AtspiAccessibilityTest, ASelectionThatMovedSinceTheCaptureGetsNothing) {
  const std::vector<std::tuple<std::pair<int, int>, std::pair<int, int>, WriteOutcome>> cases{
      {{kWordStart, kWordEnd}, {2, 2}, WriteOutcome::selectionChanged},
      {{kWordStart, kWordEnd}, {kWordStart, kWordEnd - 1}, WriteOutcome::selectionChanged},
      {{3, 3}, {5, 5}, WriteOutcome::selectionChanged},
      {{3, 3}, {kWordStart, kWordEnd}, WriteOutcome::selectionNotCaptured},
  };
  for (const auto& [captured, now, outcome] : cases) {
    editor->select(captured.first, captured.second);
    const auto target = focused();
    ASSERT_TRUE(target.ok());
    ASSERT_TRUE(target.value()->selection().ok());
    editor->select(now.first, now.second);
    EXPECT_EQ(target.value()->replaceSelection("answer"), outcome)
        << captured.first << "-" << captured.second << " then " << now.first;
    EXPECT_EQ(editor->state().text, kText);
  }
}

TEST_F(AtspiAccessibilityTest, AnIgnoredWriteIsLeftToAPaste) {
  startEditor(kText, "--ignore-writes");
  editor->select(kWordStart, kWordEnd);
  const auto id = busText();
  const auto captured = busSelection();
  // The editor answers that it took the text, as some browsers do, and keeps its own.
  EXPECT_EQ(atspi->replace(id, captured, "x"), WriteOutcome::pasteOnly);
  EXPECT_EQ(editor->state().text, kText);
  EXPECT_EQ(busSelection(), captured);
  EXPECT_EQ(atspi->windowOf(id), editor->application());
}

// The write-back's way out when the bus was ignored: the real clipboard and keystrokes into the
// text's window replace the selection the bus left there, and the clipboard comes back.
TEST_F(AtspiAccessibilityTest, APasteIntoTheWindowReplacesTheSelectionAnIgnoredWriteLeft) {
  startEditor(kText, "--ignore-writes");
  editor->select(kWordStart, kWordEnd);
  appkit::X11Pasteboard realClipboard;
  realClipboard.setString("the user's copy");
  X11KeyEventPoster realKeys;
  X11TextTargets pasting(realClipboard, workspace, realKeys);
  DesktopTextTargets desktopTexts(atspi, pasting);
  const auto target = focused(&desktopTexts);
  ASSERT_TRUE(target.ok());
  ASSERT_EQ(target.value()->selection().value(), "jumpd");
  EXPECT_EQ(target.value()->replaceSelection("jumped ✓"), WriteOutcome::written);
  const std::string expected = "The 😀 a jumped ✓ fox\nsecond line";
  EXPECT_TRUE(desktoptest::Desktop::waitFor([&] { return editor->state().text == expected; }))
      << editor->state().text;
  EXPECT_EQ(realClipboard.string(), "the user's copy");
}

TEST_F(AtspiAccessibilityTest, TextWithoutEditingIsReadAndLeftToAPaste) {
  startEditor("read only words here", "--read-only");
  editor->select(5, 9);
  const auto target = focused();
  ASSERT_TRUE(target.ok()) << errorName(target.error());
  ASSERT_TRUE(onTheBus(target.value()));
  EXPECT_EQ(target.value()->selection().value(), "only");
  EXPECT_EQ(atspi->replace(busText(), busSelection(), "x"), WriteOutcome::pasteOnly);
  EXPECT_EQ(editor->state().text, "read only words here");
}

TEST_F(AtspiAccessibilityTest, ASelectionOverParagraphsIsReadWholeAndNotCutByAWrite) {
  startEditor("first paragraph\nsecond one\nthird", "--paragraphs");
  // From "paragraph" to "second": the end of the first paragraph, the start of the next.
  editor->selectIn(1, 0, 6);
  editor->select(6, 15);
  const auto target = focused();
  ASSERT_TRUE(target.ok()) << errorName(target.error());
  ASSERT_TRUE(onTheBus(target.value()));
  EXPECT_EQ(target.value()->selection().value(), "paragraph\nsecond");
  const auto across = busSelection();
  EXPECT_TRUE(across.acrossParagraphs);
  // No write of this paragraph's text may cut the selection down to its piece.
  EXPECT_EQ(atspi->replace(busText(), across, "x"), WriteOutcome::pasteOnly);
  EXPECT_EQ(editor->state().text, "first paragraph\nsecond one\nthird");

  // Selections that are no one run (another paragraph keeps an old one) are not joined.
  editor->selectIn(1, 0, 0);
  editor->selectIn(2, 1, 3);
  const auto alone = focused();
  ASSERT_TRUE(alone.ok());
  EXPECT_EQ(alone.value()->selection().value(), "paragraph");
  EXPECT_EQ(busSelection(), (BusSelection{.text = "paragraph", .start = 6, .end = 15}));
}

// A word processor leaves the focus on the paragraph the caret was in when a click selects a
// word in another: the capture reads the paragraph that holds the selection.
TEST_F(AtspiAccessibilityTest, TheParagraphHoldingTheSelectionIsCapturedNotTheFocusedOne) {
  startEditor("first paragraph\nsecond one\nthird", "--paragraphs");
  editor->select(3, 3);
  editor->selectIn(1, 0, 6);
  const auto target = focused();
  ASSERT_TRUE(target.ok()) << errorName(target.error());
  ASSERT_TRUE(onTheBus(target.value()));
  EXPECT_EQ(target.value()->selection().value(), "second");
  const auto text = target.value()->text();
  ASSERT_TRUE(text.ok()) << errorName(text.error());
  EXPECT_EQ(text.value(), "second one");
  EXPECT_EQ(target.value()->replaceSelection("2nd"), WriteOutcome::written);
}

TEST_F(AtspiAccessibilityTest, TheTextFoundStaysTheTargetAndAGoneOneTakesNothing) {
  editor->select(kWordStart, kWordEnd);
  const auto target = focused();
  ASSERT_TRUE(target.ok());
  // Another window takes the keyboard: the target is still the editor's text.
  testx11::Connection other;
  const xcb_window_t window = other.createWindow(0, true);
  desktoptest::activate(other, window);
  ASSERT_TRUE(
      desktoptest::Desktop::waitFor([&] { return desktoptest::activeWindow(other) == window; }));
  EXPECT_EQ(target.value()->selection().value(), "jumpd");

  editor->quit();
  EXPECT_EQ(target.value()->replaceSelection("x"), WriteOutcome::windowGone);
  EXPECT_TRUE(keys.posted().empty());
}

TEST_F(AtspiAccessibilityTest, AHungEditorDoesNotHoldTheCaptureUp) {
  editor->select(kWordStart, kWordEnd);
  editor->hang(8);
  // The capture falls back to what X11 offers for the window, and does so within its bounds.
  auto capture = std::async(std::launch::async, [&] { return focused(); });
  ASSERT_EQ(capture.wait_for(4s), std::future_status::ready) << "the capture hangs with the editor";
  const auto target = capture.get();
  ASSERT_TRUE(target.ok());
  EXPECT_FALSE(onTheBus(target.value()));
}

// libatspi opens a connection of its own to each application it reads, and attached them to
// the main thread's GLib context, which Qt dispatches: libdbus then crashed now and then in the
// bus's thread. With the main thread dispatching all the while, reads and writes in a row from
// another thread answer every time.
TEST_F(AtspiAccessibilityTest, TheMainThreadsDispatchNeverTouchesTheBusThreadsConnections) {
  std::atomic<bool> done{false};
  std::thread busy([&] {
    for (int i = 0; i < 30; ++i) {
      editor->select(kWordStart, kWordEnd);
      const auto target = focused();
      if (!target.ok()) continue;
      EXPECT_EQ(target.value()->selection().value(), "jumpd");
      EXPECT_EQ(target.value()->replaceSelection("jumpd"), WriteOutcome::written);
    }
    done = true;
  });
  // As Qt's event loop: the default context dispatched without pause.
  while (!done) g_main_context_iteration(nullptr, FALSE);
  busy.join();
  EXPECT_EQ(editor->state().text, kText);
}

// The bus's signals reach its thread on their own; the test looks now and then.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

long connectionsOfThisProcess(const testsupport::AccessibilityBusSandbox& bus,
                              testsupport::AccessibilityBusSandbox::Bus which) {
  const auto processes = bus.connectedProcesses(which);
  return std::count(processes.begin(), processes.end(), ::getpid());
}

TEST_F(AtspiAccessibilityTest, TheBusIsJoinedAtStartAndTheFirstCaptureJoinsNothingMore) {
  using Bus = testsupport::AccessibilityBusSandbox::Bus;
  std::promise<AccessibilityBus> looked;
  atspi->whenFirstLooked([&](AccessibilityBus state) { looked.set_value(state); });
  auto firstLook = looked.get_future();
  ASSERT_EQ(firstLook.wait_for(10s), std::future_status::ready);
  EXPECT_NE(firstLook.get(), AccessibilityBus::absent);
  // Nothing has asked anything of the bus yet.
  const long onTheBus = connectionsOfThisProcess(bus, Bus::accessibility);
  const long onTheSession = connectionsOfThisProcess(bus, Bus::session);
  EXPECT_GE(onTheBus, 1) << "not connected to the accessibility bus after start";
  EXPECT_GE(onTheSession, 1) << "not watching the session bus after start";

  editor->select(kWordStart, kWordEnd);
  const auto target = std::async(std::launch::async, [&] { return focused(); }).get();
  ASSERT_TRUE(target.ok()) << errorName(target.error());
  EXPECT_EQ(target.value()->selection().value(), "jumpd");
  EXPECT_EQ(connectionsOfThisProcess(bus, Bus::accessibility), onTheBus);
  EXPECT_EQ(connectionsOfThisProcess(bus, Bus::session), onTheSession);
}

TEST_F(AtspiAccessibilityTest, TrustFollowsTheBusSwitchAndNoBusAsksForNothing) {
  ASSERT_TRUE(bus.setEnabled(false));
  // Told by the bus, also where nobody may wait for it.
  EXPECT_TRUE(eventually([&] { return !ax->isProcessTrusted(); }));
  ASSERT_TRUE(bus.setEnabled(true));
  EXPECT_TRUE(eventually([&] { return ax->isProcessTrusted(); }));
  EXPECT_EQ(atspi->bus(), AccessibilityBus::enabled);
  bus.setEnabled(false);
  EXPECT_TRUE(eventually([&] { return atspi->bus() == AccessibilityBus::disabled; }));
  bus.stopLauncher();
  EXPECT_TRUE(eventually([&] { return atspi->bus() == AccessibilityBus::absent; }));
  std::async(std::launch::async, [&] {
    EXPECT_EQ(atspi->bus(), AccessibilityBus::absent);
    EXPECT_TRUE(ax->isProcessTrusted());
  }).get();
}

// Without the fixture: the bus is gone before the one object of the process is made.
TEST(AtspiAccessibilityAlone, ABusThatComesLaterIsFoundWithoutAsking) {
  testsupport::AccessibilityBusSandbox bus;
  ASSERT_EQ(bus.unavailableReason(), "");
  bus.stopLauncher();
  AtspiAccessibility atspi;
  std::promise<AccessibilityBus> looked;
  atspi.whenFirstLooked([&](AccessibilityBus state) { looked.set_value(state); });
  EXPECT_EQ(looked.get_future().get(), AccessibilityBus::absent);
  ASSERT_TRUE(bus.startLauncher());
  EXPECT_TRUE(eventually([&] { return atspi.bus() != AccessibilityBus::absent; }));
  // Its bus is not the one this process was told of: the capture goes on through X11, and the
  // library that found no bus is not called again.
  const appkit::RunningApplication front{::getpid(), 0};
  for (int i = 0; i < 2; ++i) {
    const auto text =
        std::async(std::launch::async, [&] { return atspi.focusedText(front); }).get();
    EXPECT_FALSE(text.ok());
  }
}

TEST_F(AtspiAccessibilityTest, TurningTheBusOnSetsTheDesktopsSwitch) {
  ASSERT_TRUE(bus.setEnabled(false));
  ASSERT_TRUE(eventually([&] { return atspi->bus() == AccessibilityBus::disabled; }));
  std::promise<bool> turnedOn;
  atspi->enable([&](bool enabled) { turnedOn.set_value(enabled); });
  auto answer = turnedOn.get_future();
  ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(answer.get());
  EXPECT_EQ(bus.enabled(), std::optional<bool>(true));
  EXPECT_EQ(atspi->bus(), AccessibilityBus::enabled);
  EXPECT_TRUE(ax->isProcessTrusted());
}

}  // namespace
}  // namespace accessibility
