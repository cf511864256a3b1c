#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/ObservableObject.h"

namespace panel {

// What the panel does when a property of the model changes. A reaction follows one property;
// it runs once the model operation that stored it is over (when `run` is next called), and only
// when the value is another than the one it saw last, with both. Reactions go with this object.
// Main thread only.
class ModelReactions {
 public:
  // `due` asks for `run` to be called soon, once the operation at hand is over.
  explicit ModelReactions(std::function<void()> due) : due_(std::move(due)) {}
  ModelReactions(const ModelReactions&) = delete;
  ModelReactions& operator=(const ModelReactions&) = delete;

  // `seen`: the value the reaction takes as seen before its first run.
  template <class T>
  void on(foundation::Published<T>& property, T seen,
          std::function<void(const T& before, const T& now)> react) {
    auto reaction = std::make_unique<Reaction>();
    reaction->run = [&property, seen = std::move(seen), react = std::move(react)]() mutable {
      if (property.get() == seen) return;
      T before = std::exchange(seen, property.get());
      react(before, seen);
    };
    Reaction* raw = reaction.get();
    subscriptions_.push_back(property.subscribeChanges([this, raw] {
      raw->due = true;
      if (!scheduled_) {
        scheduled_ = true;
        due_();
      }
    }));
    reactions_.push_back(std::move(reaction));
  }

  bool isDue() const { return scheduled_; }
  // Runs the reactions that are due, in the order they were made, and then those that their own
  // changes of the model made due. Reactions that keep changing the model are left for the next
  // call after a few rounds, so that other work still runs.
  void run();

 private:
  struct Reaction {
    bool due = false;
    std::function<void()> run;
  };
  std::function<void()> due_;
  bool scheduled_ = false;
  std::vector<std::unique_ptr<Reaction>> reactions_;
  std::vector<foundation::Cancellable> subscriptions_;
};

}  // namespace panel
