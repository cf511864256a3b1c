// What a screen reader reads of the real windows: an AT-SPI client (pyatspi) on a private
// accessibility bus lists the settings window, the prompt editor, the onboarding window and the
// panel with a streamed answer, works their controls through the bus's actions and hears the
// focus move as Tab moves it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "DesktopSession.h"
#include "EndToEndSupport.h"
#include "SceneWindows.h"
#include "appkit/Window.h"
#include "appkit/qt/NativeWidget.h"
#include "core/AssistantSettings.h"
#include "core/DataModel.h"
#include "foundation/UserDefaults.h"
#include "markdown/ReadableText.h"
#include "panel/FloatingViewPanel.h"
#include "shell/QuillcastApp.h"
#include "shell/Scenes.h"
#include "testsupport/AccessibilityBusSandbox.h"
#include "testsupport/ScopedHome.h"
#include "testsupport/StartedPrograms.h"
#include "ui/qt/ViewWidget.h"

namespace {

using desktoptest::pumpFor;
using desktoptest::pumpUntil;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr xcb_keysym_t kTab = 0xff09, kUp = 0xff52, kDown = 0xff54;

// The AT-SPI client (atspi_reader.py), asked while Qt's event loop runs: the program answers
// the bus from that loop.
class ScreenReader {
 public:
  explicit ScreenReader(const testsupport::AccessibilityBusSandbox& bus)
      : program_({"/usr/bin/python3", QUILL_ATSPI_READER},
                 testsupport::StartedProgram::Output::read, bus.environment(),
                 testsupport::StartedProgram::Input::piped) {
    ready_ = next([](const json& j) { return j.contains("ready"); }, 20s).has_value();
  }
  bool ready() const { return ready_; }

  // Words are sent separated by tabs: names hold spaces.
  std::optional<json> ask(const std::vector<std::string>& words) {
    std::string line;
    for (const auto& w : words) {
      // One command a line.
      if (w.find('\n') != std::string::npos) return std::nullopt;
      line += (line.empty() ? "" : "\t") + w;
    }
    if (!program_.write(line + "\n")) return std::nullopt;
    return next([](const json& j) { return !j.contains("event"); }, 30s);
  }
  // This program's tree once it is on the bus.
  json tree() {
    const std::string pid = std::to_string(::getpid());
    std::optional<json> found;
    pumpUntil([&] {
      found = ask({"app", pid});
      return found && found->value("ok", false);
    });
    auto t = ask({"tree", pid});
    if (t && t->value("ok", false) && t->contains("tree")) return (*t)["tree"];
    if (t) std::cerr << "no tree: " << t->dump().substr(0, 500) << "\n";
    std::cerr << "not on the bus: " << (found ? found->dump() : "no answer") << "\n";
    return json();
  }
  bool act(const std::string& role, const std::string& name, const std::string& action) {
    auto a = ask({"do", std::to_string(::getpid()), role, name, action});
    return a && a->value("ok", false);
  }
  // From now on the reader tells these events ("object:active-descendant-changed", ...).
  bool listen(const std::vector<std::string>& types) {
    std::vector<std::string> words{"events"};
    words.insert(words.end(), types.begin(), types.end());
    auto a = ask(words);
    return a && a->value("ok", false);
  }
  // Every event heard within `time` that `wanted` accepts, those heard before included.
  std::vector<json> eventsWithin(std::chrono::milliseconds time,
                                 const std::function<bool(const json&)>& wanted) {
    pumpFor(time);
    while (auto line = program_.readLine(1ms)) {
      json j = json::parse(*line, nullptr, false);
      if (!j.is_discarded() && j.contains("event")) events_.push_back(std::move(j));
    }
    std::vector<json> found;
    for (auto it = events_.begin(); it != events_.end();)
      if (wanted(*it)) {
        found.push_back(*it);
        it = events_.erase(it);
      } else {
        ++it;
      }
    return found;
  }
  // What libatspi complained of since the last ask: signals it could not take.
  std::vector<std::string> warnings() {
    auto a = ask({"warnings"});
    std::vector<std::string> out;
    if (a && a->contains("warnings"))
      for (const auto& w : (*a)["warnings"]) out.push_back(w.get<std::string>());
    return out;
  }
  // The first text element whose text starts with `prefix`, read line by line to its end.
  std::optional<json> readText(const std::string& prefix) {
    auto a = ask({"read", std::to_string(::getpid()), prefix});
    if (!a || !a->value("ok", false)) return std::nullopt;
    return a;
  }
  // The next focus event the reader heard that `wanted` accepts.
  std::optional<json> focusEvent(const std::function<bool(const json&)>& wanted,
                                 std::chrono::milliseconds timeout = 10s) {
    for (auto it = events_.begin(); it != events_.end(); ++it)
      if (wanted(*it)) {
        json found = *it;
        events_.erase(events_.begin(), it + 1);
        return found;
      }
    events_.clear();
    return next([&](const json& j) { return j.contains("event") && wanted(j); }, timeout);
  }

