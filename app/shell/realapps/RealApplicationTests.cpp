// Write-back as a user meets it in other people's applications: a selection made there, the
// hot key, a command, Ctrl+Return, and the document read back from the application itself.
// Each test starts its application once and runs its cases in it.
#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include <signal.h>

#include "RealApplications.h"
#include "testsupport/StartedPrograms.h"

namespace realapps {
namespace {

using testsupport::readFile;

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// ---- gedit and Mousepad: a document saved with Ctrl+S and read from its file ----

class Editor : public RealApplicationTest {
 protected:
  // `program` with the files to open; the window shows `shown`.
  xcb_window_t start(std::vector<std::string> program,
                     const std::vector<std::filesystem::path>& files,
                     const std::filesystem::path& shown) {
    for (const auto& file : files) program.push_back(file.string());
    editor_ = startApplication(program, shown.filename().string());
    return editor_;
  }

  // Both editors mark a document changed since it was saved with a star before its title.
  bool changed() { return windowTitle(desktop.x(), editor_).rfind('*', 0) == 0; }

  // Saves the document in front: its file says one of `expected` once the editor is done
  // saving (it takes no keys meanwhile).
  bool savedAs(const std::filesystem::path& file, const std::vector<std::string>& expected) {
    keys.stroke('s', {Keyboard::kControlL});
    if (pumpUntil(
            [&] {
              return !changed() &&
                     std::find(expected.begin(), expected.end(), readFile(file)) != expected.end();
            },
            kWait))
      return true;
    desktoptest::Desktop::screenshot("realapps-editor-not-saved");
    return false;
  }

  void bringBackTheEditor() {
    desktoptest::activate(desktop.x(), editor_);
    ASSERT_TRUE(pumpUntil([&] { return desktoptest::activeWindow(desktop.x()) == editor_; }));
  }

  // The pinned panel of a case before goes.
  void closeThePanel() {
    model().isOnTopBinding = false;
    if (panel().isOpen()) panel().toggle(model());
    ASSERT_TRUE(pumpUntil([&] { return !panel().isOpen(); }));
    bringBackTheEditor();
  }

  // "jumpd" selected in `second()`, shown: the answer stands in its place, and the next key
  // typed makes it one of `afterTyping`.
  void replaceTheSelection(const std::vector<std::string>& afterTyping) {
    ASSERT_TRUE(selects(10, 5, "jumpd"));
    ASSERT_NO_FATAL_FAILURE(ask(editor_, "jumpd"));
    desktoptest::Desktop::screenshot("realapps-editor-answer");
    ASSERT_TRUE(accept(editor_)) << "the panel did not give the keyboard back to the editor";
    // A paste lands when the editor has fetched the text: the next key waits for it.
    ASSERT_TRUE(pumpUntil([&] { return changed(); }, kWait)) << "nothing was written";
    keys.type("7");
    keys.stroke('s', {Keyboard::kControlL});
    EXPECT_TRUE(pumpUntil(
        [&] {
          return !changed() &&
                 std::any_of(afterTyping.begin(), afterTyping.end(), [&](const std::string& line) {
                   return readFile(second()) == line + "\nsecond line here\n";
                 });
        },
        kWait))
        << readFile(second()) << "\nthe panel says: " << model().writeBackStatus.get();
  }

  // The panel holds an answer for a selection, pinned; the user goes back to the editor and
  // does `meanwhile` there, then clicks the panel and presses Ctrl+Return: nothing is written,
  // and the panel says why (one of `why`).
  void refusedAfter(const std::string& selection, const std::function<void()>& meanwhile,
                    const std::vector<std::string>& why) {
    ASSERT_NO_FATAL_FAILURE(ask(editor_, selection));
    keys.stroke('t', {Keyboard::kControlL});
    ASSERT_TRUE(pumpUntil([&] { return model().isOnTopBinding.get(); }))
        << "the panel is not pinned";
    ASSERT_NO_FATAL_FAILURE(bringBackTheEditor());
    ASSERT_NO_FATAL_FAILURE(meanwhile());
    clickAt(panelWindow().windowId(), 40, 24);
    ASSERT_TRUE(panelHasKeyboard(editor_)) << "the click did not give the panel the keyboard";
    acceptRefused(why);
  }

