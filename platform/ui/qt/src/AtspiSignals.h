#pragma once

#include <QAccessible>
#include <QString>

namespace ui::qt::atspi {

// AT-SPI events that Qt 6.4's bridge does not send, or sends malformed, sent on the bridge's own
// connection to the accessibility bus so that readers take them as the program's. Each does
// nothing while Qt is off the bus.

// The object path Qt gives an interface on the bus.
QString pathOf(QAccessibleInterface* iface);

// object:active-descendant-changed: `source` (the control with the keyboard, or the list)
// now points at `child` (the selected row).
bool sendActiveDescendantChanged(QAccessibleInterface* source, QAccessibleInterface* child);

// object:children-changed:add or :remove of the child at `childPath`, `index` in `parent`,
// with the argument types readers expect (Qt 6.4 sends the child as a plain string, which
// libatspi drops with a dbind warning).
bool sendChildrenChanged(QAccessibleInterface* parent, bool added, int index,
                         const QString& childPath);

}  // namespace ui::qt::atspi