 private:
  std::optional<json> next(const std::function<bool(const json&)>& wanted,
                           std::chrono::milliseconds timeout) {
    std::optional<json> found;
    pumpUntil(
        [&] {
          while (auto line = program_.readLine(1ms)) {
            json j = json::parse(*line, nullptr, false);
            if (j.is_discarded()) continue;
            if (wanted(j)) {
              found = std::move(j);
              return true;
            }
            if (j.contains("event")) events_.push_back(std::move(j));
          }
          return program_.readingEnded();
        },
        timeout);
    return found;
  }

  testsupport::StartedProgram program_;
  std::vector<json> events_;
  bool ready_ = false;
};

const json& childrenOf(const json& node) {
  static const json none = json::array();
  auto it = node.find("children");
  return it != node.end() && it->is_array() ? *it : none;
}

// Depth first, the first element with this role (and name, when given).
const json* findElement(const json& node, const std::string& role,
                        const std::optional<std::string>& name = std::nullopt) {
  if (!node.is_object()) return nullptr;
  if (node.value("role", "") == role && (!name || node.value("name", "") == *name)) return &node;
  for (const auto& c : childrenOf(node))
    if (const json* found = findElement(c, role, name)) return found;
  return nullptr;
}

std::vector<std::string> namesOf(const json& node, const std::string& role) {
  std::vector<std::string> names;
  std::function<void(const json&)> visit = [&](const json& n) {
    if (n.value("role", "") == role) names.push_back(n.value("name", ""));
    for (const auto& c : childrenOf(n)) visit(c);
  };
  visit(node);
  return names;
}

bool hasState(const json* node, const std::string& state) {
  if (!node) return false;
  for (const auto& s : node->value("states", json::array()))
    if (s == state) return true;
  return false;
}

// Role and name, one a line, indented by depth: what the report shows.
std::string listing(const json& node, int depth = 0) {
  std::ostringstream out;
  if (!node.is_object()) return "(nothing)\n";
  std::string name = node.value("name", "");
  out << std::string(std::size_t(depth) * 2, ' ') << node.value("role", "");
  if (!name.empty()) out << " \"" << name << "\"";
  for (const char* state : {"checked", "selected", "focused"})
    if (hasState(&node, state)) out << " [" << state << "]";
  if (node.contains("text")) {
    std::string text = node["text"].get<std::string>();
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    for (auto& c : text)
      if (c == '\n') c = ' ';
    out << " text=\"" << text << "\"";
  }
  out << "\n";
  for (const auto& c : childrenOf(node)) out << listing(c, depth + 1);
  return out.str();
}

// Remembers the links the windows ask for instead of opening them.
struct RecordingOpener : shell::URLOpener {
  bool open(std::string_view url) override {
    opened.emplace_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

bool isEvent(const json& e, const std::string& type) {
  return e.value("event", "") == type;
}

class ScreenReaderDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(bus.unavailableReason(), "");
    // Qt looks for the bus and its switch when the application starts: as a desktop with a
    // screen reader running, the switch is on before.
    ASSERT_EQ(qApp, nullptr) << "the application started before the accessibility bus";
    ASSERT_TRUE(bus.setEnabled(true));
    // Qt 6.4 stays off the bus when the bus's address is given in the environment; it asks the
    // session bus, as on a desktop.
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    desktopSession = std::make_unique<desktoptest::Desktop>();
    ASSERT_TRUE(desktop().ready()) << "openbox did not start on the display";
    // A client lists the programs that were on the bus when it started: ours first.
    ASSERT_TRUE(pumpUntil([] { return QAccessible::isActive(); }))
        << "Qt did not find the accessibility bus";
    pumpFor(300ms);
    reader = std::make_unique<ScreenReader>(bus);
    ASSERT_TRUE(reader->ready()) << "the AT-SPI client did not start";
    context = std::make_unique<shell::SceneContext>(
        shell::SceneContext{model, &opener, nullptr, &windows, {}, nullptr});
    shelltest::declareSceneWindows(windows, *context);
  }
  // The window opened, active, with its content's keyboard.
  ui::qt::ViewWidget* open(const std::string& name) {
    return shelltest::openActive(windows, desktop().x(), name);
  }
  // The window's own part of the program's tree.
  json windowTree(const std::string& title) {
    const json tree = reader->tree();
    const json* window = findElement(tree, "frame", title);
    return window ? *window : json();
  }

  desktoptest::Desktop& desktop() { return *desktopSession; }

