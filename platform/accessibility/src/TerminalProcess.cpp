#include "TerminalProcess.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace accessibility {
namespace {

// A process with more open files than this is no terminal worth waiting for.
constexpr int kMaximumFiles = 4096;

}  // namespace

bool holdsPseudoTerminal(int processIdentifier) {
  if (processIdentifier <= 0) return false;
  std::error_code error;
  int seen = 0;
  for (std::filesystem::directory_iterator file(
           std::filesystem::path("/proc") / std::to_string(processIdentifier) / "fd", error);
       !error && file != std::filesystem::directory_iterator() && ++seen <= kMaximumFiles;
       file.increment(error)) {
    std::error_code linkError;
    const auto target = std::filesystem::read_symlink(file->path(), linkError);
    if (linkError) continue;
    // Opened as /dev/ptmx, or through a devpts mount's own ptmx.
    if (target == "/dev/ptmx" || target.filename() == "ptmx") return true;
  }
  return false;
}

}  // namespace accessibility