  // The caret is moved by a click into the document after the capture: nothing is written.
  void clickElsewhereBeforeWriting(const std::vector<std::string>& why) {
    ASSERT_TRUE(selects(4, 5, "quick"));
    ASSERT_NO_FATAL_FAILURE(refusedAfter(
        "quick",
        [&] {
          clickBesideThePanel(editor_);
          // The click took the selection away, and the editor is done with the focus it brings.
          ASSERT_TRUE(pumpUntil([&] {
            const auto primary = desktop.x().readSelection("PRIMARY", "UTF8_STRING");
            return !primary || primary->bytes != "quick";
          })) << "the click selected nothing else";
          desktoptest::pumpFor(300ms);
        },
        why));
    desktoptest::Desktop::screenshot("realapps-editor-clicked-elsewhere");
    EXPECT_FALSE(changed()) << "the document was written to";
    ASSERT_NO_FATAL_FAILURE(closeThePanel());
    EXPECT_TRUE(savedAs(second(), {"The quick jumped ✓7 fox\nsecond line here\n",
                                   "The quick 7jumped ✓ fox\nsecond line here\n"}))
        << readFile(second());
  }

  std::filesystem::path first() const { return folder() / "first.txt"; }
  std::filesystem::path second() const { return folder() / "second.txt"; }
  void writeDocuments() {
    writeFile(first(), kFirstDocument);
    writeFile(second(), "The quick jumpd fox\nsecond line here\n");
  }

  static constexpr const char* kFirstDocument = "Notes kept in the first document\n";
  xcb_window_t editor_ = XCB_NONE;
};

class Gedit : public Editor {
 protected:
  // Two documents, the second in front.
  xcb_window_t start() {
    writeDocuments();
    return Editor::start({"gedit", "--standalone"}, {second(), first()}, second());
  }

  // The document the selection was in is closed while the pinned panel holds the answer: the
  // other document in that window gets nothing, and the panel says why (one of `why`).
  void closeTheDocumentBeforeWriting(const std::vector<std::string>& why) {
    ASSERT_TRUE(selects(4, 5, "quick"));
    ASSERT_NO_FATAL_FAILURE(refusedAfter(
        "quick",
        [&] {
          keys.stroke('w', {Keyboard::kControlL});
          ASSERT_TRUE(pumpUntil([&] {
            return windowTitle(desktop.x(), editor_).find("first.txt") != std::string::npos;
          })) << windowTitle(desktop.x(), editor_);
        },
        why));
    desktoptest::Desktop::screenshot("realapps-gedit-window-changed");
    ASSERT_NO_FATAL_FAILURE(bringBackTheEditor());
    keys.stroke(kHome, {Keyboard::kControlL});
    keys.type("7");
    EXPECT_TRUE(savedAs(first(), {std::string("7") + kFirstDocument})) << readFile(first());
  }

  // gedit is stopped as the answer is pasted: it cannot fetch it, so the answer stays on the
  // clipboard, nothing is put back, and the panel says so; gedit, let go, pastes it.
  void stopWhilePasting() {
    ASSERT_NO_FATAL_FAILURE(closeThePanel());
    ASSERT_TRUE(selects(7, 4, "kept"));
    ASSERT_NO_FATAL_FAILURE(ask(editor_, "kept"));
    const int pid = windowProcess(desktop.x(), editor_);
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGSTOP);
    acceptRefused({"Unconfirmed: answer on clipboard"});
    const auto clipboard = desktop.x().readSelection("CLIPBOARD", "UTF8_STRING");
    EXPECT_TRUE(clipboard && clipboard->bytes == answer()) << "the answer left the clipboard";
    ::kill(pid, SIGCONT);
    EXPECT_TRUE(pumpUntil([&] { return changed(); }, kWait)) << "gedit pasted nothing";
    ASSERT_NO_FATAL_FAILURE(bringBackTheEditor());
    EXPECT_TRUE(savedAs(first(), {std::string("7Notes ") + answer() + " in the first document\n"}))
        << readFile(first());
  }