  // The whole program, its chat service the loopback server, its panel opened by the hot key.
  void startProgram() {
    ASSERT_TRUE(desktop().startTray());
    shelltest::storeUserSettings();
    program = std::make_unique<shell::QuillcastApp>(shell::QuillcastAppOptions{server.url(""), {}});
    program->delegate().applicationDidFinishLaunching();
    ASSERT_NE(program->delegate().floatingPanel(), nullptr);
    keys = std::make_unique<shelltest::Keyboard>(desktop().x());
    pumpFor(300ms);
    keys->hotKey();
    ASSERT_TRUE(pumpUntil([&] { return panelWindow().isOpen(); })) << "the hot key opened no panel";
    pumpFor(500ms);
  }
  core::DataModel& chat() { return *program->delegate().coreAppModel; }
  panel::FloatingViewPanel& panelWindow() { return program->delegate().floatingPanel()->panel(); }
  // Types `command` into the input line and sends it; true once the request ended.
  bool send(const std::string& command) {
    keys->type(command);
    if (!pumpUntil([&] { return chat().command.get() == command; })) {
      ADD_FAILURE() << "typed \"" << chat().command.get() << "\", not \"" << command << "\"";
      return false;
    }
    const std::size_t asked = streamRequests();
    keys->stroke(shelltest::Keyboard::kReturn);
    return pumpUntil([&] { return streamRequests() > asked && !chat().isLoading.get(); }, 30s);
  }
  std::size_t streamRequests() const {
    std::size_t n = 0;
    for (const auto& r : server.requests(testsupport::kChatPath))
      if (json::parse(r.body, nullptr, false).value("stream", false)) ++n;
    return n;
  }
  void closeProgram() {
    if (!program) return;
    program->delegate().floatingPanel()->close();
    pumpUntil([&] { return !panelWindow().isOpen(); });
  }
  // A key that moves a list's selection to `row`: the reader hears the row pointed at, told by
  // the element of role `teller` (the one with the keyboard), and the row selected.
  void expectMoveTold(shelltest::Keyboard& keyboard, xcb_keysym_t key, const std::string& row,
                      const std::string& teller) {
    keyboard.stroke(key);
    const auto pointed = reader->focusEvent(
        [&](const json& e) {
          return isEvent(e, "object:active-descendant-changed") && e.value("child name", "") == row;
        },
        5s);
    EXPECT_TRUE(pointed) << "no active-descendant-changed for " << row;
    if (pointed) {
      EXPECT_EQ(pointed->value("role", ""), teller) << "not told by the " << teller;
    }
    EXPECT_TRUE(reader->focusEvent(
        [&](const json& e) {
          return isEvent(e, "object:state-changed:selected") && e.value("detail1", 0) == 1 &&
                 e.value("name", "") == row;
        },
        5s))
        << "no state-changed:selected for " << row;
  }

  testsupport::ScopedHome home;
  testsupport::AccessibilityBusSandbox bus;
  std::unique_ptr<desktoptest::Desktop> desktopSession;
  std::unique_ptr<ScreenReader> reader;
  appkit::WindowRegistry windows;
  std::shared_ptr<core::DataModel> model = std::make_shared<core::DataModel>();
  RecordingOpener opener;
  std::unique_ptr<shell::SceneContext> context;
  testsupport::LoopbackServer server;
  std::unique_ptr<shell::QuillcastApp> program;
  std::unique_ptr<shelltest::Keyboard> keys;
};

// An answer of about 20 KiB, Markdown of every kind an answer holds.
std::string longAnswer() {
  std::string answer =
      "# A long answer\n\nIntro with **bold**, *italic*, `code` and a "
      "[link to example](https://example.org/).\n\n"
      "| Name | Size |\n|---|--:|\n| first | 1 |\n| second | 2 |\n\n";
  for (int n = 0; answer.size() < 20 * 1024; ++n) {
    const std::string i = std::to_string(n);
    answer += "## Part " + i + "\n\nThis paragraph explains step " + i +
              " with *emphasis* and **strong words**.\n\n- first point about " + i +
              "\n- second point\n  - nested detail\n\n1. do this\n2. then that\n\n";
    if (n % 9 == 4) answer += "```\nlet value" + i + " = " + i + "\n```\n\n";
    if (n % 13 == 6) answer += "| Name | Size |\n|---|--:|\n| part" + i + " | " + i + " |\n\n";
  }
  return answer + "THE LAST PARAGRAPH of the answer.";
}

std::vector<std::string> piecesOf(const std::string& text, std::size_t size) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size(); at += size) pieces.push_back(text.substr(at, size));
  return pieces;
}

