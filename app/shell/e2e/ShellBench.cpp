// The program as a user meets it, measured from outside beside the floor of this stack, a plain Qt
// program doing the same jobs (bench/floor/PlainQtPanel.cpp), in the same run (scripts/bench-shell,
// under Xvfb with openbox, a tray, a session bus with its accessibility bus switched on, a
// loopback chat service and an editor holding a selection). Each figure is printed with the
// floor's, their ratio and the goal:
//   - start to tray: from the exec of the program to its icon mapped in the tray;
//   - memory idle in the tray (VmRSS), after the start;
//   - the hot key: the UI thread's CPU time per press (from the kernel's accounting, /proc), and
//     the time from the press to the last pixel of the panel that changed, read from the screen;
//     the panel is closed with the hot key again;
//   - a key typed into the input line: the UI thread's CPU time, beside no answer and beside
//     answers of 20 and 500 KiB (asked for with the keyboard, shown as Markdown);
//   - memory before, with and after a first 20 KiB answer ("New chat" puts it away), also less
//     the libraries the first request loaded (the program loads its HTTP library then), and
//     only the memory no file backs (code run for the first time maps in from its file).
// The program runs as its entry point runs it, in a process of its own, against the loopback
// service (`--program URL`); its start is timed with the installed program itself.
//
//   bench_shell [--runs N] [--floor PROGRAM]
//   bench_shell --screenshots DIR [--subject PROGRAM]
// --screenshots keeps pictures of the screen at fixed scenes (the panel opened, a command typed,
// the history, a 20 KiB answer, after "New chat", opened again) instead of figures, three of each
// a third of a second apart (the caret blinks); --subject names another build's program that
// takes `--program URL` (this one's, or bench_stream's), so that two builds' pictures compare.
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "EndToEndSupport.h"
#include "ProgramProcess.h"
#include "appkit/Application.h"
#include "shell/QuillcastApp.h"
#include "testsupport/AccessibilityBusSandbox.h"
#include "testsupport/ScopedHome.h"
#include "testsupport/StartedPrograms.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double msSince(Clock::time_point start, Clock::time_point end = Clock::now()) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// ---------------------------------------------------------------------------------------------
// The program's side: as the entry point runs it, with the chat service at `chatURL`.

int runProgram(const std::string& chatURL) {
  return shelltest::runProgramAgainst(chatURL);
}

// ---------------------------------------------------------------------------------------------
// The desktop's side.

// A program started as a user starts it, its output discarded; ended with SIGTERM (then SIGKILL)
// when this goes.
class Process {
 public:
  explicit Process(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!std::getenv("QUILL_BENCH_VERBOSE")) {
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 500; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(10ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  pid_t pid() const { return pid_; }

  // CPU time of its main (UI) thread as the kernel counts it, in ms.
  double uiCpuMs() const {
    std::ifstream schedstat("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                            "/schedstat");
    unsigned long long ns = 0;
    schedstat >> ns;
    return double(ns) / 1e6;
  }
  // Resident memory, in MB.
  double residentMB() const { return statusMB("VmRSS:"); }
  // Of that, what no file backs: the heap and the threads' stacks.
  double anonymousMB() const { return statusMB("RssAnon:"); }
  double statusMB(const std::string& field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) / 1024;
    return -1;
  }
  // The files mapped into the process, each with its resident memory in MB.
  std::map<std::string, double> mappedFilesMB() const {
    std::ifstream smaps("/proc/" + std::to_string(pid_) + "/smaps");
    std::map<std::string, double> files;
    std::string line, file;
    while (std::getline(smaps, line)) {
      std::istringstream fields(line);
      std::string first;
      fields >> first;
      if (first == "Rss:") {
        double kB = 0;
        fields >> kB;
        if (!file.empty()) files[file] += kB / 1024;
      } else if (first.find('-') != std::string::npos && first.back() != ':') {
        std::string perms, offset, device, inode;
        fields >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, file);
        if (file.empty() || file.front() != '/') file.clear();
      }
    }
    return files;
  }

 private:
  pid_t pid_ = -1;
};

// What the files mapped in `now` but not in `before` hold resident: libraries loaded meanwhile.
double loadedSinceMB(const std::map<std::string, double>& before,
                     const std::map<std::string, double>& now) {
  double sum = 0;
  for (const auto& [file, mb] : now)
    if (!before.count(file)) sum += mb;
  return sum;
}

constexpr int kScreenWidth = 1280, kScreenHeight = 800;

struct Area {
  int x = 0, y = 0, width = kScreenWidth, height = kScreenHeight;
};

// The pixels of `area` of the screen, a row after another (32 bits a pixel).
std::string screenArea(testx11::Connection& x, const Area& area = {}) {
  testx11::Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
      x.get(),
      xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), static_cast<std::int16_t>(area.x),
                    static_cast<std::int16_t>(area.y), static_cast<std::uint16_t>(area.width),
                    static_cast<std::uint16_t>(area.height), ~0u),
      nullptr));
  if (!image) return {};
  return std::string(reinterpret_cast<const char*>(xcb_get_image_data(image.get())),
                     static_cast<std::size_t>(xcb_get_image_data_length(image.get())));
}