  // The user types "xq" 20 to 120 ms after Ctrl+Return, `tries` times, each on a line of its
  // own with "seven" selected: the keys are never lost, and the panel tells what happened to
  // the line. QUILL_REALAPP_RACE_TRIES sets the number of tries.
  void typeRightAfterAccepting(int tries) {
    if (const char* given = std::getenv("QUILL_REALAPP_RACE_TRIES")) tries = std::atoi(given);
    ASSERT_NO_FATAL_FAILURE(closeThePanel());
    const int pid = windowProcess(desktop.x(), editor_);
    std::vector<std::string> lines;
    for (int i = 0; i < tries; ++i) lines.push_back("try " + std::to_string(i) + " seven");
    // The document is replaced by the lines, which the user types.
    keys.stroke('a', {Keyboard::kControlL});
    for (const auto& line : lines) {
      keys.type(line);
      keys.stroke(Keyboard::kReturn);
    }
    auto document = [&] {
      std::string out;
      for (const auto& line : lines) out += line + "\n";
      return out;
    };
    auto shown = [&] {
      for (const auto& text : textsOnTheBus(pid))
        if (text.focused) return text.text;
      return std::string("(no focused text)");
    };
    ASSERT_TRUE(pumpUntil([&] { return shown() == document(); }, kWait)) << shown();
    std::mt19937 random(std::random_device{}());
    std::map<std::string, int> outcomes;
    for (int i = 0; i < tries; ++i) {
      setAnswer("jumped " + std::to_string(i));
      ASSERT_TRUE(pumpUntil([&] { return keyboardFree(); }));
      keys.stroke(kHome, {Keyboard::kControlL});
      for (int down = 0; down < i; ++down) keys.stroke(kDown);
      const int word = static_cast<int>(lines[i].find("seven"));
      ASSERT_TRUE(selectsBy(
          [&] {
            keys.stroke(kHome);
            for (int k = 0; k < word; ++k) keys.stroke(kRight);
            for (int k = 0; k < 5; ++k) keys.stroke(kRight, {kShiftL});
          },
          "seven"));
      ASSERT_NO_FATAL_FAILURE(ask(editor_, "seven"));
      const auto delay = std::uniform_int_distribution<int>(20, 120)(random);
      keys.stroke(Keyboard::kReturn, {Keyboard::kControlL});
      desktoptest::pumpFor(std::chrono::milliseconds(delay));
      keys.type("xq");
      waitForTheWrite();
      // A refusal reaches the panel through the main queue, and brings it back: the bus shows
      // the texts of the window in front.
      desktoptest::pumpFor(200ms);
      const std::string status = model().writeBackStatus.get();
      ASSERT_NO_FATAL_FAILURE(closeThePanel());
      // The keys reach the document, wherever the write left the caret.
      std::string now;
      auto lineOfTheTry = [&] {
        std::stringstream in(now);
        std::string line;
        for (int l = 0; l <= i && std::getline(in, line);) ++l;
        return line;
      };
      const bool typed = pumpUntil(
          [&] {
            now = shown();
            const auto line = lineOfTheTry();
            return line.find('x') != std::string::npos && line.find('q') != std::string::npos;
          },
          kWait);
      EXPECT_TRUE(typed) << "try " << i << " after " << delay
                         << " ms: the typed keys are lost: " << now << "\nthe panel says: \""
                         << status << "\", its command: \"" << model().command.get() << "\"";
      if (!typed) return;
      // Every other line as it was; on this one the keys typed, and the answer in place of the
      // word exactly when the panel says it was written.
      std::vector<std::string> after;
      std::stringstream in(now);
      for (std::string line; std::getline(in, line);) after.push_back(line);
      ASSERT_EQ(after.size(), lines.size()) << now;
      for (std::size_t l = 0; l < lines.size(); ++l) {
        if (static_cast<int>(l) == i) continue;
        EXPECT_EQ(after[l], lines[l]) << "try " << i;
      }
      std::string line = after[i];
      EXPECT_EQ(std::count(line.begin(), line.end(), 'x'), 1) << line;
      EXPECT_EQ(std::count(line.begin(), line.end(), 'q'), 1) << line;
      std::erase_if(line, [](char c) { return c == 'x' || c == 'q'; });
      const std::string prefix = lines[i].substr(0, word);
      if (status.empty()) {
        EXPECT_EQ(line, prefix + answer())
            << "try " << i << " after " << delay << " ms: " << after[i]
            << " though the panel says written";
      } else {
        EXPECT_TRUE(line == prefix || line == lines[i])
            << "try " << i << " after " << delay << " ms: " << after[i]
            << " though the panel says \"" << status << "\"";
      }
      ++outcomes[(status.empty() ? "written" : status) + " -> " + after[i]];
      lines[i] = after[i];
    }
    for (const auto& [outcome, count] : outcomes)
      std::printf("typing after Ctrl+Return: %d x %s\n", count, outcome.c_str());
  }
};

TEST_F(Gedit, WithoutTheBusThePasteReplacesTheSelectionAndAnotherDocumentGetsNothing) {
  ASSERT_NO_FATAL_FAILURE(startProgram(Bus::off));
  ASSERT_NE(start(), XCB_NONE);
  // A paste leaves the caret behind the answer.
  ASSERT_NO_FATAL_FAILURE(replaceTheSelection({"The quick jumped ✓7 fox"}));
  // Its title tells of the other document.
  closeTheDocumentBeforeWriting({"Window changed", "Window used since"});
  stopWhilePasting();
}

TEST_F(Gedit, WithTheBusTheAnswerReplacesTheSelectionAndTheUsersTypingIsKept) {
  ASSERT_NO_FATAL_FAILURE(startProgram(Bus::on));
  ASSERT_NE(start(), XCB_NONE);
  // Written over the bus, with the caret put before the answer; or, where gedit answered the
  // capture too slowly on a loaded machine and its primary selection was read instead, pasted
  // with the caret behind it.
  ASSERT_NO_FATAL_FAILURE(
      replaceTheSelection({"The quick 7jumped ✓ fox", "The quick jumped ✓7 fox"}));
  ASSERT_NO_FATAL_FAILURE(closeTheDocumentBeforeWriting({"Window changed", "Window used since"}));
  typeRightAfterAccepting(4);
}

class Mousepad : public Editor {
 protected:
  xcb_window_t start() {
    writeDocuments();
    return Editor::start({"mousepad"}, {second()}, second());
  }
};

TEST_F(Mousepad, WithoutTheBusThePasteReplacesTheSelectionAndAMovedCaretGetsNothing) {
  ASSERT_NO_FATAL_FAILURE(startProgram(Bus::off));
  ASSERT_NE(start(), XCB_NONE);
  ASSERT_NO_FATAL_FAILURE(replaceTheSelection({"The quick jumped ✓7 fox"}));
  clickElsewhereBeforeWriting({"Window used since", "Window changed"});
}

TEST_F(Mousepad, WithTheBusTheAnswerReplacesTheSelectionAndAMovedCaretGetsNothing) {
  ASSERT_NO_FATAL_FAILURE(startProgram(Bus::on));
  ASSERT_NE(start(), XCB_NONE);
  ASSERT_NO_FATAL_FAILURE(
      replaceTheSelection({"The quick 7jumped ✓ fox", "The quick jumped ✓7 fox"}));
  clickElsewhereBeforeWriting({"Window used since", "Window changed", "Selection changed"});
}

// ---- Browsers: a page on the loopback server reports its fields after every change ----

constexpr const char* kFieldsPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Fields page</title></head><body>
<textarea id="area" rows="4" cols="40" autofocus>The quick jumpd fox
second line</textarea><br>
<input id="line" size="40" value="a line of text"
  style="position: fixed; left: 0; bottom: 0; width: 100%; height: 40%; font-size: 20px">
<script>
  const area = document.getElementById("area"), line = document.getElementById("line");
  let sequence = 0;
  function report() {
    fetch("/report", {method: "POST", body: JSON.stringify({
      tab: location.search, sequence: ++sequence, area: area.value,
      areaStart: area.selectionStart, areaEnd: area.selectionEnd, line: line.value,
      lineStart: line.selectionStart, lineEnd: line.selectionEnd,
      focus: document.activeElement.id, shown: document.visibilityState == "visible"})});
  }
  for (const field of [area, line])
    for (const event of ["input", "keyup", "select", "focus"]) field.addEventListener(event, report);
  document.addEventListener("selectionchange", report);
  document.addEventListener("visibilitychange", report);
  area.focus();
  report();
</script></body></html>
)";