TEST_F(ScreenReaderDesktop, ReadsAndWorksTheSettingsWindow) {
  ui::qt::ViewWidget* view = open("Settings");
  ASSERT_NE(view, nullptr);
  const json window = windowTree("Settings");
  ASSERT_TRUE(window.is_object()) << reader->tree().dump();
  std::cout << "Settings, as the AT-SPI client reads it:\n" << listing(window);

  for (const char* button :
       {"Open Prompt Editor", "Tutorial: How to Generate Your Own Key", "Check for Updates\u2026"})
    EXPECT_TRUE(findElement(window, "push button", button)) << button;
  const json* copyHack =
      findElement(window, "check box", "Use an alternative method to obtain the text");
  ASSERT_TRUE(copyHack);
  EXPECT_FALSE(hasState(copyHack, "checked"));
  EXPECT_TRUE(findElement(window, "check box", "Launch at login \U0001F600"));
  // Qt names a picker on Linux by what it shows; the label beside it says what it is.
  EXPECT_TRUE(findElement(window, "combo box", "gpt-3.5-turbo"));
  EXPECT_TRUE(findElement(window, "label", "Model"));
  EXPECT_TRUE(findElement(window, "text", "OpenAI API Key:"));
  EXPECT_TRUE(findElement(window, "link"));
  EXPECT_TRUE(findElement(window, "label", "Open Quillcast Hotkey:"));
  // Nothing of the window is a nameless filler any more.
  EXPECT_FALSE(findElement(window, "filler"));

  // Toggled through the bus: the setting follows, and so does the state read back.
  ASSERT_TRUE(reader->act("check box", "Use an alternative method to obtain the text", "Toggle"));
  EXPECT_TRUE(pumpUntil(
      [] { return core::AssistantSettings(foundation::UserDefaults::standard()).useCopyHack(); }));
  pumpFor(100ms);
  const json afterToggle = windowTree("Settings");
  const json* ticked =
      findElement(afterToggle, "check box", "Use an alternative method to obtain the text");
  EXPECT_TRUE(hasState(ticked, "checked")) << (ticked ? ticked->dump() : "gone") << "\n"
                                           << view->host().accessibilityDump();

  // Pressed through the bus: the button asks for the prompt editor.
  ASSERT_TRUE(reader->act("push button", "Open Prompt Editor", "Press"));
  EXPECT_TRUE(pumpUntil([&] {
    return std::find_if(opener.opened.begin(), opener.opened.end(), [](const std::string& url) {
             return url.find("promptEditor") != std::string::npos;
           }) != opener.opened.end();
  }));

  // Tab moves the focus among the painted controls, and the reader hears where it went.
  ASSERT_TRUE(reader->ask({"focus-events"}));
  shelltest::Keyboard keyboard(desktop().x());
  std::optional<json> heard;
  for (int i = 0; i < 4 && !heard; ++i) {
    keyboard.stroke(kTab);
    heard = reader->focusEvent(
        [](const json& e) {
          return e.value("role", "") == "check box" &&
                 e.value("name", "") == "Launch at login \U0001F600";
        },
        3s);
  }
  EXPECT_TRUE(heard) << "no focus event for the launch-at-login check box";
  windows.close("Settings");
  pumpFor(100ms);
}

TEST_F(ScreenReaderDesktop, ReadsThePromptEditorAndTheOnboardingWindow) {
  ASSERT_NE(open("PromptEditor"), nullptr);
  const json editor = windowTree("Prompt Editor");
  ASSERT_TRUE(editor.is_object()) << reader->tree().dump();
  std::cout << "Prompt Editor, as the AT-SPI client reads it:\n" << listing(editor);
  const json* list = findElement(editor, "list");
  ASSERT_TRUE(list);
  const auto items = namesOf(*list, "list item");
  ASSERT_FALSE(items.empty());
  const auto& presets = model->prompts();
  ASSERT_FALSE(presets.empty());
  EXPECT_EQ(items.front(), presets.front().emoji + " " + presets.front().name);
  EXPECT_TRUE(hasState(findElement(*list, "list item", items.front()), "selected"));
  for (const char* button : {"+ Add", "Prompt Library", "Delete", "Add Selected Text",
                             "Toggle Sidebar", "Context", "Non-context"})
    EXPECT_TRUE(findElement(editor, "push button", button)) << button;
  EXPECT_TRUE(findElement(editor, "text", "Name"));
  EXPECT_TRUE(findElement(editor, "text", "System Prompt"));
  EXPECT_TRUE(findElement(editor, "text", "Prompt"));
  EXPECT_TRUE(hasState(findElement(editor, "radio button", "Context"), "checked"));
  EXPECT_FALSE(hasState(findElement(editor, "radio button", "Non - Context"), "checked"));
  windows.close("PromptEditor");
  pumpFor(100ms);

  ASSERT_NE(open("Onboarding"), nullptr);
  json onboarding = windowTree("Onboarding");
  std::cout << "Onboarding, as the AT-SPI client reads it:\n" << listing(onboarding);
  EXPECT_TRUE(findElement(onboarding, "heading", "Welcome to Quillcast \U0001FAB6"));
  EXPECT_TRUE(findElement(onboarding, "label", "Any App"));
  ASSERT_TRUE(reader->act("push button", "Continue", "Press"));
  EXPECT_TRUE(pumpUntil([&] {
    return findElement(windowTree("Onboarding"), "heading", "Quillcast \U0001FAB6 Shortcuts") !=
           nullptr;
  })) << listing(windowTree("Onboarding"));
  windows.close("Onboarding");
  pumpFor(100ms);
}