// Where `window` is on the screen, clipped to it.
std::optional<Area> screenAreaOf(testx11::Connection& x, xcb_window_t window) {
  testx11::Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), window), nullptr));
  testx11::Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
      x.get(), xcb_translate_coordinates(x.get(), window, x.root(), 0, 0), nullptr));
  if (!geometry || !origin) return std::nullopt;
  const int left = std::max(0, int(origin->dst_x)), top = std::max(0, int(origin->dst_y));
  const int right = std::min(kScreenWidth, origin->dst_x + int(geometry->width));
  const int bottom = std::min(kScreenHeight, origin->dst_y + int(geometry->height));
  if (right <= left || bottom <= top) return std::nullopt;
  return Area{left, top, right - left, bottom - top};
}

// The share of the pixels (32 bits each) that are the same in `a` and `b`.
double sameShare(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.size() < 4) return 0;
  std::size_t same = 0;
  for (std::size_t i = 0; i + 3 < a.size(); i += 4) same += a.compare(i, 3, b, i, 3) == 0;
  return double(same) / double(a.size() / 4);
}

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// An answer of about `kib` KiB as the typing figures show it: headings, paragraphs with inline
// styles and links, lists, a table and code blocks.
std::string answerOf(int kib) {
  std::string text = "# Answer\n\n";
  for (int n = 0; text.size() < std::size_t(kib) * 1024; ++n) {
    const std::string i = std::to_string(n);
    text += "## Part " + i + "\n\nThis paragraph explains step " + i +
            " with *emphasis*, **strong words**, `inline code` and a [link](https://example.com/" +
            i +
            "). It runs on long enough to wrap across a few lines at the panel's width, as "
            "answers do.\n\n- first point about " +
            i + "\n- second point, a little longer than the first\n- third point\n\n";
    if (n == 2) text += "| Name | Kind |\n|:-----|-----:|\n| alpha | file |\n| beta | folder |\n\n";
    if (n % 5 == 3) {
      text += "```swift\n";
      for (int line = 0; line < 8; ++line)
        text +=
            "let value" + std::to_string(line) + " = compute(" + std::to_string(n * line) + ")\n";
      text += "```\n\n";
    }
  }
  return text;
}

// The command that asks for the answer of `kib` KiB, of the program and of the floor alike.
std::string commandFor(int kib) {
  return "answer " + std::to_string(kib);
}

