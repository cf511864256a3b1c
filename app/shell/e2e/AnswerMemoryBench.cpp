// The whole program's memory and hot key with one long answer shown (run by
// scripts/bench-answer-memory under Xvfb): answers made of one long block (a code block, minified
// JSON in a code block, one paragraph) beside ordinary Markdown answers of the same size. For
// each answer a fresh program starts, in a process of its own on Xvfb with openbox, against a
// loopback chat service in this process; this process presses the hot key, types the request
// and Return as a user does, and the service streams the answer. Then another fresh program
// reopens that chat from the history (Ctrl+H, Return). For both it prints the memory held once
// the answer shows and the program is idle, the peak of its life (the kernel's high-water mark),
// and the time the first hot key after it takes to close the panel (pressed as soon as the answer
// shows whole), and the next to open it again, drawn; and the same once the program is idle.
//
//   bench_answer_memory [--answers ordinary-400,code-400,...] [--runs 3] [--reopen no]
//   bench_answer_memory --screenshots DIR [--answers ...]
// Answers: ordinary-<KiB>, code-<KiB>, json-<KiB>, paragraph-<KiB>, list-<KiB>, table-<KiB>.
// --screenshots keeps a picture of each answer as it shows at its end, streamed and reopened,
// instead of figures. QUILL_BENCH_PROGRAM_ENV="NAME=value;..." adds variables to the program's
// environment.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include <sys/stat.h>
#include <unistd.h>

#include "BenchProgram.h"
#include "EndToEndSupport.h"
#include "ProgramProcess.h"
#include "appkit/Application.h"
#include "panel/FloatingPanel.h"
#include "shell/QuillcastApp.h"
#include "testsupport/ScopedHome.h"
#include "ui/qt/ViewWidget.h"