TEST_F(ScreenReaderDesktop, ReadsThePresetListAndAStreamedAnswerWhole) {
  ASSERT_TRUE(desktop().startTray());
  testsupport::LoopbackServer server;
  const std::string answer =
      "# Shorter\n\nHello from the **loopback** service, with [a link](https://example.org).";
  shelltest::serveChat(server,
                       {"# Shorter\n\nHello", " from the ", "**loopback** service,",
                        " with [a link](https://example.org)."},
                       "\U0001F9EA Loopback chat");
  shelltest::storeUserSettings();
  shell::QuillcastApp app({server.url(""), {}});
  app.delegate().applicationDidFinishLaunching();
  auto& chat = *app.delegate().coreAppModel;
  ASSERT_NE(app.delegate().floatingPanel(), nullptr);
  auto& panel = app.delegate().floatingPanel()->panel();
  shelltest::Keyboard keys(desktop().x());
  pumpFor(300ms);
  keys.hotKey();
  ASSERT_TRUE(pumpUntil([&] { return panel.isOpen(); })) << "the hot key opened no panel";
  pumpFor(500ms);

  json tree = reader->tree();
  const json* presets = findElement(tree, "list");
  ASSERT_TRUE(presets) << listing(tree);
  std::cout << "The panel before sending, as the AT-SPI client reads it:\n" << listing(tree);
  const auto items = namesOf(*presets, "list item");
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front(), "\u2328\uFE0F Use typed command for prompt");
  // The input line is named by its placeholder.
  const json* line = findElement(tree, "text", "Search for prompts preset or ask AI...");
  EXPECT_TRUE(line || findElement(tree, "text", "Ask AI...")) << "the input line has no name";
  EXPECT_TRUE(hasState(findElement(*presets, "list item", items.front()), "selected"));

  keys.type("make it shorter");
  ASSERT_TRUE(pumpUntil([&] { return chat.command.get() == "make it shorter"; }));
  keys.stroke(shelltest::Keyboard::kReturn);
  ASSERT_TRUE(pumpUntil([&] {
    return !chat.isLoading.get() && chat.responseValue.get() == answer;
  })) << chat.responseValue.get()
      << " " << chat.error.get();
  pumpFor(300ms);

  // The answer is one text, read whole as it shows, with its heading and link inside.
  tree = reader->tree();
  std::cout << "The panel with the answer, as the AT-SPI client reads it:\n" << listing(tree);
  const json* text = nullptr;
  std::function<void(const json&)> visit = [&](const json& n) {
    if (!text && n.value("role", "") == "text" &&
        n.value("text", "") == markdown::readableText(answer))
      text = &n;
    for (const auto& c : childrenOf(n)) visit(c);
  };
  visit(tree);
  ASSERT_TRUE(text) << "no text holding the whole answer";
  EXPECT_TRUE(hasState(text, "read-only") || !hasState(text, "editable"));
  EXPECT_TRUE(findElement(*text, "heading", "Shorter"));
  EXPECT_TRUE(findElement(*text, "link", "a link"));
  // The message typed is read whole too.
  bool commandRead = false;
  std::function<void(const json&)> visitCommand = [&](const json& n) {
    if (n.value("role", "") == "text" && n.value("text", "").find("make it shorter") == 0)
      commandRead = true;
    for (const auto& c : childrenOf(n)) visitCommand(c);
  };
  visitCommand(tree);
  EXPECT_TRUE(commandRead);
  app.delegate().floatingPanel()->close();
  EXPECT_TRUE(pumpUntil([&] { return !panel.isOpen(); }));
}