struct Fields {
  std::string area, line, focus;
  int areaStart = -1, areaEnd = -1, lineStart = -1, lineEnd = -1;
  bool shown = false;
};

enum class Browser { chromium, firefox };

class Browsers : public RealApplicationTest {
 protected:
  xcb_window_t start(Browser browser) {
    server.reply("/fields", {200, kFieldsPage, "text/html; charset=utf-8", {}});
    server.reply("/report", {200, "{}", "application/json", {}});
    // Whatever it would fetch besides the page goes to a port where nothing listens.
    const std::string nowhere = std::to_string(testsupport::LoopbackServer::refusedPort());
    const auto profile = folder() / "browser-profile";
    std::filesystem::create_directories(profile);
    std::vector<std::string> argv;
    if (browser == Browser::chromium) {
      argv = {"chromium",
              "--no-sandbox",
              "--disable-gpu",
              "--no-first-run",
              "--no-default-browser-check",
              "--disable-background-networking",
              "--disable-component-update",
              "--disable-sync",
              "--disable-default-apps",
              "--disable-extensions",
              "--password-store=basic",
              "--proxy-server=127.0.0.1:" + nowhere,
              "--user-data-dir=" + profile.string()};
      if (mode() == Bus::on) argv.push_back("--force-renderer-accessibility");
    } else {
      std::ofstream(profile / "user.js")
          << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
             "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
             "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
             "user_pref(\"app.update.enabled\", false);\n"
             "user_pref(\"network.proxy.type\", 1);\n"
             "user_pref(\"network.proxy.http\", \"127.0.0.1\");\n"
             "user_pref(\"network.proxy.http_port\", "
          << nowhere
          << ");\n"
             "user_pref(\"network.proxy.ssl\", \"127.0.0.1\");\n"
             "user_pref(\"network.proxy.ssl_port\", "
          << nowhere
          << ");\n"
             "user_pref(\"network.proxy.allow_hijacking_localhost\", false);\n";
      argv = {"firefox-esr", "--no-remote", "--new-instance", "--profile", profile.string()};
    }
    // Two tabs of the same page, whose title is all the window shows of them.
    for (const char* tab : {kTabs[0], kTabs[1]}) argv.push_back(server.url("/fields") + tab);
    const xcb_window_t window = startApplication(argv, "Fields page");
    // The page has loaded in the tab in front and its text area has the keyboard.
    EXPECT_TRUE(pumpUntil(
        [&] {
          for (const char* tab : {kTabs[0], kTabs[1]}) {
            const auto shown = fields(tab);
            if (shown.shown && shown.focus == "area") {
              front_ = tab;
              return true;
            }
          }
          return false;
        },
        kStartWait));
    return window;
  }

