// Modifiers that run work as the content comes and goes: appear, disappear and tasks.
#include <foundation/DispatchQueue.h>
#include <atomic>
#include <utility>

#include "MakeView.h"
#include "ui/Task.h"
#include "ui/node/Modifier.h"

namespace ui {
namespace detail {
namespace {

// Runs an action when the node appears and another when it disappears. appeared is gated by
// node.appeared, so appear_ runs at most once while that flag stays set. This class never clears
// the flag, and disappeared has no guard, so disappear_ runs on every call.
class LifecycleView final : public Modifier {
 public:
  LifecycleView(AnyView content, std::function<void()> appear, std::function<void()> disappear)
      : Modifier(std::move(content)),
        appear_(std::move(appear)),
        disappear_(std::move(disappear)) {}
  std::string name() const override { return "Lifecycle"; }
  bool ignoresProposedHeight(const Node& node) const override {
    return contentIgnoresProposedHeight(node);
  }
  void appeared(Node& node) const override {
    if (node.appeared) return;
    node.appeared = true;
    if (appear_) appear_();
  }
  void disappeared(Node&) const override {
    if (disappear_) disappear_();
  }

 private:
  std::function<void()> appear_, disappear_;
};

// Starts work_ when the node appears and cancels it when the node disappears or the id changes.
// Per-node Running state holds the shared cancellation flag given to the work's TaskContext, along
// with the id that run was started for.
class TaskView final : public Modifier {
 public:
  TaskView(AnyView content, std::optional<Identity> id, std::function<void(TaskContext&)> work)
      : Modifier(std::move(content)), id_(std::move(id)), work_(std::move(work)) {}
  std::string name() const override { return "Task"; }
  bool ignoresProposedHeight(const Node& node) const override {
    return contentIgnoresProposedHeight(node);
  }
  struct Running {
    std::shared_ptr<std::atomic<bool>> token;
    std::optional<Identity> id;
  };
  void appeared(Node& node) const override {
    node.appeared = true;
    auto& running = node.local<Running>();
    // A run already active for the same id is left alone. Two absent ids compare equal, so a task
    // without an id starts once per appearance.
    if (running.token && running.id == id_) return;
    // Cancelling only sets the flag the old context shares; the old work is not interrupted and
    // must check it.
    if (running.token) running.token->store(true);
    running.token = std::make_shared<std::atomic<bool>>(false);
    running.id = id_;
    TaskContext context(running.token);
    // The work starts synchronously inside appeared.
    work_(context);
  }
  void didUpdate(Node& node) const override {
    auto* running = node.localIfAny<Running>();
    // An id change while a run is active hands the node to the host's nodeAppeared. This goes back
    // through appeared, where the id mismatch cancels the old run and starts a new one.
    if (running && running->token && !(running->id == id_)) node.host().nodeAppeared(node);
  }
  void disappeared(Node& node) const override {
    auto& running = node.local<Running>();
    if (running.token) running.token->store(true);
    // Dropping the token makes the next appeared start fresh even for the same id.
    running.token.reset();
  }

 private:
  std::optional<Identity> id_;
  std::function<void(TaskContext&)> work_;
};

}  // namespace

}  // namespace detail

using namespace detail;

AnyView AnyView::onAppear(std::function<void()> action) const {
  return makeView<LifecycleView>(*this, std::move(action), nullptr);
}
AnyView AnyView::onDisappear(std::function<void()> action) const {
  return makeView<LifecycleView>(*this, nullptr, std::move(action));
}
AnyView AnyView::task(std::function<void(TaskContext&)> work) const {
  return makeView<TaskView>(*this, std::nullopt, std::move(work));
}
AnyView AnyView::task(Identity id, std::function<void(TaskContext&)> work) const {
  return makeView<TaskView>(*this, std::move(id), std::move(work));
}
void TaskContext::onMain(std::function<void()> work) const {
  // The flag is read when the block runs on the main queue, not when it is posted. Work posted
  // before a cancellation is therefore skipped if the cancellation lands first.
  foundation::DispatchQueue::main().async([cancelled = cancelled_, work = std::move(work)] {
    if (!cancelled->load()) work();
  });
}
std::function<void(std::function<void()>)> TaskContext::mainPoster() const {
  // The poster holds a copy of the context, which keeps the shared flag alive for as long as the
  // poster exists.
  return [self = *this](std::function<void()> work) { self.onMain(std::move(work)); };
}

}  // namespace ui