TEST_F(ScreenReaderDesktop, ThePanelsListsTellEachMoveOfTheirSelection) {
  shelltest::serveChat(server, {"Hello"}, "\U0001F9EA Saved chat");
  ASSERT_NO_FATAL_FAILURE(startProgram());
  chat().oldMessages = {{"\U0001F4C1 First chat", {}, 1, {}},
                        {"\U0001F4C2 Second chat", {}, 2, {}}};

  // The reader has read the window (and so follows what changes in it).
  const json tree = reader->tree();
  EXPECT_TRUE(findElement(tree, "frame", "Quillcast")) << listing(tree);
  EXPECT_FALSE(findElement(tree, "frame", "Quillcast Floating"));
  const json* list = findElement(tree, "list");
  ASSERT_TRUE(list) << listing(tree);
  const auto rows = namesOf(*list, "list item");
  ASSERT_GE(rows.size(), 3u);
  ASSERT_TRUE(reader->listen({"object:active-descendant-changed", "object:state-changed:selected",
                              "object:children-changed"}));
  // Each move: told by the line above the list, which keeps the keyboard.
  expectMoveTold(*keys, kDown, rows[1], "text");
  expectMoveTold(*keys, kDown, rows[2], "text");
  expectMoveTold(*keys, kUp, rows[1], "text");
  expectMoveTold(*keys, kUp, rows[0], "text");

  // The saved chats, the same.
  keys->stroke('h', {shelltest::Keyboard::kControlL});
  ASSERT_TRUE(pumpUntil([&] { return chat().openHistory.get(); }));
  pumpFor(300ms);
  const json history = reader->tree();
  const json* chats = findElement(history, "list");
  ASSERT_TRUE(chats) << listing(history);
  const auto saved = namesOf(*chats, "list item");
  ASSERT_EQ(saved.size(), 2u) << listing(history);
  expectMoveTold(*keys, kDown, saved[1], "text");
  expectMoveTold(*keys, kUp, saved[0], "text");
  EXPECT_EQ(chat().selectedIndex.get(), -1) << "the hidden presets moved";

  // The list changed under the reader (a search, the history): what it was told of that it
  // could take, without a complaint.
  keys->stroke('h', {shelltest::Keyboard::kControlL});
  keys->type("zz");
  pumpFor(500ms);
  keys->stroke(shelltest::Keyboard::kEscape);
  pumpFor(500ms);
  EXPECT_FALSE(reader
                   ->eventsWithin(0ms,
                                  [](const json& e) {
                                    return isEvent(e, "object:children-changed:add") ||
                                           isEvent(e, "object:children-changed:remove");
                                  })
                   .empty())
      << "no children-changed event";
  EXPECT_EQ(reader->warnings(), std::vector<std::string>{});
  closeProgram();
}

TEST_F(ScreenReaderDesktop, ThePromptEditorsListTellsEachMoveOfItsSelection) {
  ui::qt::ViewWidget* view = open("PromptEditor");
  ASSERT_NE(view, nullptr);
  const json editor = windowTree("Prompt Editor");
  const json* list = findElement(editor, "list");
  ASSERT_TRUE(list) << listing(editor);
  const auto rows = namesOf(*list, "list item");
  ASSERT_GE(rows.size(), 3u);
  ASSERT_TRUE(
      reader->listen({"object:active-descendant-changed", "object:state-changed:selected"}));
  ASSERT_TRUE(view->host().focus(ui::Identity("promptEditor.list")));
  pumpFor(300ms);
  shelltest::Keyboard keyboard(desktop().x());
  expectMoveTold(keyboard, kDown, rows[1], "list");
  expectMoveTold(keyboard, kDown, rows[2], "list");
  expectMoveTold(keyboard, kUp, rows[1], "list");
  windows.close("PromptEditor");
  pumpFor(100ms);
}

TEST_F(ScreenReaderDesktop, AnAnswerDoneAndAnErrorAreEachAnnouncedOnce) {
  std::vector<std::string> pieces;
  for (int i = 0; i < 40; ++i) pieces.push_back("word" + std::to_string(i) + " ");
  shelltest::serveChat(server, pieces, "\U0001F9EA Announced");
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(reader->listen({"object:state-changed:showing"}));
  const auto notifications = [&] {
    return reader->eventsWithin(1500ms, [](const json& e) {
      return isEvent(e, "object:state-changed:showing") && e.value("detail1", 0) == 1 &&
             e.value("role", "") == "notification";
    });
  };
  ASSERT_TRUE(send("tell me"));
  auto said = notifications();
  ASSERT_EQ(said.size(), 1u) << "one announcement per answer, not per piece";
  EXPECT_EQ(said.front().value("name", ""), "Answer complete");

  server.reply(testsupport::kChatPath,
               {401, R"({"error":{"message":"Incorrect API key"}})", "application/json", {}});
  keys->stroke(shelltest::Keyboard::kEscape);  // a new chat
  ASSERT_TRUE(pumpUntil([&] { return chat().messages->empty(); }));
  ASSERT_TRUE(send("again"));
  ASSERT_FALSE(chat().error->empty());
  said = notifications();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said.front().value("name", ""), chat().error.get());
  EXPECT_EQ(said.front().value("name", "").rfind("Error 401", 0), 0u) << chat().error.get();
  closeProgram();
}