// The chat service: a streamed request whose command asks for an answer of N KiB gets it, in
// pieces of 2 KiB; the title request (not streamed) gets a title.
void serveAnswers(testsupport::LoopbackServer& server) {
  server.replyWith(testsupport::kChatPath, [](const testsupport::RecordedRequest& r) {
    const auto json = nlohmann::json::parse(r.body, nullptr, false);
    if (!json.is_object() || !json.value("stream", false))
      return testsupport::LoopbackServer::Reply{
          200, testsupport::chatReply("\U0001F9EA Bench chat"), "application/json", {}};
    const auto& messages = json.value("messages", nlohmann::json::array());
    // The command comes first, the captured text after it.
    const std::string asked = !messages.empty() && messages.back().is_object()
                                  ? messages.back().value("content", "")
                                  : std::string();
    int kib = 1;
    if (asked.rfind("answer ", 0) == 0) kib = std::max(1, std::atoi(asked.c_str() + 7));
    const std::string answer = answerOf(kib);
    std::string body;
    for (std::size_t at = 0; at < answer.size(); at += 2048)
      body += testsupport::deltaEvent(answer.substr(at, 2048));
    body += "data: [DONE]\n\n";
    return testsupport::LoopbackServer::Reply{200, body, "text/event-stream", {}};
  });
}

// Started with the root's substructure watched, so that the tray's taking of the icon is seen:
// the time from the exec to the program's icon embedded in the tray and mapped there; -1 when it
// never got there.
double startedToTray(testx11::Connection& x, std::unique_ptr<Process>& process,
                     const std::vector<std::string>& argv) {
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x.get(), x.root(), XCB_CW_EVENT_MASK, &mask);
  const xcb_atom_t embedInfo = x.atom("_XEMBED_INFO");
  const xcb_atom_t processId = x.atom("_NET_WM_PID");
  x.sync();
  while (testx11::Event pending{xcb_poll_for_event(x.get())}) {
  }
  const auto start = Clock::now();
  process = std::make_unique<Process>(argv);
  const pid_t pid = process->pid();
  if (pid <= 0) return -1;
  auto hasProperty = [&](xcb_window_t window, xcb_atom_t name) -> std::optional<std::uint32_t> {
    testx11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        x.get(), xcb_get_property(x.get(), 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 2),
        nullptr));
    if (!reply || reply->type == XCB_NONE || xcb_get_property_value_length(reply.get()) < 4)
      return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  };
  // The tray takes the icon's window from the root into its own, then maps it there.
  xcb_window_t icon = XCB_NONE;
  auto embedded = x.waitForEvent(
      [&](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7f) != XCB_REPARENT_NOTIFY) return false;
        const auto& r = reinterpret_cast<const xcb_reparent_notify_event_t&>(e);
        if (r.parent == x.root() || hasProperty(r.window, processId) != std::uint32_t(pid) ||
            !hasProperty(r.window, embedInfo))
          return false;
        icon = r.window;
        const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x.get(), icon, XCB_CW_EVENT_MASK, &structure);
        return true;
      },
      10s);
  if (!embedded) return -1;
  testx11::Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), icon), nullptr));
  const bool mapped =
      (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED) ||
      x.waitForEvent(
          [&](const xcb_generic_event_t& e) {
            return (e.response_type & 0x7f) == XCB_MAP_NOTIFY &&
                   reinterpret_cast<const xcb_map_notify_event_t&>(e).window == icon;
          },
          10s);
  return mapped ? msSince(start) : -1;
}

// Waits until the program's UI thread has done next to nothing (a caret's blink) for `quiet`.
void waitUntilIdle(const Process& process, std::chrono::milliseconds quiet = 400ms,
                   std::chrono::seconds limit = 60s) {
  const auto deadline = Clock::now() + limit;
  double last = process.uiCpuMs();
  auto since = Clock::now();
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(25ms);
    const double now = process.uiCpuMs();
    if (now - last > 2.0) {
      last = now;
      since = Clock::now();
    } else if (Clock::now() - since >= quiet) {
      return;
    }
  }
}

class Desktop {
 public:
  explicit Desktop(testx11::Connection& x) : x_(x), keys_(x) {}

  shelltest::Keyboard& keys() { return keys_; }

