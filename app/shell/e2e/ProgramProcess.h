#pragma once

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

}  // namespace shelltest