TEST_F(ScreenReaderDesktop, ALongAnswerReadsAsItShowsToItsEndAndItsTableOnce) {
  const std::string answer = longAnswer();
  shelltest::serveChat(server, piecesOf(answer, 1024), "\U0001F9EA Long");
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(send("a long one"));
  ASSERT_EQ(chat().responseValue.get(), answer);
  pumpFor(500ms);

  // Read as a reader reads on, line after line, to the end: the words as shown.
  const auto read = reader->readText("A long answer");
  ASSERT_TRUE(read) << "no text starts with the answer's heading";
  std::string whole;
  for (const auto& line : (*read)["lines"]) whole += line.get<std::string>();
  EXPECT_EQ(whole, markdown::readableText(answer));
  EXPECT_EQ((*read)["end"], (*read)["count"]);
  EXPECT_NE(whole.find("Intro with bold, italic, code and a link to example."), std::string::npos);
  EXPECT_NE(whole.find("\n\u2022 first point about 0\n\u2022 second point\n\u25E6 nested"),
            std::string::npos);
  EXPECT_NE(whole.find("\n1. do this\n2. then that\n"), std::string::npos);
  EXPECT_EQ(whole.find("**"), std::string::npos);
  EXPECT_EQ(whole.find("## "), std::string::npos);
  EXPECT_EQ(whole.substr(whole.size() - 33), "THE LAST PARAGRAPH of the answer.");

  const json tree = reader->tree();
  ASSERT_TRUE(tree.is_object());
  // A paragraph with a link reads whole, its link inside it.
  bool paragraph = false;
  std::function<void(const json&)> visit = [&](const json& n) {
    if (n.value("role", "") == "label" &&
        n.value("text", "") == "Intro with bold, italic, code and a link to example." &&
        findElement(n, "link", "link to example"))
      paragraph = true;
    for (const auto& c : childrenOf(n)) visit(c);
  };
  visit(tree);
  EXPECT_TRUE(paragraph) << listing(tree);
  // The table shows once, as a table of cells, and no cell's text stands loose beside it.
  const json* table = findElement(tree, "table");
  ASSERT_TRUE(table) << listing(tree);
  EXPECT_EQ(namesOf(*table, "table cell"),
            (std::vector<std::string>{"Name", "Size", "first", "1", "second", "2"}));
  const auto labels = namesOf(tree, "label");
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "Size"), 0) << listing(tree);
  EXPECT_EQ(namesOf(tree, "table").size(), 1u);
  closeProgram();
}

TEST_F(ScreenReaderDesktop, TabReachesTheLinksAndCopyButtonsOfAnAnswer) {
  shelltest::serveChat(server,
                       {"Intro with a [link to example](https://example.org/) and code:\n\n",
                        "```\nls -l\n```\n\nThen [a second link](https://example.org/2)."},
                       "\U0001F9EA Links");
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(send("links"));
  pumpFor(300ms);
  ASSERT_TRUE(reader->ask({"focus-events"}));
  std::vector<std::string> heard;
  for (int i = 0; i < 6; ++i) {
    keys->stroke(kTab);
    // Each move heard before the next, and the window drawn with it.
    for (const auto& e :
         reader->eventsWithin(600ms, [](const json& j) { return isEvent(j, "focus"); }))
      heard.push_back(e.value("role", "") + " " + e.value("name", ""));
    if (!heard.empty() && heard.back() == "link link to example")
      desktoptest::Desktop::screenshot("panel-answer-focus-link");
    if (!heard.empty() && heard.back() == "push button Copy code")
      desktoptest::Desktop::screenshot("panel-answer-focus-copy");
  }
  auto at = [&](const std::string& what) {
    return std::find(heard.begin(), heard.end(), what) - heard.begin();
  };
  std::string all;
  for (const auto& h : heard) all += h + "\n";
  EXPECT_LT(at("link link to example"), at("push button Copy code")) << all;
  EXPECT_LT(at("push button Copy code"), at("link a second link")) << all;
  EXPECT_LT(at("link a second link"), std::ptrdiff_t(heard.size())) << all;
  closeProgram();
}

// speech-dispatcher as Orca speaks through it, its sound going nowhere (libao's null driver) and
// every message it is given kept in its log: what Orca says, as the speech server hears it.
class SpeechServer {
 public:
  explicit SpeechServer(const std::filesystem::path& folder)
      : folder_(prepared(folder)),
        program_({"speech-dispatcher", "--run-single", "--log-level", "5", "--log-dir",
                  folder_.string(), "--communication-method", "unix_socket", "--socket-path",
                  socket().string(), "--timeout", "0", "--config-dir", (folder_ / "conf").string()},
                 testsupport::StartedProgram::Output::discarded, {"HOME=" + folder_.string()}) {}

  std::filesystem::path socket() const { return folder_ / "speechd.sock"; }
  bool ready() const {
    return pumpUntil([&] { return std::filesystem::exists(socket()); }, 10s);
  }
  // What it was given to say, in order, without the markup Orca puts around it.
  std::vector<std::string> said() const {
    std::vector<std::string> out;
    std::ifstream in(folder_ / "speech-dispatcher.log");
    const std::string mark = "Queueing message |";
    for (std::string line; std::getline(in, line);) {
      const auto at = line.find(mark);
      if (at == std::string::npos) continue;
      const auto end = line.rfind("| with priority");
      if (end == std::string::npos || end < at + mark.size()) continue;
      std::string text;
      bool inTag = false;
      for (char c : line.substr(at + mark.size(), end - at - mark.size())) {
        if (c == '<') inTag = true;
        if (!inTag) text += c;
        if (c == '>') inTag = false;
      }
      out.push_back(text);
    }
    return out;
  }