  // The line fills the page's lower part: a click near the window's bottom lands in it.
  void clickIntoTheLine(xcb_window_t browser) {
    testx11::Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(
        desktop.x().get(), xcb_get_geometry(desktop.x().get(), browser), nullptr));
    ASSERT_TRUE(size);
    clickAt(browser, size->width / 2, size->height - 40);
    ASSERT_TRUE(pumpUntil([&] { return fields().focus == "line"; })) << fields().focus;
  }

  // What the page in the tab in front at the start reported last.
  Fields fields() { return fields(front_); }
  // What the page in `tab` reported last.
  Fields fields(const std::string& tab) {
    Fields out;
    int latest = 0;
    for (const auto& request : server.requests("/report")) {
      const auto json = nlohmann::json::parse(request.body, nullptr, false);
      if (!json.is_object() || json.value("tab", "") != tab || json.value("sequence", 0) <= latest)
        continue;
      latest = json.value("sequence", 0);
      out = {json.value("area", ""),      json.value("line", ""),    json.value("focus", ""),
             json.value("areaStart", -1), json.value("areaEnd", -1), json.value("lineStart", -1),
             json.value("lineEnd", -1),   json.value("shown", false)};
    }
    return out;
  }

  // The pinned panel holds an answer for a word of the tab in front when Ctrl+W closes that
  // tab: the other tab, of the same title, comes to the front and gets nothing, and the panel
  // stays and says why.
  void closeTheTabBeforeWriting(xcb_window_t browser, const std::string& word, int skip) {
    const std::string other = front_ == kTabs[0] ? kTabs[1] : kTabs[0];
    ASSERT_TRUE(selects(skip, static_cast<int>(word.size()), word));
    ASSERT_NO_FATAL_FAILURE(ask(browser, word));
    keys.stroke('t', {Keyboard::kControlL});
    ASSERT_TRUE(pumpUntil([&] { return model().isOnTopBinding.get(); }))
        << "the panel is not pinned";
    desktoptest::activate(desktop.x(), browser);
    ASSERT_TRUE(pumpUntil([&] { return desktoptest::activeWindow(desktop.x()) == browser; }));
    keys.stroke('w', {Keyboard::kControlL});
    // A tab not shown yet may load only now.
    ASSERT_TRUE(pumpUntil([&] { return fields(other).shown; }, kWait))
        << "the other tab did not come to the front";
    EXPECT_NE(windowTitle(desktop.x(), browser).find("Fields page"), std::string::npos);
    clickAt(panelWindow().windowId(), 40, 24);
    ASSERT_TRUE(panelHasKeyboard(browser)) << "the click did not give the panel the keyboard";
    const auto clipboardBefore = desktop.x().readSelection("CLIPBOARD", "UTF8_STRING");
    acceptRefused({"Window used since"});
    desktoptest::Desktop::screenshot("realapps-browser-tab-closed");
    // Whatever the browser had to tell of the tab has arrived by now.
    desktoptest::pumpFor(500ms);
    const auto left = fields(other);
    EXPECT_EQ(left.area, "The quick jumpd fox\nsecond line");
    EXPECT_EQ(left.line, "a line of text");
    const auto clipboard = desktop.x().readSelection("CLIPBOARD", "UTF8_STRING");
    EXPECT_EQ(clipboard ? clipboard->bytes : "(none)",
              clipboardBefore ? clipboardBefore->bytes : "(none)")
        << "the clipboard changed";
  }

  // A word of the text area replaced, then Ctrl+A in the line below while the text area keeps
  // a selection: only the line may be captured and written. `lineCaptured`: what the browser
  // lets be seen of the line's selection; `ctrlAMakesPrimary`: whether Ctrl+A makes the line's
  // text the primary selection.
  void writeBackIntoTheFields(xcb_window_t browser, const std::string& textAreaAfterTyping,
                              const std::string& lineCaptured, const std::string& lineAfterTyping,
                              bool ctrlAMakesPrimary) {
    ASSERT_TRUE(selects(10, 5, "jumpd"));
    ASSERT_TRUE(busShowsSelected(browser, 10, 15));
    ASSERT_NO_FATAL_FAILURE(ask(browser, "jumpd"));
    ASSERT_TRUE(accept(browser)) << "the panel did not give the keyboard back to the browser";
    // A paste lands once the browser has fetched the text: the next key waits for it.
    ASSERT_TRUE(
        pumpUntil([&] { return fields().area == "The quick jumped ✓ fox\nsecond line"; }, kWait))
        << fields().area << "\nthe panel says: " << model().writeBackStatus.get();
    keys.type("7");
    EXPECT_TRUE(pumpUntil([&] { return fields().area == textAreaAfterTyping; }, kWait))
        << fields().area;
    EXPECT_EQ(fields().line, "a line of text");

    // "quick" stays selected in the text area while Ctrl+A selects the line below, which a
    // click put the caret in. (Reached by Tab, Chromium selects the line as it takes the focus
    // and keeps that time for Ctrl+A's selection: then Ctrl+A cannot be told from Firefox's,
    // which leaves the primary selection to the older one, and the capture is refused.)
    ASSERT_TRUE(selects(4, 5, "quick"));
    ASSERT_NO_FATAL_FAILURE(clickIntoTheLine(browser));
    keys.stroke('a', {Keyboard::kControlL});
    ASSERT_TRUE(pumpUntil([&] { return fields().focus == "line" && fields().lineEnd == 14; }));
    ASSERT_TRUE(busShowsSelected(browser, 0, 14));
    // The browser claims the primary selection when its renderer tells it, which on a loaded
    // machine comes well after the page saw the selection; the hot key before that finds the
    // text area's older one and is refused.
    if (ctrlAMakesPrimary) {
      ASSERT_TRUE(showsSelected("a line of text"));
    }
    ASSERT_NO_FATAL_FAILURE(ask(browser, lineCaptured));
    EXPECT_EQ(server.requests(testsupport::kChatPath).back().body.find("quick"), std::string::npos)
        << "the text area's selection was sent";
    desktoptest::Desktop::screenshot("realapps-browser-line-answer");
    ASSERT_TRUE(accept(browser));
    ASSERT_TRUE(pumpUntil([&] { return fields().line == answer(); }, kWait)) << fields().line;
    keys.type("7");
    EXPECT_TRUE(pumpUntil([&] { return fields().line == lineAfterTyping; }, kWait))
        << fields().line;
    EXPECT_EQ(fields().area, textAreaAfterTyping) << "the text area was written to";
  }

 private:
  static constexpr const char* kTabs[] = {"?tab=1", "?tab=2"};
  std::string front_;
};

