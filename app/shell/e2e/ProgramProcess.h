#pragma once

#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "ApplicationStart.h"
#include "shell/QuillcastApp.h"

namespace shelltest {

// The program as its entry point runs it, against the chat service at `chatURL`, in a process a
// benchmark started to measure it from outside. `watch` may hand back what watches it while it
// runs (a probe), kept until it ends.
inline int runProgramAgainst(
    const std::string& chatURL,
    const std::function<std::shared_ptr<void>(shell::QuillcastApp&)>& watch = {}) {
  int argc = 1;
  char name[] = "quillcast";
  char* argv[] = {name, nullptr};
  auto application = shell::startApplication(argc, argv);
  if (!application) return 1;
  shell::QuillcastApp quillcast({chatURL, {}});
  const std::shared_ptr<void> watching = watch ? watch(quillcast) : nullptr;
  return quillcast.run(*application);
}

// One line the program reports to the benchmark that started it, on standard output after
// `prefix`, at once: the benchmark reads it while the program runs.
inline void reportLine(const char* prefix, const std::string& line) {
  std::printf("%s%s\n", prefix, line.c_str());
  std::fflush(stdout);
}

// The program watched by a `Probe` made on it, which reports in lines after `prefix`; the first
// says "running", once the event loop runs.
template <typename Probe>
int runProgramWithProbe(const std::string& chatURL, const char* prefix) {
  return runProgramAgainst(chatURL, [prefix](shell::QuillcastApp& quillcast) {
    auto probe = std::make_shared<Probe>(quillcast);
    QTimer::singleShot(0, [prefix] { reportLine(prefix, "running"); });
    return std::shared_ptr<void>(probe);
  });
}

}  // namespace shelltest
