#pragma once

#include <chrono>

namespace testsupport {

// Ends the test program when a wait outlives its bound by a grace period: a nested event loop
// (a modal alert) run inside the wait would keep it from ever looking at its clock again, and a
// desktop test that hangs holds the display every later test waits for. Bounds nest.
class WaitBound {
 public:
  explicit WaitBound(std::chrono::milliseconds bound);
  ~WaitBound();
  WaitBound(const WaitBound&) = delete;
  WaitBound& operator=(const WaitBound&) = delete;

  static constexpr std::chrono::seconds kGrace{20};

 private:
  unsigned long id_;
};

}  // namespace testsupport