namespace {

using namespace benchprogram;

constexpr const char* kReportPrefix = "bench-answer-memory: ";
constexpr const char* kTitle = "\U0001F9EA Long answer";

double monotonicMs() {
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------------------------
// The answers.

// A source file as a model prints it whole: lines of code of their own, in one fenced block.
std::string codeAnswer(std::size_t kib) {
  std::string text = "Here is the whole file:\n\n```swift\n";
  for (int n = 0; text.size() < kib * 1024; ++n) {
    const std::string i = std::to_string(n);
    if (n % 12 == 0) text += "\n// Step " + i + ": compute and keep the value.\n";
    text += "    let value" + i + " = compute(" + i + ", label: \"item " + i +
            "\") ?? fallback  // keeps " + i + "\n";
  }
  return text + "```\n";
}

// JSON minified into one line, in one fenced block.
std::string jsonAnswer(std::size_t kib) {
  std::string text = "```json\n{\"items\":[";
  for (int n = 0; text.size() < kib * 1024; ++n) {
    const std::string i = std::to_string(n);
    text += (n ? "," : "") + std::string("{\"id\":") + i + ",\"name\":\"item " + i +
            "\",\"tags\":[\"a" + i + "\",\"b\"],\"value\":" + i + ".5,\"done\":false}";
  }
  return text + "]}\n```\n";
}

// One paragraph, as one line of words with inline styles now and then.
std::string paragraphAnswer(std::size_t kib) {
  std::string text;
  for (int n = 0; text.size() < kib * 1024; ++n) {
    const std::string i = std::to_string(n);
    text += "The sentence " + i + " goes on with *emphasis " + i + "*, **strong " + i +
            "** words, `code" + i + "` and a [link " + i + "](https://example.com/" + i +
            ") before it ends. ";
  }
  return text + "\n";
}

// One bulleted list of short items.
std::string listAnswer(std::size_t kib) {
  std::string text;
  for (int n = 0; text.size() < kib * 1024; ++n)
    text +=
        "- item " + std::to_string(n) + " with *a few* words and `code" + std::to_string(n) + "`\n";
  return text;
}

// One table of many rows.
std::string tableAnswer(std::size_t kib) {
  std::string text = "| Name | Kind | Size | Note |\n|:-----|:----:|-----:|------|\n";
  for (int n = 0; text.size() < kib * 1024; ++n) {
    const std::string i = std::to_string(n);
    text += "| row " + i + " | file | " + i + " | *kept* since " + i + " |\n";
  }
  return text;
}

struct Answer {
  std::string name;  // as given on the command line
  std::string kind;
  std::size_t kib = 0;
  std::string text;
};

std::optional<Answer> answerNamed(const std::string& name) {
  const auto dash = name.rfind('-');
  if (dash == std::string::npos) return std::nullopt;
  Answer answer{name, name.substr(0, dash), std::stoul(name.substr(dash + 1)), {}};
  if (answer.kind == "ordinary")
    answer.text = ordinaryAnswer(answer.kib);
  else if (answer.kind == "code")
    answer.text = codeAnswer(answer.kib);
  else if (answer.kind == "json")
    answer.text = jsonAnswer(answer.kib);
  else if (answer.kind == "paragraph")
    answer.text = paragraphAnswer(answer.kib);
  else if (answer.kind == "list")
    answer.text = listAnswer(answer.kib);
  else if (answer.kind == "table")
    answer.text = tableAnswer(answer.kib);
  else
    return std::nullopt;
  return answer;
}

// ---------------------------------------------------------------------------------------------
// The program's side: the program as its entry point runs it, and a probe that reports, when the
// main thread is about to wait, what changed: the panel shown or put away (with the time), the
// request asked, the answer whole (its size and hash), and the panel's first paint after it was
// shown.

void report(const std::string& line) {
  shelltest::reportLine(kReportPrefix, line);
}

class Probe : public QObject {
 public:
  explicit Probe(shell::QuillcastApp& app) : app_(app) {
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { look(); });
    qApp->installEventFilter(this);
  }

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint && dynamic_cast<ui::qt::ViewWidget*>(object))
      painted_ = true;
    return false;
  }

 private:
  void look() {
    const double now = monotonicMs();
    auto& delegate = app_.delegate();
    const bool open = delegate.floatingPanel() && delegate.floatingPanel()->panel().isOpen();
    if (open != panelOpen_) {
      panelOpen_ = open;
      painted_ = false;
      awaitingPaint_ = open;
      char line[64];
      std::snprintf(line, sizeof line, "panel %s at=%.3f", open ? "open" : "closed", now);
      report(line);
    } else if (awaitingPaint_ && painted_) {
      awaitingPaint_ = false;
      char line[64];
      std::snprintf(line, sizeof line, "painted at=%.3f", now);
      report(line);
    }
    const auto& model = *delegate.coreAppModel;
    if (model.isLoading && !loading_) report("asked");
    loading_ = model.isLoading;
    if (loading_) return;
    const auto& messages = model.messages.get();
    const std::string* answer = nullptr;
    for (const auto& message : messages)
      if (message.role == "assistant") answer = &message.content;
    const std::size_t size = answer ? answer->size() : 0;
    if (size == shownSize_) return;
    shownSize_ = size;
    if (size == 0) return;
    char line[128];
    std::snprintf(line, sizeof line, "answer bytes=%zu hash=%016" PRIx64, size, fnv1a(*answer));
    report(line);
  }

  shell::QuillcastApp& app_;
  bool panelOpen_ = false, painted_ = false, awaitingPaint_ = false, loading_ = false;
  std::size_t shownSize_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The desktop's side.

struct Memory {
  double rss = 0, peak = 0;  // MB
};

Memory memoryOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  Memory m;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) m.rss = std::stod(line.substr(6)) / 1024;
    if (line.rfind("VmHWM:", 0) == 0) m.peak = std::stod(line.substr(6)) / 1024;
  }
  return m;
}

