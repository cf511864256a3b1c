/*
 * Each live WaitBound puts its deadline (bound plus grace) in one map guarded by a mutex, and a
 * detached watcher thread sleeps until the earliest deadline and aborts the program if it passes.
 * The constructor adds an entry and the destructor removes it, and each wakes the watcher so it
 * works out the earliest deadline again.
 */
#include "testsupport/WaitBound.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// One watcher for the program; it lives to the program's end.
struct Watcher {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<unsigned long, Clock::time_point> deadlines;
  unsigned long next = 0;

  Watcher() {
    std::thread([this] { watch(); }).detach();
  }

  void watch() {
    std::unique_lock lock(mutex);
    for (;;) {
      if (deadlines.empty()) {
        changed.wait(lock);
        continue;
      }
      auto earliest = deadlines.begin()->second;
      // The map is ordered by id, not by time: an outer 5 s bound taken first has a later deadline
      // than an inner 1 s bound taken after it, so every entry is scanned.
      for (const auto& [id, deadline] : deadlines) earliest = std::min(earliest, deadline);
      // A notify from an added or removed bound ends the wait early, and the loop then recomputes
      // the earliest deadline.
      if (changed.wait_until(lock, earliest) == std::cv_status::timeout &&
          Clock::now() >= earliest) {
        std::fprintf(stderr,
                     "A wait of the test did not return within its bound and %lld s more: "
                     "an event loop inside it (a modal window?) kept it from its clock.\n",
                     static_cast<long long>(WaitBound::kGrace.count()));
        std::fflush(stderr);
        std::abort();
      }
    }
  }
};

Watcher& watcher() {
  // The watcher is never destroyed, so the detached thread's pointer to it stays valid until the
  // program exits.
  static Watcher* instance = new Watcher;
  return *instance;
}

}  // namespace

WaitBound::WaitBound(std::chrono::milliseconds bound) {
  auto& w = watcher();
  std::lock_guard lock(w.mutex);
  id_ = w.next++;
  w.deadlines.emplace(id_, Clock::now() + bound + kGrace);
  w.changed.notify_one();
}

WaitBound::~WaitBound() {
  auto& w = watcher();
  std::lock_guard lock(w.mutex);
  w.deadlines.erase(id_);
  w.changed.notify_one();
}

}  // namespace testsupport