  void activate(xcb_window_t window) {
    desktoptest::activate(x_, window);
    const auto deadline = Clock::now() + 3s;
    while (desktoptest::activeWindow(x_) != window && Clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(100ms);
  }

  // Presses the hot key and watches the screen: the time until a window is mapped; until the
  // area where it was mapped first shows what it settles to (the panel with what the capture
  // found; its last pixel); and until it first shows nearly that (nine pixels in ten). Only that
  // area is read again and again: copies of the whole screen would keep the X server, which the
  // program waits for too, busy.
  struct Press {
    double mapped = -1, drawn = -1, settled = -1, cpu = -1;
    xcb_window_t window = XCB_NONE;
    Area area;
  };
  Press pressHotKeyToOpen(const Process& process) {
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_.get(), x_.root(), XCB_CW_EVENT_MASK, &mask);
    x_.sync();
    while (testx11::Event pending{xcb_poll_for_event(x_.get())}) {
    }
    // Looked up before the clock starts: each lookup reads the whole keyboard map.
    const xcb_keycode_t control = x_.keycodeOf(shelltest::Keyboard::kControlL);
    const xcb_keycode_t alt = x_.keycodeOf(shelltest::Keyboard::kAltL);
    const xcb_keycode_t q = x_.keycodeOf('q');
    Press press;
    const double cpuBefore = process.uiCpuMs();
    const auto start = Clock::now();
    for (const auto key : {control, alt, q}) keys_.press(key);
    for (const auto key : {q, alt, control}) keys_.release(key);
    auto mapped = x_.waitForEvent(
        [](const xcb_generic_event_t& e) { return (e.response_type & 0x7f) == XCB_MAP_NOTIFY; },
        3s);
    if (!mapped) return press;
    press.mapped = msSince(start);
    press.window = reinterpret_cast<const xcb_map_notify_event_t*>(mapped.get())->window;
    press.area = screenAreaOf(x_, press.window).value_or(Area{});
    // What the area showed and from when on, until it has not changed for a while.
    std::vector<std::pair<double, std::string>> shown;
    double lastChange = msSince(start);
    while (msSince(start) < 3000 && msSince(start) - lastChange < 150) {
      const double at = msSince(start);
      std::string pixels = screenArea(x_, press.area);
      if (shown.empty() || shown.back().second != pixels) {
        lastChange = at;
        shown.emplace_back(at, std::move(pixels));
      }
      std::this_thread::sleep_for(200us);
    }
    if (shown.empty()) return press;
    // QUILL_BENCH_FRAMES=DIR: what the screen showed after the press, picture by picture.
    if (const char* dir = std::getenv("QUILL_BENCH_FRAMES")) {
      static int presses = 0;
      ++presses;
      for (std::size_t i = 0; i < shown.size(); ++i) {
        std::ofstream out(std::string(dir) + "/press" + std::to_string(presses) + "-" +
                          std::to_string(i) + "-" + std::to_string(int(shown[i].first)) + "ms.ppm");
        out << "P6\n" << press.area.width << " " << press.area.height << "\n255\n";
        const std::string& pixels = shown[i].second;
        for (std::size_t p = 0; p + 3 < pixels.size(); p += 4)
          out << pixels[p + 2] << pixels[p + 1] << pixels[p];
      }
    }
    const std::string& last = shown.back().second;
    for (const auto& [when, pixels] : shown) {
      if (press.drawn < 0 && sameShare(pixels, last) >= 0.9) press.drawn = when;
      if (pixels == last) {
        press.settled = when;
        break;
      }
    }
    std::this_thread::sleep_for(150ms);
    press.cpu = process.uiCpuMs() - cpuBefore;
    return press;
  }

