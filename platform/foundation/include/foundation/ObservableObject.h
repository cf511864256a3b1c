#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "foundation/Announcer.h"

namespace foundation {

// A long-lived object whose observers are told before each of its changes. Main thread only
// (asserted in debug and sanitizer builds).
class ObservableObject {
 public:
  ObservableObject();
  virtual ~ObservableObject();
  ObservableObject(const ObservableObject&) = delete;
  ObservableObject& operator=(const ObservableObject&) = delete;

  // The observer runs synchronously before every change. It may unsubscribe itself or others.
  [[nodiscard]] Cancellable subscribeWillChange(std::function<void()> observer);

  // Tells every observer that a change is about to happen.
  void sendWillChange();

  std::size_t observerCount() const;

 private:
  struct Observers;
  std::shared_ptr<Observers> observers_;
};

// Something whose changes can be followed without knowing its type: a view observes the
// properties it reads through it.
class ChangeSource {
 public:
  virtual ~ChangeSource() = default;
  // The observer runs after every change is done. Main thread only.
  [[nodiscard]] virtual Cancellable subscribeChanges(std::function<void()> observer) = 0;
};

// A property of an ObservableObject: every store, even of an equal value, first tells the
// owner's observers, then stores, then tells the property's own observers with the new value
// (those who react to this property, not to every change of its owner).
template <class T>
class Published final : public ChangeSource {
 public:
  Published(ObservableObject* owner, T initial) : owner_(owner), value_(std::move(initial)) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  const T& get() const { return value_; }
  operator const T&() const { return value_; }  // NOLINT: reads like the plain value
  const T* operator->() const { return &value_; }
  // Counts the stores and in-place changes: a reader that saw this count sees the same value
  // while it holds, without comparing a value that may be large.
  std::uint64_t stores() const { return stores_; }

  void set(T value) {
    owner_->sendWillChange();
    value_ = std::move(value);
    ++stores_;
    didSet_.announce(value_);
  }
  Published& operator=(T value) {
    set(std::move(value));
    return *this;
  }
  // An in-place change publishes once; the own observers hear once the edit is done.
  template <class F>
  decltype(auto) modify(F&& edit) {
    owner_->sendWillChange();
    ++stores_;
    // Told once the edit is done; its result goes back as it is.
    struct TellWhenDone {
      Published& property;
      ~TellWhenDone() { property.didSet_.announce(property.value_); }
    } tell{*this};
    return std::forward<F>(edit)(value_);
  }

  // Told after each store and in-place change, even of an equal value.
  [[nodiscard]] Cancellable subscribe(std::function<void(const T&)> observer) {
    return didSet_.subscribe(std::move(observer));
  }
  [[nodiscard]] Cancellable subscribeChanges(std::function<void()> observer) override {
    return didSet_.subscribe([observer = std::move(observer)](const T&) { observer(); });
  }

 private:
  ObservableObject* owner_;
  T value_;
  std::uint64_t stores_ = 0;
  Announcer<const T&> didSet_;
};

}  // namespace foundation
