#include "URLSessionCurlEngine.h"

#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <vector>

#include "foundation/ThreadName.h"

namespace foundation::detail {
namespace {

// Engines whose thread may still run when the program exits. The libraries libcurl brings free
// their state in exit handlers; a thread still inside them crashed the exit. Never destroyed:
// the exit handler reads it.
struct RunningEngines {
  std::mutex mutex;
  std::vector<std::weak_ptr<CurlEngine>> engines;
};

RunningEngines& runningEngines() {
  static auto* const engines = new RunningEngines;
  return *engines;
}

void stopRunningEngines() {
  std::vector<std::shared_ptr<CurlEngine>> engines;
  {
    RunningEngines& running = runningEngines();
    std::lock_guard lock(running.mutex);
    for (const auto& weak : running.engines) {
      if (auto engine = weak.lock()) engines.push_back(std::move(engine));
    }
    running.engines.clear();
  }
  for (const auto& engine : engines) engine->shutDown();
}

// Before the engine loads libcurl: OpenSSL, told so as it is loaded, keeps its state through the
// exit (CurlOnDemand.cpp); the libraries' own finalisers run after every exit handler.
void stopAtExit(const std::shared_ptr<CurlEngine>& engine) {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(stopRunningEngines); });
  RunningEngines& running = runningEngines();
  std::lock_guard lock(running.mutex);
  std::erase_if(running.engines, [](const auto& weak) { return weak.expired(); });
  running.engines.push_back(engine);
}

CURLM* newMultiHandle() {
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURLM* multi = curl_multi_init();
  if (!multi) throw std::runtime_error("curl_multi_init failed");
  return multi;
}

// The wake-up interrupts the wait for commands. With nothing in flight the thread sleeps until
// one comes (libcurl takes no infinite wait; this is weeks). While transfers run the wait is
// short, so that their idle time-outs are checked often enough to fire on time.
constexpr int kPollTimeoutIdleMs = std::numeric_limits<int>::max();
constexpr int kPollTimeoutWhileTransferringMs = 200;

}  // namespace

CurlEngine::CurlEngine() = default;

CurlEngine::~CurlEngine() {
  if (!multi_) return;
  for (const auto& [easy, owner] : transfers_) curl_multi_remove_handle(multi_, easy);
  curl_multi_cleanup(multi_);
}

std::shared_ptr<CurlEngine> CurlEngine::start() {
  std::shared_ptr<CurlEngine> engine(new CurlEngine());
  stopAtExit(engine);
  // The thread shares ownership so that a detached loop can finish after its owner is gone.
  std::lock_guard lock(engine->mutex_);
  engine->thread_ = std::thread([engine] {
    foundation::setCurrentThreadName("quill-http");
    engine->run();
  });
  engine->threadId_ = engine->thread_.get_id();
  return engine;
}

void CurlEngine::post(std::function<void()> command) {
  CURLM* multi = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    commands_.push_back(std::move(command));
    multi = multi_;
  }
  // Before the thread made its handle it has not begun to wait: it runs the command first.
  if (multi) curl_multi_wakeup(multi);
}

void CurlEngine::shutDown() {
  CURLM* multi = nullptr;
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    multi = multi_;
    thread = std::move(thread_);
  }
  if (multi) curl_multi_wakeup(multi);
  if (!thread.joinable()) return;
  if (isCurrent()) {
    thread.detach();
  } else {
    thread.join();
  }
}

bool CurlEngine::add(CURL* easy, CurlTransfer* owner) {
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK) return false;
  transfers_[easy] = owner;
  return true;
}

void CurlEngine::remove(CURL* easy) {
  if (transfers_.erase(easy) != 0) curl_multi_remove_handle(multi_, easy);
}

void CurlEngine::run() {
  // Made here: libcurl is loaded and set up with it, milliseconds the UI thread does not wait.
  CURLM* const multi = newMultiHandle();
  {
    std::lock_guard lock(mutex_);  // start() has stored threadId_
    multi_ = multi;
  }
  for (;;) {
    std::deque<std::function<void()>> commands;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      commands.swap(commands_);
    }
    for (auto& command : commands) {
      command();
      command = nullptr;  // what it captured may end the session; let that happen here
    }
    int running = 0;
    curl_multi_perform(multi_, &running);
    takeFinishedTransfers();
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      if (!commands_.empty()) continue;
    }
    curl_multi_poll(multi_, nullptr, 0,
                    transfers_.empty() ? kPollTimeoutIdleMs : kPollTimeoutWhileTransferringMs,
                    nullptr);
  }
}

void CurlEngine::takeFinishedTransfers() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    const auto it = transfers_.find(easy);
    if (it == transfers_.end()) continue;
    CurlTransfer* owner = it->second;
    transfers_.erase(it);
    curl_multi_remove_handle(multi_, easy);
    owner->transferFinished(easy, result);
  }
}

}  // namespace foundation::detail