// The CPU time of the whole process so far, in ms.
double processCpuMs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 13 && fields >> field; ++i) {
  }
  unsigned long long utime = 0, stime = 0;
  fields >> utime >> stime;
  return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Waits until the program has used next to no CPU for a second (what an answer's end starts is
// over), a minute at most.
void waitUntilIdle(pid_t pid) {
  const auto deadline = Clock::now() + 60s;
  double before = processCpuMs(pid);
  int quiet = 0;
  while (Clock::now() < deadline && quiet < 4) {
    std::this_thread::sleep_for(250ms);
    const double now = processCpuMs(pid);
    quiet = now - before < 15 ? quiet + 1 : 0;
    before = now;
  }
}

// The hot key's time to put the panel away, then to show it again, drawn.
struct HotKeyTimes {
  double closeMs = -1, openMs = -1;
};

struct Figures {
  bool shown = false;
  Memory memory;
  HotKeyTimes first, atRest;  // as soon as the answer shows whole; once the program is idle
  std::string note;

  static Figures failed(std::string note) {
    Figures f;
    f.note = std::move(note);
    return f;
  }
};

// Presses the hot key twice with the answer shown: the time to the panel put away, then to the
// panel shown and drawn again.
HotKeyTimes timeHotKey(Program& program, shelltest::Keyboard& keys) {
  HotKeyTimes times;
  double pressed = monotonicMs();
  keys.hotKey();
  if (const auto closed = program.waitFor("panel closed", 30s))
    times.closeMs = std::stod(fieldsOf(*closed)["at"]) - pressed;
  std::this_thread::sleep_for(500ms);
  pressed = monotonicMs();
  keys.hotKey();
  if (program.waitFor("panel open", 30s))
    if (const auto painted = program.waitFor("painted", 30s))
      times.openMs = std::stod(fieldsOf(*painted)["at"]) - pressed;
  return times;
}

// Waits for the answer whole, then for the program to be idle; reads its memory and times the
// hot key.
Figures measureShown(Program& program, shelltest::Keyboard& keys, const Answer& answer,
                     const std::string& screenshots, const std::string& picture) {
  Figures figures;
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016" PRIx64, fnv1a(answer.text));
  const auto deadline = Clock::now() + 20min;
  while (Clock::now() < deadline) {
    const auto shown = program.waitFor("answer", 10s);
    if (!shown) {
      if (program.last("running").empty()) break;
      continue;
    }
    auto f = fieldsOf(*shown);
    if (f["bytes"] == std::to_string(answer.text.size()) && f["hash"] == hash) {
      figures.shown = true;
      break;
    }
  }
  if (!figures.shown) {
    figures.note = "the answer did not show whole";
    return figures;
  }
  if (!screenshots.empty()) {
    waitUntilIdle(program.pid());
    [[maybe_unused]] const int status =
        testsupport::runCommand("import -window root '" + screenshots + "/" + picture + ".png'");
  }
  // The first hot key as soon as the answer shows, whatever the program still does for it.
  figures.first = timeHotKey(program, keys);
  waitUntilIdle(program.pid());
  figures.memory = memoryOf(program.pid());
  figures.atRest = timeHotKey(program, keys);
  figures.memory.peak = std::max(figures.memory.peak, memoryOf(program.pid()).peak);
  return figures;
}

// Streamed: a fresh program, the panel opened with the hot key, the request typed.
Figures streamed(const Answer& answer, testsupport::LoopbackServer& service,
                 const std::vector<std::string>& environment, shelltest::Keyboard& keys,
                 const std::string& screenshots) {
  Program program(kReportPrefix, service.url(""), environment);
  if (!program.started() || !program.waitFor("running", 60s)) return Figures::failed("no start");
  std::this_thread::sleep_for(1s);
  // A fresh desktop now and then gives the keyboard to the panel late: then the panel is opened
  // again and the request typed again.
  bool asked = false;
  for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
    if (attempt > 0) {
      keys.hotKey();
      program.waitFor("panel closed", 5s);
    }
    keys.hotKey();
    if (!program.waitFor("panel open", 15s)) return Figures::failed("the panel did not open");
    std::this_thread::sleep_for(1s);  // the input line takes the keyboard
    keys.type("answer");
    keys.stroke(shelltest::Keyboard::kReturn);
    asked = program.waitFor("asked", 5s).has_value();
  }
  if (!asked) return Figures::failed("the request was not sent");
  if (!screenshots.empty()) {
    // The stream waits halfway (see pausedHalfway): the answer as it streams.
    std::this_thread::sleep_for(2500ms);
    [[maybe_unused]] const int status = testsupport::runCommand(
        "import -window root '" + screenshots + "/" + answer.name + "-streaming.png'");
  }
  Figures figures = measureShown(program, keys, answer, screenshots, answer.name + "-streamed");
  program.stop();
  return figures;
}

