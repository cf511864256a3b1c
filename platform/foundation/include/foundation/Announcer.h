#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/Cancellable.h"

namespace foundation {

// Tells its observers of one kind of event, in the order they subscribed, each exactly once per
// announcement. An observer may unsubscribe itself or others meanwhile, and may destroy the
// announcer. Main thread only.
template <class... Args>
class Announcer {
 public:
  Announcer() = default;
  Announcer(const Announcer&) = delete;
  Announcer& operator=(const Announcer&) = delete;

  [[nodiscard]] Cancellable subscribe(std::function<void(Args...)> observer) {
    if (!observers_) observers_ = std::make_shared<Observers>();
    const std::uint64_t key = observers_->next++;
    observers_->byKey.emplace(key, std::move(observer));
    return Cancellable([weak = std::weak_ptr<Observers>(observers_), key] {
      if (const auto observers = weak.lock()) observers->byKey.erase(key);
    });
  }

  void announce(const Args&... args) const {
    if (!observers_ || observers_->byKey.empty()) return;
    const auto observers = observers_;  // alive should an observer destroy this announcer
    std::vector<std::uint64_t> keys;
    keys.reserve(observers->byKey.size());
    for (const auto& [key, observer] : observers->byKey) keys.push_back(key);
    for (const auto key : keys) {
      const auto found = observers->byKey.find(key);
      if (found == observers->byKey.end()) continue;  // unsubscribed by an earlier one
      const auto observer = found->second;
      observer(args...);
    }
  }

 private:
  struct Observers {
    std::uint64_t next = 0;
    std::map<std::uint64_t, std::function<void(Args...)>> byKey;
  };
  // Made with the first subscription: most properties are never observed on their own.
  std::shared_ptr<Observers> observers_;
};

}  // namespace foundation
