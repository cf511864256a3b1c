#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xtest.h>

#include <fcntl.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "accessibility/FakeKeyEventPoster.h"
#include "accessibility/X11KeyEventPoster.h"
#include "accessibility/X11TextTargets.h"
#include "appkit/FakePasteboard.h"
#include "appkit/FakeWorkspace.h"
#include "appkit/X11Pasteboard.h"
#include "appkit/X11Workspace.h"
#include "foundation/DispatchQueue.h"
#include "testsupport/FileBytes.h"
#include "testsupport/StartedPrograms.h"
#include "testsupport/X11TestClient.h"

namespace accessibility {
namespace {

using namespace std::chrono_literals;
using foundation::MainRunLoop::runFor;

// Waits, boundedly, for what another process or thread does: the main queue hears nothing of
// it, so its run loop would sleep to the bound before looking again.
bool eventually(const std::function<bool()>& predicate, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

constexpr int kEditorPid = 4242;

// A window of another application that has the keyboard, as the hot key finds it.
struct Editor {
  explicit Editor(testx11::Connection& app) : app(app) {
    app.deleteProperty(app.root(), "_NET_ACTIVE_WINDOW");
    window = app.createWindow(XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE, true);
    app.setCardinal(window, "_NET_WM_PID", kEditorPid);
    app.focus(window);
  }
  testx11::Connection& app;
  xcb_window_t window;
};

// Owns PRIMARY from a hidden window of its own, as toolkits do.
struct PrimaryOwner {
  PrimaryOwner(testx11::Connection& app,
               std::map<std::string, testx11::SelectionOwner::Offer> offers,
               std::optional<std::uint32_t> pid, bool silent = false)
      : owner("PRIMARY", std::move(offers), silent) {
    if (pid) app.setCardinal(owner.window(), "_NET_WM_PID", *pid);
  }
  testx11::SelectionOwner owner;
};

TEST(X11TextTargets, SelectedTextIsThePrimarySelectionOfTheWindowInFrontOnly) {
  QUILL_REQUIRE_DISPLAY();
  testx11::Connection app;
  Editor editor(app);
  appkit::FakePasteboard clipboard;
  appkit::X11Workspace workspace;
  FakeKeyEventPoster keys;
  // The owners here answer at once, but a loaded machine can keep them from running for longer
  // than the reader's own budget: only the owner that never answers meets a short one.
  X11TextTargetsOptions options;
  options.selectionTimeout = 10s;
  X11TextTargets ax(clipboard, workspace, keys, options);
  ASSERT_TRUE(ax.isProcessTrusted());

  const auto front = workspace.frontmostApplication();
  ASSERT_EQ(front, (appkit::RunningApplication{kEditorPid, editor.window}));
  auto focused = ax.windowTarget(*front);
  ASSERT_TRUE(focused.ok());
  EXPECT_EQ(ax.windowTarget({kEditorPid, 0}).error(), kAXErrorNoValue);
  const auto field = focused.value();
  auto selected = [&] { return field->selection(); };

  const std::string text = "Grüße, 世界 😀";
  {
    PrimaryOwner mine(app, {{"UTF8_STRING", testx11::utf8(text)}}, kEditorPid);
    EXPECT_EQ(selected().value(), text);
  }
  {
    PrimaryOwner mine(app, {{"STRING", {"STRING", 8, "na\xEFve"}}}, kEditorPid);
    EXPECT_EQ(selected().value(), "naïve");
  }
  {
    // A window of the same client group (its leader) counts as the editor's.
    PrimaryOwner grouped(app, {{"UTF8_STRING", testx11::utf8("grouped")}}, std::nullopt);
    app.setWindow(editor.window, "WM_CLIENT_LEADER", grouped.owner.window());
    EXPECT_EQ(selected().value(), "grouped");
    app.deleteProperty(editor.window, "WM_CLIENT_LEADER");
  }
  {
    // Another program selected text last: that is not the editor's selection.
    PrimaryOwner other(app, {{"UTF8_STRING", testx11::utf8("jumpd")}}, 5151);
    EXPECT_EQ(selected().value(), "");
    PrimaryOwner unnamed(app, {{"UTF8_STRING", testx11::utf8("jumpd")}}, std::nullopt);
    EXPECT_EQ(selected().value(), "");
    EXPECT_EQ(unnamed.owner.requests(), 0) << "an unrelated owner is not even asked";
  }
  {
    // Nothing that is text, or nothing at all, is no selection.
    PrimaryOwner mine(app, {{"image/png", {"image/png", 8, "png"}}}, kEditorPid);
    EXPECT_EQ(selected().value(), "");
  }
  {
    PrimaryOwner hung(app, {{"UTF8_STRING", testx11::utf8("x")}}, kEditorPid, true);
    options.selectionTimeout = 150ms;
    X11TextTargets impatient(clipboard, workspace, keys, options);
    EXPECT_EQ(impatient.windowTarget(*front).value()->selection().error(), kAXErrorCannotComplete);
  }
  {
    PrimaryOwner mine(app, {}, kEditorPid);
    xcb_set_selection_owner(app.get(), XCB_NONE, app.atom("PRIMARY"), XCB_CURRENT_TIME);
    app.sync();
    EXPECT_EQ(selected().value(), "");
  }

  // The window's text cannot be read.
  EXPECT_EQ(field->text().error(), kAXErrorNoValue);
}

TEST(X11TextTargets, TheOwnerIsKnownByItsProcessWhenItsWindowsSayNothing) {
  QUILL_REQUIRE_DISPLAY();
  testx11::Connection app;
  testx11::Connection appHelper;  // a second connection of the same process, as a toolkit's
  const xcb_window_t window = app.createWindow(0, true);
  appkit::FakePasteboard clipboard;
  appkit::FakeWorkspace workspace;
  FakeKeyEventPoster keys;
  X11TextTargets ax(clipboard, workspace, keys);
  testx11::SelectionOwner owner("PRIMARY", {{"UTF8_STRING", testx11::utf8("same process")}});
  EXPECT_EQ(ax.windowTarget({static_cast<int>(::getpid()), window}).value()->selection().value(),
            "same process");
  // The same window said to be another process's is not the owner's.
  EXPECT_EQ(ax.windowTarget({5151, window}).value()->selection().value(), "");
}

TEST(X11TextTargets, TerminalsAreKnownByTheirWindowClassOrTheirPseudoTerminal) {
  QUILL_REQUIRE_DISPLAY();
  testx11::Connection app;
  const xcb_window_t window = app.createWindow(0, true);
  appkit::FakePasteboard clipboard;
  appkit::FakeWorkspace workspace;
  FakeKeyEventPoster keys;
  X11TextTargets ax(clipboard, workspace, keys);
  // Not this test's process: it holds no pseudo-terminal, whatever started it.
  const auto target = ax.windowTarget({kEditorPid, window}).value();
  auto terminalFor = [&](const std::string& wmClass) {
    xcb_change_property(app.get(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(wmClass.size()),
                        wmClass.data());
    app.sync();
    return target->isTerminal();
  };
  EXPECT_TRUE(terminalFor(std::string("xterm\0XTerm\0", 12)));
  EXPECT_TRUE(terminalFor(std::string("gnome-terminal-server\0Gnome-terminal\0", 37)));
  EXPECT_FALSE(terminalFor(std::string("mousepad\0Mousepad\0", 18)));
  // "st" is a terminal; a class that only starts with it is not.
  EXPECT_FALSE(terminalFor(std::string("steam\0Steam\0", 12)));

  // Under any name, a process holding a pseudo-terminal's master side is a terminal.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  EXPECT_TRUE(ax.windowTarget({static_cast<int>(::getpid()), window}).value()->isTerminal());
  ::close(master);
  EXPECT_FALSE(ax.windowTarget({static_cast<int>(::getpid()), window}).value()->isTerminal());
}

TEST(X11TextTargets, WithoutDisplayNothingIsTrusted) {
  appkit::FakePasteboard clipboard;
  appkit::FakeWorkspace workspace;
  FakeKeyEventPoster keys;
  X11TextTargetsOptions options;
  options.displayName = ":4077";
  X11TextTargets ax(clipboard, workspace, keys, options);
  EXPECT_FALSE(ax.isProcessTrusted());
  EXPECT_EQ(ax.focusedTarget({kEditorPid, 0x600001}).error(), kAXErrorAPIDisabled);
}

void setTitle(testx11::Connection& app, xcb_window_t window, const std::string& title) {
  xcb_change_property(app.get(), XCB_PROP_MODE_REPLACE, window, app.atom("_NET_WM_NAME"),
                      app.atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(title.size()),
                      title.data());
  app.sync();
}

testx11::SelectionOwner::Offer timestamp(xcb_timestamp_t time) {
  return {"INTEGER", 32, std::string(reinterpret_cast<const char*>(&time), 4)};
}

// Types `keysym` through XTest into whichever window has the keyboard.
void typeKey(testx11::Connection& app, xcb_keysym_t keysym) {
  const auto key = app.keycodeOf(keysym);
  xcb_test_fake_input(app.get(), XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(app.get(), XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  app.sync();
}

TEST(X11TextTargets, APasteGoesIntoTheWindowAndTheClipboardReturnsOnceTheAnswerWasFetched) {
  QUILL_REQUIRE_DISPLAY();
  testx11::Connection app;
  Editor editor(app);
  testx11::Connection other;
  xcb_window_t panel = other.createWindow(0, true);
  // What the paste puts aside is read from another program: see above.
  appkit::X11PasteboardOptions patient;
  patient.timeout = 10s;
  patient.saveBudget = 60s;
  appkit::X11Pasteboard clipboard(patient);
  appkit::X11Workspace workspace;
  X11KeyEventPoster keys;
  X11TextTargetsOptions options;
  options.fetchTimeout = 20s;
  X11TextTargets ax(clipboard, workspace, keys, options);

  const auto field = ax.windowTarget(*workspace.frontmostApplication()).value();
  ASSERT_EQ(field->selection().value(), "");
  auto before = std::make_unique<testx11::SelectionOwner>(
      "CLIPBOARD", std::map<std::string, testx11::SelectionOwner::Offer>{
                       {"UTF8_STRING", testx11::utf8("copied earlier")},
                       {"image/png", {"image/png", 8, std::string("\x89PNG\0", 5)}}});
  other.focus(panel);  // the panel took the keyboard meanwhile

  // The editor fetches the clipboard once it has seen Ctrl+V, as an application does.
  std::optional<std::string> pasted;
  std::thread editorLoop([&] {
    const auto v = app.keycodeOf('v');
    auto events = testx11::keyEvents(app, editor.window, 4);
    if (events.size() == 4 && events[1].press && events[1].key == v &&
        events[1].state == XCB_MOD_MASK_CONTROL)
      if (auto got = app.readSelection("CLIPBOARD", "UTF8_STRING")) pasted = got->bytes;
  });
  EXPECT_EQ(field->replaceSelection("Answer ✓"), WriteOutcome::written);
  editorLoop.join();
  EXPECT_EQ(pasted, "Answer ✓");
  // The owner hears of its loss on a thread of its own.
  EXPECT_TRUE(eventually([&] { return before->lost(); }, 3s));
  before.reset();
  // Fetched: the clipboard holds again what it held, in every form.
  EXPECT_EQ(clipboard.string(), "copied earlier");
  auto image = app.readSelection("CLIPBOARD", "image/png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->bytes, std::string("\x89PNG\0", 5));
}

TEST(X11TextTargets, AnAnswerNotFetchedStaysOnTheClipboardAndIsUnconfirmed) {
  QUILL_REQUIRE_DISPLAY();
  testx11::Connection app;
  const appkit::RunningApplication editor{kEditorPid, app.createWindow(0, true)};
  appkit::FakePasteboard clipboard;
  appkit::FakeWorkspace workspace;
  FakeKeyEventPoster keys;
  X11TextTargetsOptions options;
  options.fetchTimeout = 200ms;
  X11TextTargets ax(clipboard, workspace, keys, options);
  const std::vector<appkit::PasteboardEntry> earlier{{"image/png", "image/png", 8, "png"}};
  const auto field = ax.windowTarget(editor).value();
  ASSERT_TRUE(field->selection().ok());

  // A busy or stopped application takes the keystroke and fetches nothing.
  clipboard.setEntries(earlier);
  EXPECT_EQ(field->paste("one"), WriteOutcome::unconfirmed);
  EXPECT_EQ(clipboard.string(), "one");
  EXPECT_EQ(keys.posted().size(), 2u);

  // One that fetches it gets the earlier contents back afterwards.
  clipboard.setEntries(earlier);
  keys.setOnPost([&](const KeyEvent& event) {
    if (!event.keyDown) clipboard.fetch(editor.windowId);
  });
  EXPECT_EQ(field->paste("two"), WriteOutcome::written);
  EXPECT_EQ(clipboard.entries(), earlier);

  // One that reads it a second time a while after the first (to check it, then to insert it)
  // gets the answer both times.
  clipboard.setEntries(earlier);
  std::thread secondRead;
  std::optional<std::string> readSecond;
  keys.setOnPost([&](const KeyEvent& event) {
    if (event.keyDown) return;
    clipboard.fetch(editor.windowId);
    secondRead = std::thread([&] {
      std::this_thread::sleep_for(150ms);
      clipboard.fetch(editor.windowId, false);
      readSecond = clipboard.string();
      clipboard.fetch(editor.windowId);
    });
  });
  EXPECT_EQ(field->paste("three"), WriteOutcome::written);
  secondRead.join();
  EXPECT_EQ(readSecond, "three");
  EXPECT_EQ(clipboard.entries(), earlier);

  // The user copies something while the application is slow: it stays.
  clipboard.setEntries(earlier);
  keys.setOnPost([&](const KeyEvent& event) {
    if (!event.keyDown) clipboard.setString("copied by the user");
  });
  EXPECT_EQ(field->paste("four"), WriteOutcome::unconfirmed);
  EXPECT_EQ(clipboard.string(), "copied by the user");
  keys.setOnPost({});

  // The window cannot be brought back, or the keystroke cannot be made: nothing is pasted and
  // the clipboard is put back at once.
  clipboard.setEntries(earlier);
  workspace.setActivationSucceeds(false);
  EXPECT_EQ(field->paste("five"), WriteOutcome::refused);
  EXPECT_EQ(clipboard.entries(), earlier);
  workspace.setActivationSucceeds(true);
  keys.setFails(true);
  EXPECT_EQ(field->paste("six"), WriteOutcome::refused);
  EXPECT_EQ(clipboard.entries(), earlier);
}

TEST(X11TextTargets, APasteGoesOnlyWhereTheWindowStillShowsWhatWasCaptured) {
  QUILL_REQUIRE_DISPLAY();
  testx11::Connection app;
  const appkit::RunningApplication editor{kEditorPid, app.createWindow(0, true)};
  setTitle(app, editor.windowId, "first.txt - Editor");
  appkit::FakePasteboard clipboard;
  appkit::FakeWorkspace workspace;
  FakeKeyEventPoster keys;
  keys.setOnPost([&](const KeyEvent& event) {
    if (!event.keyDown) clipboard.fetch(editor.windowId);
  });
  X11TextTargetsOptions options;
  options.selectionTimeout = 10s;
  X11TextTargets ax(clipboard, workspace, keys, options);
  auto selection = std::make_unique<PrimaryOwner>(
      app,
      std::map<std::string, testx11::SelectionOwner::Offer>{
          {"UTF8_STRING", testx11::utf8("jumpd")}, {"TIMESTAMP", timestamp(app.serverTime())}},
      kEditorPid);
  auto field = ax.windowTarget(editor).value();
  EXPECT_EQ(field->selection().value(), "jumpd");

  // The document was closed: the window shows another one.
  setTitle(app, editor.windowId, "second.txt - Editor");
  EXPECT_EQ(field->check(), WriteOutcome::windowChanged);
  EXPECT_EQ(field->paste("answer"), WriteOutcome::windowChanged);
  setTitle(app, editor.windowId, "first.txt - Editor");
  EXPECT_EQ(field->check(), WriteOutcome::written);

  // Another selection in the same window, or none at all any more.
  {
    PrimaryOwner again(
        app, {{"UTF8_STRING", testx11::utf8("fox")}, {"TIMESTAMP", timestamp(app.serverTime())}},
        kEditorPid);
    EXPECT_EQ(field->paste("answer"), WriteOutcome::windowChanged);
  }
  selection.reset();
  EXPECT_EQ(field->paste("answer"), WriteOutcome::windowChanged);
  EXPECT_TRUE(keys.posted().empty());
  EXPECT_TRUE(workspace.activated().empty());
  EXPECT_EQ(clipboard.string(), std::nullopt);

  // Captured again as it is now, it gets the paste; a window that is gone never does.
  field = ax.windowTarget(editor).value();
  ASSERT_TRUE(field->selection().ok());
  EXPECT_EQ(field->paste("answer"), WriteOutcome::written);
  EXPECT_EQ(keys.posted().size(), 2u);
  xcb_destroy_window(app.get(), editor.windowId);
  app.sync();
  EXPECT_EQ(field->paste("answer"), WriteOutcome::windowGone);
  EXPECT_EQ(keys.posted().size(), 2u);
}

// A capture that found no selection: one that shows at write time is not replaced.
TEST(X11TextTargets, ASelectionTheCaptureDidNotFindIsNotReplaced) {
  QUILL_REQUIRE_DISPLAY();
  testx11::Connection app;
  const appkit::RunningApplication editor{kEditorPid, app.createWindow(0, true)};
  appkit::FakePasteboard clipboard;
  appkit::FakeWorkspace workspace;
  FakeKeyEventPoster keys;
  X11TextTargets ax(clipboard, workspace, keys);
  // Selected when the hot key came, and missed by a capture that was too slow for it.
  PrimaryOwner shown(app, {{"UTF8_STRING", testx11::utf8("jumpd")}}, kEditorPid);
  const auto field = ax.windowTarget(editor).value();
  field->captured("");
  EXPECT_EQ(field->check(), WriteOutcome::selectionNotCaptured);
  EXPECT_EQ(field->paste("answer"), WriteOutcome::selectionNotCaptured);
  EXPECT_TRUE(keys.posted().empty());
}

// Between the capture and the paste the window took a key or a click (a Ctrl+W that closed the
// tab, a click that moved the caret): nothing is written. Keys that went to other windows are
// no use of it.
TEST(X11TextTargets, AWindowThatTookAKeyOrAClickSinceTheCaptureGetsNothing) {
  QUILL_REQUIRE_DISPLAY();
  testx11::Connection app;
  Editor editor(app);
  testx11::Connection other;
  const xcb_window_t panel = other.createWindow(XCB_EVENT_MASK_KEY_PRESS, true);
  appkit::FakePasteboard clipboard;
  appkit::FakeWorkspace workspace;
  FakeKeyEventPoster keys;
  keys.setOnPost([&](const KeyEvent& event) {
    if (!event.keyDown) clipboard.fetch(editor.window);
  });
  X11TextTargets ax(clipboard, workspace, keys);
  // As a window manager says where the keys go.
  auto activate = [&](xcb_window_t window) {
    app.setWindow(app.root(), "_NET_ACTIVE_WINDOW", window);
    app.focus(window);
  };
  auto capture = [&] {
    activate(editor.window);
    auto target = ax.windowTarget({kEditorPid, editor.window}).value();
    EXPECT_TRUE(target->selection().ok());
    return target;
  };

  // Typed into the panel only: written.
  auto field = capture();
  activate(panel);
  typeKey(app, 'x');
  EXPECT_EQ(field->check(), WriteOutcome::written);
  EXPECT_EQ(field->paste("answer"), WriteOutcome::written);

  // A key into the window since.
  field = capture();
  typeKey(app, 'w');
  activate(panel);
  EXPECT_EQ(field->check(), WriteOutcome::windowUsed);
  EXPECT_EQ(field->paste("answer"), WriteOutcome::windowUsed);

  // A click on the window since (in front of the panel, where the user sees it).
  field = capture();
  activate(panel);
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(app.get(), editor.window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  testx11::Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
      app.get(), xcb_translate_coordinates(app.get(), editor.window, app.root(), 5, 5), nullptr));
  ASSERT_TRUE(at);
  xcb_test_fake_input(app.get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, app.root(), at->dst_x,
                      at->dst_y, 0);
  xcb_test_fake_input(app.get(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(app.get(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  app.sync();
  EXPECT_EQ(field->paste("answer"), WriteOutcome::windowUsed);
  EXPECT_EQ(keys.posted().size(), 2u) << "only the first paste typed Ctrl+V";
}

TEST(X11TextTargets, ASelectionOlderThanTheWindowsLastKeyOrClickIsNotTaken) {
  QUILL_REQUIRE_DISPLAY();
  testx11::Connection app;
  Editor editor(app);
  appkit::FakePasteboard clipboard;
  appkit::X11Workspace workspace;
  FakeKeyEventPoster keys;
  X11TextTargetsOptions options;
  options.selectionTimeout = 10s;
  X11TextTargets ax(clipboard, workspace, keys, options);
  const auto field = ax.windowTarget(*workspace.frontmostApplication()).value();
  // A key typed into the editor; the time the server gave its press. Server times count
  // milliseconds: each key comes at a later one.
  auto type = [&](xcb_keysym_t keysym) {
    std::this_thread::sleep_for(3ms);
    const auto key = app.keycodeOf(keysym);
    xcb_test_fake_input(app.get(), XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(app.get(), XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    app.sync();
    auto event = app.waitForEvent([&](const xcb_generic_event_t& e) {
      return (e.response_type & 0x7f) == XCB_KEY_PRESS &&
             reinterpret_cast<const xcb_key_press_event_t&>(e).detail == key;
    });
    EXPECT_TRUE(event);
    const auto time = event ? reinterpret_cast<xcb_key_press_event_t*>(event.get())->time : 0;
    // As toolkits do: each press stamps the window's latest user time.
    app.setCardinal(editor.window, "_NET_WM_USER_TIME", time);
    return time;
  };
  auto selectWord = [&](xcb_timestamp_t time) {
    return std::make_unique<PrimaryOwner>(
        app,
        std::map<std::string, testx11::SelectionOwner::Offer>{
            {"UTF8_STRING", testx11::utf8("word")}, {"TIMESTAMP", timestamp(time)}},
        kEditorPid);
  };
  // The hot key: Ctrl+Alt+F12 pressed last. Some toolkits stamp its time on the window too,
  // though it never reaches it.
  auto selected = [&](bool stampsHotKey = false) {
    type(0xffe3);
    type(0xffe9);
    const auto key = app.keycodeOf(0xffc9);
    if (stampsHotKey) {
      type(0xffc9);
    } else {
      xcb_test_fake_input(app.get(), XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
      xcb_test_fake_input(app.get(), XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
      app.sync();
    }
    return field->selection().value();
  };

  // Selected with Shift+Right: by the last input the window took.
  const auto shift = app.keycodeOf(0xffe1);
  xcb_test_fake_input(app.get(), XCB_KEY_PRESS, shift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  auto word = selectWord(type(0xff53));
  EXPECT_EQ(selected(), "word");
  EXPECT_EQ(selected(true), "word");
  // Further Shift+Right and Shift+End extend it: the application keeps owning it, with the
  // time it first took it.
  type(0xff53);
  type(0xff57);
  EXPECT_EQ(selected(true), "word");
  xcb_test_fake_input(app.get(), XCB_KEY_RELEASE, shift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  // A caret key without Shift moves away from it.
  type(0xff53);
  EXPECT_EQ(selected(true), "");
  word = selectWord(type(0xff53));
  EXPECT_EQ(selected(), "word");
  // Ctrl+A in another field of the window, which sets no PRIMARY: the word is not its selection.
  type(0xffe3);
  type('a');
  EXPECT_EQ(selected(), "");
  EXPECT_EQ(selected(true), "");
  // Selected anew: taken again. A window that keeps no user time is not judged.
  word = selectWord(type(0xff53));
  EXPECT_EQ(selected(), "word");
  type('a');
  app.deleteProperty(editor.window, "_NET_WM_USER_TIME");
  EXPECT_EQ(field->selection().value(), "word");
}

// An xterm under another class name is known by its pseudo-terminal.
TEST(X11TextTargets, ARealTerminalUnderAnotherNameGetsNoPaste) {
  QUILL_REQUIRE_DISPLAY();
  char folder[] = "/tmp/quill-xterm-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string id = std::string(folder) + "/window", typed = std::string(folder) + "/typed";
  // The shell line of the terminal writes what it gets to a file.
  testsupport::StartedProgram xterm(
      {"xterm", "-name", "scratch", "-class", "Scratch", "-e", "sh", "-c",
       "echo $WINDOWID > " + id + ".new && mv " + id + ".new " + id + " && exec cat > " + typed});
  ASSERT_TRUE(xterm.started());
  std::string windowText;
  ASSERT_TRUE(eventually(
      [&] {
        windowText = testsupport::readFile(id);
        return !windowText.empty();
      },
      20s))
      << "xterm did not start";
  testx11::Connection app;
  const auto terminal = static_cast<xcb_window_t>(std::stoul(windowText));
  // The hot key finds its top-level window in front, the one that carries its class.
  xcb_window_t topLevel = terminal;
  for (int depth = 0; depth < 16; ++depth) {
    testx11::Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(app.get(), xcb_query_tree(app.get(), topLevel), nullptr));
    ASSERT_TRUE(tree);
    if (tree->parent == tree->root) break;
    topLevel = tree->parent;
  }
  const appkit::RunningApplication front{xterm.pid(), topLevel};
  appkit::FakePasteboard clipboard;
  appkit::FakeWorkspace workspace;
  workspace.setFrontmostApplication(front);
  X11KeyEventPoster keys;
  X11TextTargets ax(clipboard, workspace, keys);

  const auto field = ax.windowTarget(front);
  ASSERT_TRUE(field.ok());
  EXPECT_TRUE(field.value()->isTerminal());
  EXPECT_EQ(field.value()->paste("answer"), WriteOutcome::terminal);
  EXPECT_TRUE(workspace.activated().empty());
  EXPECT_EQ(clipboard.string(), std::nullopt);

  // What the user types next reaches the file as typed: no Ctrl+V made it take a key literally.
  app.focus(terminal);
  // (After a Ctrl+V the first Return would arrive as a literal \r.)
  for (xcb_keysym_t keysym :
       {xcb_keysym_t(0xff0d), xcb_keysym_t('o'), xcb_keysym_t('k'), xcb_keysym_t(0xff0d)}) {
    const auto key = app.keycodeOf(keysym);
    xcb_test_fake_input(app.get(), XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(app.get(), XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }
  app.sync();
  std::string got;
  EXPECT_TRUE(eventually(
      [&] {
        got = testsupport::readFile(typed);
        return got.find("ok") != std::string::npos;
      },
      10s));
  EXPECT_EQ(got, "\nok\n");
  xterm.stop();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace accessibility