  // The hot key again, while the panel is open: true once `window` is unmapped.
  bool pressHotKeyToClose(xcb_window_t window) {
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_.get(), x_.root(), XCB_CW_EVENT_MASK, &mask);
    x_.sync();
    keys_.hotKey();
    return bool(x_.waitForEvent(
        [window](const xcb_generic_event_t& e) {
          return (e.response_type & 0x7f) == XCB_UNMAP_NOTIFY &&
                 reinterpret_cast<const xcb_unmap_notify_event_t&>(e).window == window;
        },
        3s));
  }

  // The UI thread's CPU time for each of `count` letters typed into the panel: from the key
  // until its change is on the screen and the program has been left to itself for a while, so
  // that every frame the key caused is counted. Empty when a key changed nothing on the screen.
  std::vector<double> timeKeys(const Process& process, const Area& area, int count = 21) {
    std::vector<double> cpu;
    for (int i = 0; i < count; ++i) {
      const std::string before = screenArea(x_, area);
      const double cpuBefore = process.uiCpuMs();
      keys_.stroke(static_cast<xcb_keysym_t>('a' + i % 26));
      const auto start = Clock::now();
      bool changed = false;
      while (!changed && Clock::now() - start < 2s) {
        std::this_thread::sleep_for(1ms);
        changed = screenArea(x_, area) != before;
      }
      if (!changed) return {};
      std::this_thread::sleep_for(120ms);
      cpu.push_back(process.uiCpuMs() - cpuBefore);
    }
    return cpu;
  }

 private:
  testx11::Connection& x_;
  shelltest::Keyboard keys_;
};

// One subject's figures in one run.
struct Figures {
  double start = -1, idleMB = -1;
  double firstPress = -1, pressCpu = -1, pressSettled = -1, pressDrawn = -1;
  double keyCpu[3] = {-1, -1, -1};  // beside 0, 20 and 500 KiB
  double beforeAnswerMB = -1, withAnswerMB = -1, afterNewChatMB = -1;
  double beforeAnswerAnonMB = -1, afterNewChatAnonMB = -1;
  double loadedByFirstRequestMB = 0;  // the libraries the first request loaded, after New chat
};
constexpr int kAnswerSizes[3] = {0, 20, 500};

struct Subject {
  const char* name;
  std::vector<std::string> installed;  // as a user starts it, for the start and memory idle
  std::vector<std::string> served;     // against the loopback service, for the rest
};

// With QUILL_BENCH_PROFILE=DIR, perf records the program's UI thread into DIR/`name`.data
// until endProfile.
std::unique_ptr<Process> profile(const Process& process, const std::string& name) {
  const char* dir = std::getenv("QUILL_BENCH_PROFILE");
  if (!dir) return nullptr;
  auto perf = std::make_unique<Process>(std::vector<std::string>{
      "/usr/bin/perf", "record", "-q", "-F", "20000", "-g", "--call-graph", "dwarf,16384", "-t",
      std::to_string(process.pid()), "-o", std::string(dir) + "/" + name + ".data"});
  std::this_thread::sleep_for(500ms);
  return perf;
}

void endProfile(std::unique_ptr<Process>& perf) {
  if (!perf) return;
  ::kill(perf->pid(), SIGINT);
  std::this_thread::sleep_for(1s);
  perf.reset();
}