TEST_F(Browsers, ChromiumWithoutTheBusTheSelectedFieldGetsThePaste) {
  ASSERT_NO_FATAL_FAILURE(startProgram(Bus::off));
  const xcb_window_t chromium = start(Browser::chromium);
  ASSERT_NE(chromium, XCB_NONE);
  ASSERT_NO_FATAL_FAILURE(writeBackIntoTheFields(chromium, "The quick jumped ✓7 fox\nsecond line",
                                                 "a line of text", "jumped ✓7", true));
  closeTheTabBeforeWriting(chromium, "jumped", 0);
}

// Chromium offers no editing over the bus: the answer is pasted.
TEST_F(Browsers, ChromiumWithTheBusTheSelectedFieldGetsThePaste) {
  ASSERT_NO_FATAL_FAILURE(startProgram(Bus::on));
  const xcb_window_t chromium = start(Browser::chromium);
  ASSERT_NE(chromium, XCB_NONE);
  ASSERT_NO_FATAL_FAILURE(writeBackIntoTheFields(chromium, "The quick jumped ✓7 fox\nsecond line",
                                                 "a line of text", "jumped ✓7", true));
  closeTheTabBeforeWriting(chromium, "jumped", 0);
}

// Firefox leaves the primary selection to the text area when Ctrl+A selects the line: the
// text area's word is older than the keys typed since, and is not taken.
TEST_F(Browsers, FirefoxWithoutTheBusAnOlderSelectionOfAnotherFieldIsNotTaken) {
  ASSERT_NO_FATAL_FAILURE(startProgram(Bus::off));
  const xcb_window_t firefox = start(Browser::firefox);
  ASSERT_NE(firefox, XCB_NONE);
  ASSERT_NO_FATAL_FAILURE(writeBackIntoTheFields(firefox, "The quick jumped ✓7 fox\nsecond line",
                                                 "", "jumped ✓7", false));
  closeTheTabBeforeWriting(firefox, "jumped", 0);
}