// For pictures: the answer streamed in pieces of 256 bytes, waiting four seconds halfway; the
// next requests get the titles again once it has ended (see serve).
void pausedHalfway(testsupport::LoopbackServer& service, const std::string& answer) {
  std::vector<testsupport::LoopbackServer::Chunk> chunks{{0ms, roleEvent()}};
  for (std::size_t at = 0; at < answer.size(); at += 256) {
    const bool half = at < answer.size() / 2 && at + 256 >= answer.size() / 2;
    chunks.push_back({half ? 4000ms : 0ms, testsupport::deltaEvent(answer.substr(at, 256))});
  }
  chunks.push_back({0ms, finishEvent() + "data: [DONE]\n\n"});
  service.stream(testsupport::kChatPath, std::move(chunks));
}

// Reopened: a fresh program with that chat in its history, opened with Ctrl+H and Return.
Figures reopened(const Answer& answer, testsupport::LoopbackServer& service,
                 const std::vector<std::string>& environment, shelltest::Keyboard& keys,
                 const std::string& screenshots) {
  Program program(kReportPrefix, service.url(""), environment);
  if (!program.started() || !program.waitFor("running", 60s)) return Figures::failed("no start");
  std::this_thread::sleep_for(1s);
  keys.hotKey();
  if (!program.waitFor("panel open", 15s)) return Figures::failed("the panel did not open");
  std::this_thread::sleep_for(500ms);
  keys.stroke('h', {shelltest::Keyboard::kControlL});
  std::this_thread::sleep_for(500ms);
  keys.stroke(shelltest::Keyboard::kReturn);
  Figures figures = measureShown(program, keys, answer, screenshots, answer.name + "-reopened");
  program.stop();
  return figures;
}

// The service streams `answer` to every streamed request, in pieces of 24 bytes, and titles the
// chat when asked.
void serve(testsupport::LoopbackServer& service, const std::string& answer) {
  std::string body = roleEvent();
  for (std::size_t at = 0; at < answer.size(); at += 24)
    body += testsupport::deltaEvent(answer.substr(at, 24));
  body += finishEvent() + "data: [DONE]\n\n";
  service.replyWith(testsupport::kChatPath, [body = std::move(body)](
                                                const testsupport::RecordedRequest& request) {
    const auto json = nlohmann::json::parse(request.body, nullptr, false);
    if (json.is_object() && json.value("stream", false))
      return testsupport::LoopbackServer::Reply{200, body, "text/event-stream", {}};
    return testsupport::LoopbackServer::Reply{
        200, testsupport::chatReply(kTitle), "application/json", {}};
  });
}

std::string describe(const Figures& f, double ordinaryPeak) {
  if (!f.note.empty()) return f.note;
  char line[256];
  std::snprintf(line, sizeof line, "held %7.1f MB, peak %7.1f MB", f.memory.rss, f.memory.peak);
  std::string out = line;
  if (ordinaryPeak > 0) {
    std::snprintf(line, sizeof line, " (%.2fx the ordinary's)", f.memory.peak / ordinaryPeak);
    out += line;
  }
  std::snprintf(line, sizeof line,
                "; hot key: closes in %6.1f ms, shows in %5.1f ms, at rest %5.1f and %5.1f ms",
                f.first.closeMs, f.first.openMs, f.atRest.closeMs, f.atRest.openMs);
  return out + line;
}