Figures measure(testx11::Connection& x, Desktop& desktop, const Subject& subject,
                xcb_window_t editor) {
  Figures f;
  // Five starts of the installed program; memory idle after the last.
  std::vector<double> starts;
  for (int i = 0; i < 5; ++i) {
    std::unique_ptr<Process> process;
    starts.push_back(startedToTray(x, process, subject.installed));
    if (i == 4 && starts.back() >= 0) {
      std::this_thread::sleep_for(2s);
      f.idleMB = process->residentMB();
    }
  }
  f.start = median(starts);

  std::unique_ptr<Process> process;
  if (startedToTray(x, process, subject.served) < 0) return f;
  std::this_thread::sleep_for(1s);
  // The user was at the keyboard before pressing the hot key. The server tells every program
  // when keys come from another keyboard than the last (the synthetic one is another here), and
  // the window manager then reads its key bindings anew, which the first press does not cause.
  desktop.keys().stroke(0xffe1);  // Shift
  std::this_thread::sleep_for(300ms);

  // The hot key over the editor, eleven times; the panel closed with the hot key each time.
  std::vector<double> cpu, settled, drawn;
  Desktop::Press last;
  // QUILL_BENCH_PROFILE=DIR: perf records the UI thread around the later presses too.
  std::unique_ptr<Process> perf;
  for (int i = 0; i < 11; ++i) {
    if (i == 1) perf = profile(*process, subject.name + std::string("-hotkey"));
    desktop.activate(editor);
    last = desktop.pressHotKeyToOpen(*process);
    if (last.settled < 0) return f;
    if (i == 0) {
      f.firstPress = last.settled;
    } else {
      cpu.push_back(last.cpu);
      settled.push_back(last.settled);
      drawn.push_back(last.drawn);
    }
    if (!desktop.pressHotKeyToClose(last.window)) return f;
    std::this_thread::sleep_for(150ms);
  }
  endProfile(perf);
  f.pressCpu = median(cpu);
  f.pressSettled = median(settled);
  f.pressDrawn = median(drawn);

  // Keys beside no answer, then beside answers asked for with the keyboard.
  desktop.activate(editor);
  last = desktop.pressHotKeyToOpen(*process);
  if (last.settled < 0) return f;
  waitUntilIdle(*process);
  auto& keys = desktop.keys();
  std::map<std::string, double> mappedBefore;
  for (int s = 0; s < 3; ++s) {
    if (kAnswerSizes[s] > 0) {
      if (kAnswerSizes[s] == 20) {
        f.beforeAnswerMB = process->residentMB();
        f.beforeAnswerAnonMB = process->anonymousMB();
        mappedBefore = process->mappedFilesMB();
      }
      keys.type(commandFor(kAnswerSizes[s]));
      keys.stroke(shelltest::Keyboard::kReturn);
      std::this_thread::sleep_for(300ms);
      waitUntilIdle(*process, 1000ms);
      if (kAnswerSizes[s] == 20) f.withAnswerMB = process->residentMB();
    }
    // QUILL_BENCH_PROFILE=DIR: perf records the UI thread while the keys are typed.
    auto perf =
        profile(*process, subject.name + std::string("-keys-") + std::to_string(kAnswerSizes[s]));
    const auto typed = desktop.timeKeys(*process, last.area);
    endProfile(perf);
    if (!typed.empty()) f.keyCpu[s] = median(typed);
    // Escape empties the line; with an answer shown, a second one is "New chat".
    keys.stroke(shelltest::Keyboard::kEscape);
    std::this_thread::sleep_for(200ms);
    if (kAnswerSizes[s] > 0) {
      keys.stroke(shelltest::Keyboard::kEscape);
      std::this_thread::sleep_for(200ms);
    }
    waitUntilIdle(*process, 1000ms);
    if (kAnswerSizes[s] == 20) {
      std::this_thread::sleep_for(1s);
      f.afterNewChatMB = process->residentMB();
      f.afterNewChatAnonMB = process->anonymousMB();
      f.loadedByFirstRequestMB = loadedSinceMB(mappedBefore, process->mappedFilesMB());
    }
  }
  desktop.pressHotKeyToClose(last.window);
  return f;
}

double loadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = -1;
  in >> one;
  return one;
}

struct Line {
  const char* what;
  double Figures::*field;
  const char* unit;
  double goal;  // the ratio to the floor at most; 0: none
};