// Firefox answers that it took the bus's write and keeps its text: the answer is pasted.
TEST_F(Browsers, FirefoxWithTheBusTheSelectedFieldGetsThePaste) {
  ASSERT_NO_FATAL_FAILURE(startProgram(Bus::on));
  const xcb_window_t firefox = start(Browser::firefox);
  ASSERT_NE(firefox, XCB_NONE);
  ASSERT_NO_FATAL_FAILURE(writeBackIntoTheFields(firefox, "The quick jumped ✓7 fox\nsecond line",
                                                 "a line of text", "jumped ✓7", false));
  closeTheTabBeforeWriting(firefox, "jumped", 0);
}

// ---- LibreOffice Writer: each paragraph is a text of its own on the bus ----

class Writer : public RealApplicationTest {
 protected:
  // The document's paragraphs as the bus shows them.
  std::vector<std::string> paragraphs(int pid) {
    std::vector<std::string> out;
    for (const auto& text : textsOnTheBus(pid))
      if (text.role == "paragraph") out.push_back(text.text);
    return out;
  }
};

TEST_F(Writer, WithTheBusAWordASelectionOverTwoParagraphsAndAClickedWordAreReplacedWhole) {
  ASSERT_NO_FATAL_FAILURE(startProgram(Bus::on));
  const auto letter = folder() / "letter.txt";
  writeFile(letter,
            "First paragraph of the letter\nSecond paragraph follows here\nThird one stays\n");
  std::vector<std::string> argv{
      "soffice",      "-env:UserInstallation=file://" + (folder() / "office").string(),
      "--writer",     "--norestore",
      "--nologo",     "--nolockcheck",
      letter.string()};
  // Its GTK face is the one on the accessibility bus.
  const xcb_window_t writer = startApplication(argv, "letter.txt", {"SAL_USE_VCLPLUGIN=gtk3"});
  ASSERT_NE(writer, XCB_NONE);
  const int pid = windowProcess(desktop.x(), writer);
  ASSERT_TRUE(pumpUntil([&] { return paragraphs(pid).size() >= 3; }, kStartWait))
      << "the document is not on the bus";

  // A word within one paragraph: written over the bus, the caret before it, nothing selected.
  ASSERT_TRUE(selects(23, 6, "letter"));
  ASSERT_NO_FATAL_FAILURE(ask(writer, "letter"));
  ASSERT_TRUE(accept(writer)) << "the panel did not give the keyboard back to Writer";
  keys.type("7");
  EXPECT_TRUE(
      pumpUntil([&] { return paragraphs(pid).at(0) == "First paragraph of the 7jumped ✓"; }, kWait))
      << paragraphs(pid).at(0);

  // From "paragraph" in the second paragraph to "Third" in the next: replaced as one, and the
  // next key goes behind the answer rather than over it.
  ASSERT_TRUE(selectsBy(
      [&] {
        ASSERT_TRUE(pumpUntil([&] { return keyboardFree(); }));
        keys.stroke(kHome, {Keyboard::kControlL});
        keys.stroke(kDown);
        for (int i = 0; i < 7; ++i) keys.stroke(kRight);
        for (int i = 0; i < 28; ++i) keys.stroke(kRight, {kShiftL});
      },
      "paragraph follows here\nThird"));
  ASSERT_NO_FATAL_FAILURE(ask(writer, "paragraph follows here\nThird"));
  desktoptest::Desktop::screenshot("realapps-writer-answer");
  ASSERT_TRUE(accept(writer));
  auto shows = [&](const std::vector<std::string>& expected) {
    return pumpUntil(
        [&] {
          auto now = paragraphs(pid);
          while (!now.empty() && now.back().empty()) now.pop_back();
          return now == expected;
        },
        kWait);
  };
  ASSERT_TRUE(shows({"First paragraph of the 7jumped ✓", "Second jumped ✓ one stays"}))
      << nlohmann::json(paragraphs(pid)).dump();
  keys.type("7");
  ASSERT_TRUE(shows({"First paragraph of the 7jumped ✓", "Second jumped ✓7 one stays"}))
      << nlohmann::json(paragraphs(pid)).dump();
  desktoptest::Desktop::screenshot("realapps-writer-written");

  // The caret in the second paragraph, then "paragraph" double-clicked in the first: the bus
  // still tells the second as focused. The word is replaced, and nothing else changes.
  ASSERT_TRUE(pumpUntil([&] { return keyboardFree(); }));
  keys.stroke(kHome, {Keyboard::kControlL});
  keys.stroke(kDown);
  std::vector<int> at;
  for (const auto& text : textsOnTheBus(pid, 8))
    if (text.role == "paragraph") {
      at = text.at;
      break;
    }
  ASSERT_EQ(at.size(), 4u) << "the bus tells no place of the first paragraph's text";
  clickAt(writer, at[0] + at[2] / 2, at[1] + at[3] / 2, 2);
  ASSERT_TRUE(showsSelected("paragraph")) << nlohmann::json(at).dump();
  ASSERT_NO_FATAL_FAILURE(ask(writer, "paragraph"));
  ASSERT_TRUE(accept(writer));
  EXPECT_TRUE(shows({"First jumped ✓ of the 7jumped ✓", "Second jumped ✓7 one stays"}))
      << nlohmann::json(paragraphs(pid)).dump()
      << "\nthe panel says: " << model().writeBackStatus.get();
  for (const auto& text : textsOnTheBus(pid))
    EXPECT_TRUE(text.selections.empty() || (text.selections.size() == 1 &&
                                            text.selections[0].first == text.selections[0].second))
        << "left selected in \"" << text.text << "\"";
}

