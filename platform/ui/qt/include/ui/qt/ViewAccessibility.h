#pragma once

#include <QAccessible>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/Accessibility.h"

namespace ui::qt {

class ViewWidget;

// What a screen reader sees of a ViewWidget: Qt accessibility interfaces over the elements of
// its view tree (ui/Accessibility.h), made when the reader asks for them, the window named by
// its title, the hosted widgets at their places, and the events for what changed: focus moves
// at once, state, name, text and children once a frame. Nothing runs while no assistive
// technology listens (QAccessible::isActive). Main thread only.
class AccessibleTree {
 public:
  explicit AccessibleTree(ViewWidget& view);
  ~AccessibleTree();
  AccessibleTree(const AccessibleTree&) = delete;
  AccessibleTree& operator=(const AccessibleTree&) = delete;

  ViewWidget& view() const { return view_; }
  QAccessibleInterface* viewInterface() const;
  // The interface of an element (the hosted widget's own for a hosted one).
  QAccessibleInterface* interfaceFor(const AccessibleElement& element);
  // The elements inside, listed once a frame.
  const std::vector<AccessibleElement>& childrenOf(const AccessibleElement& element);

  void focusMoved();
  // A frame changed the tree: tell the reader what changed in what it has looked at, and which
  // rows of the lists became the selected ones.
  void frameSettled();
  // Has the reader say `message` once: a notification that shows, last among the window's
  // elements, until the next one (or a while).
  void announce(const std::string& message);
  // The notification standing now, if any.
  QAccessibleInterface* announcement() const;

  // Whether the element is the one the reader was last told has the keyboard.
  bool isFocused(const AccessibleElement& element) const;

 private:
  using Key = std::pair<const void*, int>;
  static Key keyOf(const AccessibleElement& e) { return {e.key(), e.part()}; }
  struct Listed {
    std::vector<AccessibleElement> children;
    // Their keys as listed: a child that went has none any more, and is told gone by this.
    std::vector<Key> keys;
    std::uint64_t frame = 0;  // the host's frame they were listed in
    void set(std::vector<AccessibleElement> now);
  };

  void tellChildren(const std::map<Key, QAccessible::Id>& gone);
  void tellSelections();
  // The interface that has the keyboard in this window: a hosted widget's, or an element's.
  QAccessibleInterface* keyboardOwner();
  void dropAnnouncement();

  ViewWidget& view_;
  std::map<Key, QAccessible::Id> made_;
  std::map<Key, Listed> listed_;
  // The selected row of each list seen, by the list.
  std::map<const void*, std::pair<AccessibleElement, AccessibleElement>> selectedRows_;
  std::optional<Key> focused_;
  QAccessible::Id announcement_ = 0;
  std::uint64_t announcements_ = 0;
};

// Lets Qt find the interfaces of view widgets and of the windows that hold them. Once.
void installViewAccessibility();

}  // namespace ui::qt