void printRun(int run, const Figures& floor, const Figures& program) {
  std::printf("run %d (load %.2f)\n", run, loadAverage());
  auto line = [](const char* what, double a, double b, const char* unit, double goal) {
    std::printf("  %-42s floor %8.2f %s  quillcast %8.2f %s  %5.2fx", what, a, unit, b, unit,
                a > 0 ? b / a : 0.0);
    if (goal > 0)
      std::printf("  (goal <= %.1fx)%s", goal, a > 0 && b / a <= goal ? "" : "  MISSED");
    std::printf("\n");
  };
  line("start to tray, from exec (median of 5)", floor.start, program.start, "ms", 1.3);
  line("memory idle in the tray", floor.idleMB, program.idleMB, "MB", 1.3);
  line("hot key, UI CPU per press (median of 10)", floor.pressCpu, program.pressCpu, "ms", 2.0);
  line("hot key to the last pixel (median of 10)", floor.pressSettled, program.pressSettled, "ms",
       1.3);
  line("hot key to 90% drawn (median of 10)", floor.pressDrawn, program.pressDrawn, "ms", 0);
  line("hot key to the last pixel, first press", floor.firstPress, program.firstPress, "ms", 0);
  const char* beside[3] = {"key typed, UI CPU, beside no answer",
                           "key typed, UI CPU, beside 20 KiB", "key typed, UI CPU, beside 500 KiB"};
  for (int s = 0; s < 3; ++s) line(beside[s], floor.keyCpu[s], program.keyCpu[s], "ms", 1.3);
  std::printf("  %-42s floor %+8.2f MB  quillcast %+8.2f MB\n", "memory with a first 20 KiB answer",
              floor.withAnswerMB - floor.beforeAnswerMB,
              program.withAnswerMB - program.beforeAnswerMB);
  std::printf("  %-42s floor %+8.2f MB  quillcast %+8.2f MB\n", "memory after \"New chat\"",
              floor.afterNewChatMB - floor.beforeAnswerMB,
              program.afterNewChatMB - program.beforeAnswerMB);
  std::printf("  %-42s floor %+8.2f MB  quillcast %+8.2f MB  (goal: given back, +0)\n",
              "the same, less libraries loaded meanwhile",
              floor.afterNewChatMB - floor.beforeAnswerMB - floor.loadedByFirstRequestMB,
              program.afterNewChatMB - program.beforeAnswerMB - program.loadedByFirstRequestMB);
  std::printf("  %-42s floor %+8.2f MB  quillcast %+8.2f MB\n",
              "the same, memory no file backs (RssAnon)",
              floor.afterNewChatAnonMB - floor.beforeAnswerAnonMB,
              program.afterNewChatAnonMB - program.beforeAnswerAnonMB);
  std::fflush(stdout);
}

// The screen, `name`-1..3.png, a third of a second apart.
void screenshots(const std::string& folder, const std::string& name) {
  for (int i = 1; i <= 3; ++i) {
    [[maybe_unused]] const int status = testsupport::runCommand(
        "import -window root '" + folder + "/" + name + "-" + std::to_string(i) + ".png'");
    std::this_thread::sleep_for(330ms);
  }
}

int takeScreenshots(testx11::Connection& x, Desktop& desktop, const std::string& subject,
                    const std::string& url, xcb_window_t editor, const std::string& folder) {
  std::filesystem::create_directories(folder);
  std::unique_ptr<Process> process;
  if (startedToTray(x, process, {subject, "--program", url}) < 0) return 1;
  std::this_thread::sleep_for(1s);
  desktop.keys().stroke(0xffe1);
  desktop.activate(editor);
  auto& keys = desktop.keys();
  auto open = desktop.pressHotKeyToOpen(*process);
  if (open.settled < 0) return 1;
  waitUntilIdle(*process);
  screenshots(folder, "1-open");
  keys.type("explain");
  waitUntilIdle(*process);
  screenshots(folder, "2-typed");
  keys.stroke(shelltest::Keyboard::kEscape);
  keys.type(commandFor(20));
  keys.stroke(shelltest::Keyboard::kReturn);
  std::this_thread::sleep_for(300ms);
  waitUntilIdle(*process, 1000ms);
  screenshots(folder, "3-answer");
  keys.stroke(shelltest::Keyboard::kEscape);
  std::this_thread::sleep_for(1s);
  waitUntilIdle(*process, 1000ms);
  screenshots(folder, "4-new-chat");
  keys.stroke('h', {shelltest::Keyboard::kControlL});
  waitUntilIdle(*process);
  screenshots(folder, "5-history");
  keys.stroke('h', {shelltest::Keyboard::kControlL});
  waitUntilIdle(*process);
  desktop.pressHotKeyToClose(open.window);
  desktop.activate(editor);
  open = desktop.pressHotKeyToOpen(*process);
  waitUntilIdle(*process);
  screenshots(folder, "6-opened-again");
  std::printf("screenshots in %s\n", folder.c_str());
  return 0;
}

