/*
 * Gives memory back to the operating system in two ways: trimming the free heap space malloc
 * holds, and dropping pages of the program's own read-only file mappings. The second parses
 * /proc/self/smaps into one record per mapping and matches each to the executable by device and
 * inode. It then advises the kernel to discard mappings that are private, not writable and hold no
 * anonymous (copied) pages, since those pages can be read back from the file on the next access.
 */
#include "foundation/FreedMemory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace foundation {

void returnFreedMemory() {
  // Argument zero asks malloc to keep no extra padding at the top of the heap.
  malloc_trim(0);
}

namespace {

struct Mapping {
  std::uintptr_t start = 0, end = 0;
  bool readOnly = false, ours = false;
  // Stays -1 until an Anonymous: line follows this mapping, so a mapping without one is never
  // released.
  long anonymousKB = -1;
};

// The read-only mappings of the program's file, each with how much of it was written (copied).
std::vector<Mapping> programMappings() {
  struct stat program {};
  if (::stat("/proc/self/exe", &program) != 0) return {};
  std::vector<Mapping> mappings;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  while (std::getline(smaps, line)) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first == "Anonymous:") {
      // Belongs to the most recent range line, since smaps lists each mapping's fields after its
      // range.
      if (!mappings.empty()) fields >> mappings.back().anonymousKB;
      continue;
    }
    // Every other line of a mapping starts with a name and a colon; its first line with its range.
    const auto dash = first.find('-');
    if (first.empty() || first.back() == ':' || dash == std::string::npos) continue;
    std::string permissions, offset, device;
    unsigned long inode = 0;
    if (!(fields >> permissions >> offset >> device >> inode)) continue;
    unsigned major = 0, minor = 0;
    std::sscanf(device.c_str(), "%x:%x", &major, &minor);
    Mapping mapping;
    mapping.start = std::stoull(first.substr(0, dash), nullptr, 16);
    mapping.end = std::stoull(first.substr(dash + 1), nullptr, 16);
    // Matches permissions such as r-xp: the second character is not w and the fourth marks a
    // private mapping.
    mapping.readOnly = permissions.size() == 4 && permissions[1] == '-' && permissions[3] == 'p';
    mapping.ours = inode == program.st_ino && major == ::major(program.st_dev) &&
                   minor == ::minor(program.st_dev);
    mappings.push_back(mapping);
  }
  return mappings;
}

}  // namespace

void releaseProgramPages() {
  for (const Mapping& mapping : programMappings())
    if (mapping.ours && mapping.readOnly && mapping.anonymousKB == 0)
      ::madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED);
}

}  // namespace foundation
