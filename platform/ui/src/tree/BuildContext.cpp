/*
 * Gives a view's build access to its node. State lives in the node's slots, taken one per request
 * in order, so the n-th request on every build gets the same slot; a slot remembers the type first
 * stored and throws logic_error when read as another. observe and keepForThisBuild add to the
 * node's per-build subscriptions, keepSubscribed to its persistent ones, and each change callback
 * invalidates the node through a weak handle.
 */
#include "ui/State.h"
#include "ui/node/Node.h"

#include <stdexcept>
#include <string>

namespace ui {

BuildContext::BuildContext(detail::Node& node) : node_(node) {}

const Environment& BuildContext::environment() const {
  return node_.environment();
}

std::weak_ptr<detail::NodeHandle> BuildContext::handle() const {
  return node_.handle();
}

std::shared_ptr<void>& BuildContext::nextSlot(const std::type_info& type) {
  auto& slots = node_.stateSlots();
  // The list grows on first use, so a build that asks for more state than before gets fresh empty
  // slots.
  if (next_ >= slots.size()) slots.resize(next_ + 1);
  auto& slot = slots[next_++];
  if (!slot.type) {
    slot.type = &type;
  } else if (*slot.type != type) {
    // The message names the slot index and both types.
    throw std::logic_error("state slot " + std::to_string(next_ - 1) + " of a view was made as " +
                           slot.type->name() + " and is now read as " + type.name() +
                           "; ask for state in the same order and types on every build");
  }
  return slot.value;
}

void BuildContext::keepSubscribed(foundation::ObservableObject& object) {
  // Captures only a weak handle, so the subscription does not keep the node alive.
  node_.persistentSubscriptions().push_back(
      object.subscribeWillChange([owner = handle()] { detail::invalidate(owner); }));
}

void BuildContext::observe(foundation::ObservableObject& object) {
  node_.buildSubscriptions().push_back(
      object.subscribeWillChange([owner = handle()] { detail::invalidate(owner); }));
}

void BuildContext::keepForThisBuild(foundation::Cancellable subscription) {
  node_.buildSubscriptions().push_back(std::move(subscription));
}

void BuildContext::observe(foundation::ChangeSource& property) {
  node_.buildSubscriptions().push_back(
      property.subscribeChanges([owner = handle()] { detail::invalidate(owner); }));
}

}  // namespace ui