std::string siblingOf(const std::string& relative) {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path() / relative).lexically_normal().string();
}

int runDesktop(int runs, const std::string& floorProgram, const std::string& screenshotFolder,
               const std::string& subjectProgram) {
  testsupport::ScopedHome home;
  shelltest::storeUserSettings();
  // The started programs read them from the file.
  foundation::UserDefaults::standard().synchronize();
  testx11::DisplaySession session;
  if (!session.ok()) {
    std::fprintf(stderr, "bench_shell: no X display\n");
    return 1;
  }
  testsupport::AccessibilityBusSandbox accessibilityBus;
  if (!accessibilityBus.unavailableReason().empty() || !accessibilityBus.setEnabled(true)) {
    std::fprintf(stderr, "bench_shell: no accessibility bus: %s\n",
                 accessibilityBus.unavailableReason().c_str());
    return 1;
  }
  testx11::Connection x;
  desktoptest::Helper openbox({"openbox", "--replace", "--sm-disable"});
  desktoptest::Helper trayer({"trayer", "--edge", "top", "--align", "right", "--widthtype",
                              "request", "--height", "24", "--SetDockType", "true"});
  if (!desktoptest::Desktop::waitFor([&] {
        return x.selectionOwner("_NET_SYSTEM_TRAY_S0") != XCB_NONE &&
               !desktoptest::windowList(x, x.root(), "_NET_SUPPORTING_WM_CHECK").empty();
      })) {
    std::fprintf(stderr, "bench_shell: openbox or trayer did not start\n");
    return 1;
  }
  std::this_thread::sleep_for(300ms);
  testsupport::LoopbackServer server;
  serveAnswers(server);
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
  shelltest::EditorClient editor("a sentence selected in the editor");
  Desktop desktop(x);

  if (!screenshotFolder.empty())
    return takeScreenshots(x, desktop, subjectProgram, url, editor.window(), screenshotFolder);

  // The floor's answers are files named by the command that asks for them.
  const auto answers = home.path() / "floor-answers";
  std::filesystem::create_directories(answers);
  for (int kib : kAnswerSizes)
    if (kib > 0) std::ofstream(answers / (commandFor(kib) + ".md")) << answerOf(kib);
  const Subject floor{"floor", {floorProgram, answers.string()}, {floorProgram, answers.string()}};
  const Subject program{"quillcast", {QUILLCAST_PROGRAM}, {subjectProgram, "--program", url}};

  std::printf(
      "Quillcast beside a plain Qt program (Xvfb, openbox, trayer, accessibility bus, loopback "
      "chat service), %d runs\n",
      runs);
  for (int run = 1; run <= runs; ++run) {
    const Figures f = measure(x, desktop, floor, editor.window());
    const Figures p = measure(x, desktop, program, editor.window());
    printRun(run, f, p);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--program") return runProgram(argv[2]);
  int runs = 3;
  std::string floor = siblingOf("../../bench/bench_plain_qt_panel");
  std::string screenshotFolder;
  std::string subject = "/proc/self/exe";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (name == "--floor") floor = argv[i + 1];
    if (name == "--screenshots") screenshotFolder = argv[i + 1];
    if (name == "--subject") subject = argv[i + 1];
  }
  if (subject == "/proc/self/exe") {
    std::error_code error;
    subject = std::filesystem::read_symlink("/proc/self/exe", error).string();
  }
  return runDesktop(runs, floor, screenshotFolder, subject);
}
