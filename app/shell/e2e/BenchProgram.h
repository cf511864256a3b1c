#pragma once

// What the benchmarks of the whole program share: the program in a process of its own, which
// tells what it does in report lines on its standard output, the desktop it runs on (Xvfb with
// openbox and trayer), and the answers a loopback chat service streams to it.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DesktopSession.h"
#include "EndToEndSupport.h"
#include "foundation/UserDefaults.h"
#include "testsupport/ScopedHome.h"
#include "testsupport/StartedPrograms.h"

namespace benchprogram {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

inline std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

inline std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

inline std::string jsonText(const std::string& text) {
  return nlohmann::json(text).dump();
}

// About `kib` KiB of Markdown as a model writes it: sections with a heading, paragraphs with
// inline styles and links, bulleted and numbered lists, a table now and then and code blocks.
// Words of its own in every section, so nothing is laid out from what an earlier one left.
inline std::string ordinaryAnswer(std::size_t kib) {
  const std::size_t size = kib * 1024;
  std::string text;
  for (int n = 0; text.size() < size; ++n) {
    const std::string i = std::to_string(n);
    text += "## Section " + i + "\n\nThis paragraph explains step " + i +
            " with *emphasis*, **strong words**, `inline" + i +
            "` and a [link](https://example.com/" + i +
            "). It runs on long enough to wrap across a few lines at the panel's width, as "
            "answers do, and names word" +
            i + " so that its lines are new.\n\n";
    text += "- first point about " + i + "\n- second point, a little longer than the first\n" +
            "- third point with `value" + i + "`\n\n";
    if (n % 3 == 1) text += "1. open the file\n2. change line " + i + "\n3. save it again\n\n";
    if (n % 4 == 2)
      text += "| Name | Kind | Size |\n|:-----|:----:|-----:|\n| alpha" + i +
              " | file | 12 |\n| beta | folder | " + i + " |\n\n";
    if (n % 3 == 0) {
      text += "```cpp\nint step" + i + "() {\n";
      for (int line = 0; line < 6; ++line)
        text += "  auto v" + std::to_string(line) + " = compute(" + i + ", " +
                std::to_string(line) + ");\n";
      text += "  return v5;\n}\n```\n\n";
    }
  }
  return text;
}

inline std::string finishEvent() {
  const nlohmann::json chunk = {
      {"id", "c"},
      {"object", "chat.completion.chunk"},
      {"choices",
       {{{"delta", nlohmann::json::object()}, {"finish_reason", "stop"}, {"index", 0}}}}};
  return "data: " + chunk.dump() + "\n\n";
}

inline std::string roleEvent() {
  const nlohmann::json chunk = {
      {"id", "c"},
      {"object", "chat.completion.chunk"},
      {"choices", {{{"delta", {{"role", "assistant"}, {"content", ""}}}, {"index", 0}}}}};
  return "data: " + chunk.dump() + "\n\n";
}

// The fields of a report line, "key=value" separated by blanks; a quoted value runs to the end.
inline std::map<std::string, std::string> fieldsOf(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    const auto eq = word.find('=');
    if (eq == std::string::npos) continue;
    std::string value = word.substr(eq + 1);
    if (!value.empty() && value.front() == '"') {
      std::string rest;
      std::getline(in, rest);
      value += rest;
      value = nlohmann::json::parse(value, nullptr, false).get<std::string>();
    }
    fields[word.substr(0, eq)] = value;
  }
  return fields;
}

// Makes `home` the program's: the user's settings stored in its file, and a runtime folder of
// its own, so that no other Quillcast on this machine takes the start over. Returns the
// environment the program is started with.
inline std::vector<std::string> programHome(const testsupport::ScopedHome& home) {
  shelltest::storeUserSettings();
  foundation::UserDefaults::standard().synchronize();
  const auto runtime = home.path() / "runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  return {"XDG_RUNTIME_DIR=" + runtime.string()};
}

// The program, started as this benchmark with `--program <chat URL>`, in a process of its own.
// It reports on its standard output in lines that begin with `prefix`.
class Program {
 public:
  Program(const char* prefix, const std::string& chatURL,
          const std::vector<std::string>& environment)
      : prefix_(prefix),
        process_(std::vector<std::string>{"/proc/self/exe", "--program", chatURL},
                 testsupport::StartedProgram::Output::read, environment) {}

  bool started() const { return process_.started(); }
  pid_t pid() const { return process_.pid(); }

  // The next report that begins with `word`; none after `timeout`.
  std::optional<std::string> waitFor(const std::string& word, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      auto line = process_.readLine(std::max(left, std::chrono::milliseconds(1)));
      if (!line) {
        if (process_.readingEnded()) {
          if (!ended_) {
            ended_ = true;
            const auto status = process_.waitForExit(5s);
            std::fprintf(stderr, "the program ended (wait status %d)\n", status ? *status : -1);
          }
          return std::nullopt;
        }
        continue;
      }
      if (line->rfind(prefix_, 0) != 0) {
        if (std::getenv("QUILL_BENCH_VERBOSE"))
          std::fprintf(stderr, "program: %s\n", line->c_str());
        continue;
      }
      if (std::getenv("QUILL_BENCH_VERBOSE")) std::fprintf(stderr, "report: %s\n", line->c_str());
      std::string body = line->substr(std::strlen(prefix_));
      last_[body.substr(0, body.find(' '))] = body;
      if (body.rfind(word, 0) == 0) return body;
    }
    return std::nullopt;
  }
  // The last report that began with `word`, read so far.
  std::string last(const std::string& word) const {
    const auto found = last_.find(word);
    return found == last_.end() ? "" : found->second;
  }

  std::optional<int> stop() { return process_.stop(); }

 private:
  const char* prefix_;
  testsupport::StartedProgram process_;
  std::map<std::string, std::string> last_;
  bool ended_ = false;
};

// The desktop the program runs on: openbox and trayer on this process's display.
class BenchDesktop {
 public:
  BenchDesktop()
      : openbox_({"openbox", "--replace", "--sm-disable"}),
        trayer_({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                 "--height", "24", "--SetDockType", "true"}) {
    ready_ = session_.ok() && desktoptest::Desktop::waitFor([&] {
               return x_.selectionOwner("_NET_SYSTEM_TRAY_S0") != XCB_NONE &&
                      !desktoptest::windowList(x_, x_.root(), "_NET_SUPPORTING_WM_CHECK").empty();
             });
  }
  bool ready() const { return ready_; }
  testx11::Connection& x() { return x_; }

 private:
  testx11::DisplaySession session_;
  testx11::Connection x_;
  desktoptest::Helper openbox_, trayer_;
  bool ready_ = false;
};

}  // namespace benchprogram