int runDesktop(const std::vector<Answer>& answers, int runs, bool reopen,
               const std::string& screenshots) {
  BenchDesktop desktop;
  if (!desktop.ready()) {
    std::fprintf(stderr, "bench_answer_memory: no desktop (openbox, trayer) on the display\n");
    return 1;
  }
  shelltest::Keyboard keys(desktop.x());
  testsupport::LoopbackServer service;
  if (!screenshots.empty()) std::filesystem::create_directories(screenshots);

  std::printf(
      "Quillcast with one long answer shown: a fresh program on Xvfb with openbox for each, the "
      "answer streamed by a loopback chat service, then reopened from the history by another\n"
      "goals: a peak at most 1.5x the ordinary Markdown answer's of the same size; the hot key "
      "within 50 ms\n");
  bool allShown = true;
  for (int run = 1; run <= runs; ++run) {
    std::printf("run %d of %d (load %s)\n", run, runs, loadAverage().c_str());
    std::map<std::pair<std::size_t, std::string>, double> ordinaryPeaks;
    for (const auto& answer : answers) {
      testsupport::ScopedHome home;
      std::vector<std::string> environment = programHome(home);
      // For a heap profiler's preload, say: the program alone gets these.
      if (const char* more = std::getenv("QUILL_BENCH_PROGRAM_ENV")) {
        std::istringstream list(more);
        for (std::string variable; std::getline(list, variable, ';');)
          environment.push_back(variable);
      }
      serve(service, answer.text);
      for (const std::string mode : {"streamed", "reopened"}) {
        if (mode == "streamed" && !screenshots.empty()) pausedHalfway(service, answer.text);
        if (mode == "reopened") serve(service, answer.text);
        const Figures f = mode == "streamed"
                              ? streamed(answer, service, environment, keys, screenshots)
                              : reopened(answer, service, environment, keys, screenshots);
        allShown = allShown && f.shown;
        if (!f.shown) {
          std::printf("  %-16s %-9s %s\n", answer.name.c_str(), mode.c_str(), f.note.c_str());
          break;  // nothing kept to reopen
        }
        double& ordinary = ordinaryPeaks[{answer.kib, mode}];
        if (answer.kind == "ordinary") ordinary = f.memory.peak;
        std::printf("  %-16s %-9s %s\n", answer.name.c_str(), mode.c_str(),
                    describe(f, answer.kind == "ordinary" ? 0 : ordinary).c_str());
        std::fflush(stdout);
        if (!reopen) break;
      }
    }
  }
  return allShown ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--program")
    return shelltest::runProgramWithProbe<Probe>(argv[2], kReportPrefix);
  std::string names =
      "ordinary-400,code-400,ordinary-840,json-840,ordinary-3808,paragraph-3808,code-3808,"
      "list-3808";
  std::string screenshots;
  int runs = 3;
  bool reopen = true;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--reopen") reopen = std::string(argv[i + 1]) != "no";
    if (option == "--answers") names = argv[i + 1];
    if (option == "--runs") runs = std::stoi(argv[i + 1]);
    if (option == "--screenshots") screenshots = argv[i + 1];
  }
  std::vector<Answer> answers;
  std::istringstream list(names);
  for (std::string name; std::getline(list, name, ',');) {
    auto answer = answerNamed(name);
    if (!answer) {
      std::fprintf(stderr, "bench_answer_memory: no answer \"%s\"\n", name.c_str());
      return 1;
    }
    answers.push_back(std::move(*answer));
  }
  if (!screenshots.empty()) runs = 1;
  return runDesktop(answers, runs, reopen, screenshots);
}
