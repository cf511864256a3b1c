/*
 * Runs posted blocks on the main thread in posting order. Immediate blocks wait in a ready list
 * and timed blocks in an unsorted delayed list until a drain or run-one call finds them due. Any
 * thread may post: each post takes the shared mutex, then notifies the condition variable and
 * calls the wake-up handler outside the lock, so a blocked waiter or an outside event loop
 * notices. Draining and running must happen on the main thread; both first promote due delayed
 * blocks in deadline order, then run blocks one at a time with the lock released. MainRunLoop
 * alternates runOneIfDue and waitForWork until a predicate holds or a deadline passes.
 */
#include "foundation/DispatchQueue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/MainThread.h"

namespace foundation {

using Clock = std::chrono::steady_clock;

// Every field below is read and written only while mutex is held.
struct DispatchQueue::State {
  struct Delayed {
    Clock::time_point due;
    // Taken from nextSequence when posted; it orders blocks with equal deadlines by posting order
    // and identifies the entry a Cancellable removes.
    std::uint64_t sequence;
    Block block;
  };

  mutable std::mutex mutex;
  std::condition_variable posted;
  std::deque<Block> ready;
  std::vector<Delayed> delayed;  // kept unsorted; few entries at a time
  std::uint64_t nextSequence = 0;
  std::function<void()> wakeUp;

  // Moves every delayed block that is due to the ready list, earliest first.
  void promoteDue(Clock::time_point now) {
    std::vector<Delayed> due;
    for (auto it = delayed.begin(); it != delayed.end();) {
      if (it->due <= now) {
        due.push_back(std::move(*it));
        it = delayed.erase(it);
      } else {
        ++it;
      }
    }
    // Example: entries due at t=5 with sequence 3, t=5 with sequence 1 and t=2 with sequence 4 run
    // as 4, 1, 3.
    std::sort(due.begin(), due.end(), [](const Delayed& a, const Delayed& b) {
      return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
    });
    for (auto& d : due) ready.push_back(std::move(d.block));
  }
};

DispatchQueue::DispatchQueue() : state_(new State) {}
DispatchQueue::~DispatchQueue() {
  delete state_;
}

DispatchQueue& DispatchQueue::main() {
  // Deliberately leaked: blocks may still be posted while static objects are destroyed.
  static DispatchQueue* queue = new DispatchQueue;
  return *queue;
}

void DispatchQueue::async(Block block) {
  std::function<void()> wake;
  {
    std::lock_guard lock(state_->mutex);
    state_->ready.push_back(std::move(block));
    wake = state_->wakeUp;
  }
  // Both wake-ups happen after unlocking, so a woken waitForWork can take the mutex at once; the
  // handler is a copy taken under the lock.
  state_->posted.notify_all();
  if (wake) wake();
}

void DispatchQueue::asyncAfter(std::chrono::milliseconds delay, Block block) {
  std::function<void()> wake;
  {
    std::lock_guard lock(state_->mutex);
    state_->delayed.push_back({Clock::now() + delay, state_->nextSequence++, std::move(block)});
    wake = state_->wakeUp;
  }
  state_->posted.notify_all();
  if (wake) wake();
}

Cancellable DispatchQueue::cancellableAfter(std::chrono::milliseconds delay, Block block) {
  std::uint64_t sequence;
  std::function<void()> wake;
  {
    std::lock_guard lock(state_->mutex);
    sequence = state_->nextSequence++;
    state_->delayed.push_back({Clock::now() + delay, sequence, std::move(block)});
    wake = state_->wakeUp;
  }
  state_->posted.notify_all();
  if (wake) wake();
  return Cancellable([state = state_, sequence] {
    Block dropped;  // destroyed outside the lock: it may post in its destructor
    std::lock_guard lock(state->mutex);
    const auto found =
        std::find_if(state->delayed.begin(), state->delayed.end(),
                     [&](const State::Delayed& d) { return d.sequence == sequence; });
    // A block already promoted to the ready list, run or cancelled is not found here, so
    // cancelling it does nothing.
    if (found == state->delayed.end()) return;
    dropped = std::move(found->block);
    state->delayed.erase(found);
  });
}

bool DispatchQueue::isCurrent() const {
  return isMainThread();
}

std::size_t DispatchQueue::drain() {
  assertMainThread();
  // Blocks stay in the shared list until they run, so a nested drain (a modal loop inside a
  // block) takes up the older ones first and order holds.
  std::size_t due;
  {
    std::lock_guard lock(state_->mutex);
    // due counts only the blocks present now, so blocks posted by the running ones wait for the
    // next drain instead of extending this one.
    state_->promoteDue(Clock::now());
    due = state_->ready.size();
  }
  std::size_t ran = 0;
  for (; ran < due; ++ran) {
    Block block;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->ready.empty()) break;  // a nested drain ran them
      block = std::move(state_->ready.front());
      state_->ready.pop_front();
    }
    block();
  }
  return ran;
}

std::size_t DispatchQueue::pendingCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->ready.size();
}

std::optional<std::chrono::milliseconds> DispatchQueue::timeUntilNextDeadline() const {
  std::lock_guard lock(state_->mutex);
  if (!state_->ready.empty()) return std::chrono::milliseconds(0);
  if (state_->delayed.empty()) return std::nullopt;
  auto earliest = state_->delayed.front().due;
  for (const auto& d : state_->delayed) earliest = std::min(earliest, d.due);
  // Rounded up so a caller sleeping this long does not wake just before the deadline: 2.3 ms left
  // gives 3 ms, and a passed deadline is clamped to zero.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(earliest - Clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

void DispatchQueue::setWakeUpHandler(std::function<void()> handler) {
  std::lock_guard lock(state_->mutex);
  state_->wakeUp = std::move(handler);
}

bool DispatchQueue::runOneIfDue() {
  assertMainThread();
  Block block;
  {
    std::lock_guard lock(state_->mutex);
    state_->promoteDue(Clock::now());
    if (state_->ready.empty()) return false;
    block = std::move(state_->ready.front());
    state_->ready.pop_front();
  }
  block();
  return true;
}

void DispatchQueue::waitForWork(Clock::time_point until) {
  std::unique_lock lock(state_->mutex);
  if (!state_->ready.empty()) return;
  // Wakes at the earliest delayed deadline if it comes before until, or earlier when a post
  // notifies; an early return only makes the caller loop again.
  for (const auto& d : state_->delayed) until = std::min(until, d.due);
  state_->posted.wait_until(lock, until);
}

namespace MainRunLoop {

bool runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  auto& queue = DispatchQueue::main();
  const auto deadline = Clock::now() + timeout;
  while (!predicate()) {
    const bool ran = queue.runOneIfDue();
    // Checked even while blocks keep coming, e.g. one that reposts itself.
    if (Clock::now() >= deadline) return predicate();
    // Waits only when nothing ran, so a backlog of ready blocks runs without pauses.
    if (!ran) queue.waitForWork(deadline);
  }
  return true;
}

void runFor(std::chrono::milliseconds duration) {
  // A predicate that never holds makes runUntil run blocks until the whole duration has passed.
  runUntil([] { return false; }, duration);
}

}  // namespace MainRunLoop
}  // namespace foundation