// ---- xterm: a terminal gets no keystroke ----

// Under a class name no list knows: it is a terminal by the pseudo-terminal it holds.
TEST_F(RealApplicationTest, XtermUnderAnotherNameGetsNoKeystrokeAndThePanelKeepsTheAnswer) {
  ASSERT_NO_FATAL_FAILURE(startProgram(Bus::off));
  const auto received = folder() / "received";
  writeFile(received, "");
  // Every byte the terminal sends on, raw: a Ctrl+V would be there as 0x16.
  const xcb_window_t xterm = startApplication(
      {"xterm", "-name", "scratch", "-class", "Scratch", "-title", "quill-terminal", "-e", "sh",
       "-c",
       "echo 'echo the quick brwn fox'; stty raw -echo; exec cat > '" + received.string() + "'"},
      "quill-terminal");
  ASSERT_NE(xterm, XCB_NONE);
  // A triple click selects the shown line.
  clickAt(xterm, 40, 8, 3);
  ASSERT_TRUE(showsSelected("echo the quick brwn fox\n"));
  ASSERT_NO_FATAL_FAILURE(ask(xterm, "echo the quick brwn fox\n"));
  acceptRefused({"Terminal: copy it"});
  desktoptest::Desktop::screenshot("realapps-xterm-refused");
  desktoptest::activate(desktop.x(), xterm);
  ASSERT_TRUE(pumpUntil([&] { return desktoptest::activeWindow(desktop.x()) == xterm; }));
  keys.type("7");
  EXPECT_TRUE(pumpUntil([&] { return !readFile(received).empty(); }, kWait));
  EXPECT_EQ(readFile(received), "7") << "the terminal got more than the user typed";
}

}  // namespace
}  // namespace realapps