 private:
  static std::filesystem::path prepared(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "conf" / "modules");
    std::ofstream(folder / "conf" / "speechd.conf")
        << "AudioOutputMethod \"libao\"\n"
           "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
           "DefaultModule espeak-ng\n";
    std::ofstream(folder / "conf" / "modules" / "espeak-ng.conf");
    std::ofstream(folder / ".libao") << "default_driver=null\n";
    return folder;
  }
  std::filesystem::path folder_;
  testsupport::StartedProgram program_;
};

// Whether a process named orca runs as this user, as Orca itself looks before it starts.
bool userRunsOrca() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    struct stat info {};
    if (std::getline(comm, name) && name == "orca" && ::stat(entry.path().c_str(), &info) == 0 &&
        info.st_uid == ::getuid())
      return true;
  }
  return false;
}

// Orca, the desktop's screen reader, on the tests' bus, speaking through `speech`.
class Orca {
 public:
  Orca(const testsupport::AccessibilityBusSandbox& bus, const SpeechServer& speech)
      : program_({"/usr/bin/orca", "--disable=braille", "--disable=braille-monitor"},
                 testsupport::StartedProgram::Output::discarded, environment(bus, speech)) {}

  bool started() const { return program_.started(); }
  pid_t pid() const { return program_.pid(); }

 private:
  static std::vector<std::string> environment(const testsupport::AccessibilityBusSandbox& bus,
                                              const SpeechServer& speech) {
    auto environment = bus.environment();
    environment.push_back("GSETTINGS_BACKEND=memory");
    environment.push_back("SPEECHD_ADDRESS=unix_socket:" + speech.socket().string());
    return environment;
  }
  testsupport::StartedProgram program_;
};

TEST_F(ScreenReaderDesktop, OrcaSaysTheSelectedRowsTheAnswerDoneAndTheError) {
  if (::access("/usr/bin/orca", X_OK) != 0) GTEST_SKIP() << "Orca is not installed";
  // Orca runs once per user and will not start beside another: the user's own screen reader
  // is not ended for a test.
  if (userRunsOrca()) GTEST_SKIP() << "another Orca runs for this user";
  shelltest::serveChat(server, {"Orca ", "hears ", "this."}, "\U0001F9EA Orca");
  SpeechServer speech(home.path() / "speech");
  ASSERT_TRUE(speech.ready()) << "speech-dispatcher did not start";
  Orca orca(bus, speech);
  ASSERT_TRUE(orca.started());
  // Orca takes its time on a loaded machine: each step waits until it has been said.
  std::size_t from = 0;
  auto says = [&](const std::string& what) {
    std::string heard;
    const bool said = pumpUntil(
        [&] {
          heard.clear();
          for (const auto& s : speech.said()) heard += s + "\n";
          const auto at = heard.find(what, from);
          if (at == std::string::npos) return false;
          from = at + what.size();
          return true;
        },
        30s);
    if (!said) ADD_FAILURE() << "Orca did not say \"" << what << "\"; it said:\n" << heard;
    return said;
  };
  ASSERT_TRUE(says("Screen reader on"));
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(says("Quillcast frame"));
  const json tree = reader->tree();
  const json* list = findElement(tree, "list");
  ASSERT_TRUE(list) << listing(tree);
  const auto rows = namesOf(*list, "list item");
  ASSERT_GE(rows.size(), 3u);
  keys->stroke(kDown);
  EXPECT_TRUE(says(rows[1]));
  keys->stroke(kDown);
  EXPECT_TRUE(says(rows[2]));
  keys->stroke(kUp);
  EXPECT_TRUE(says(rows[1]));

  ASSERT_TRUE(send("tell orca"));
  EXPECT_TRUE(says("Answer complete"));
  server.reply(testsupport::kChatPath,
               {401, R"({"error":{"message":"Incorrect API key"}})", "application/json", {}});
  keys->stroke(shelltest::Keyboard::kEscape);
  ASSERT_TRUE(pumpUntil([&] { return chat().messages->empty(); }));
  ASSERT_TRUE(send("again"));
  EXPECT_TRUE(says(chat().error.get()));
  closeProgram();

  // The prompt editor's list, which has the keyboard itself.
  ui::qt::ViewWidget* editor = open("PromptEditor");
  ASSERT_NE(editor, nullptr);
  const json editorTree = windowTree("Prompt Editor");
  const json* presets = findElement(editorTree, "list");
  ASSERT_TRUE(presets) << listing(editorTree);
  const auto names = namesOf(*presets, "list item");
  ASSERT_GE(names.size(), 2u);
  ASSERT_TRUE(editor->host().focus(ui::Identity("promptEditor.list")));
  EXPECT_TRUE(says("List with"));
  keys->stroke(kDown);
  EXPECT_TRUE(says(names[1]));
  keys->stroke(kUp);
  EXPECT_TRUE(says(names[0]));
  std::cout << "What Orca said:\n";
  for (const auto& s : speech.said()) std::cout << "  " << s << "\n";
  windows.close("PromptEditor");
  pumpFor(100ms);
}

}  // namespace
