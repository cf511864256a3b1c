/*
 * Exposes the view tree's elements to Qt accessibility, and through it AT-SPI, as interfaces with
 * no QObject behind them. A factory installed once gives the ViewWidget an interface whose
 * children are the tree's top elements followed by a standing announcement, if any. AccessibleTree
 * makes and registers one interface per element key, caches each element's child list per frame,
 * and stores in each interface the description the reader was last told. After each frame,
 * frameSettled drops interfaces whose element went, tells which children came and went, reports
 * selection moves, and emits name, description, state and text events from the difference between
 * what was told and what is now. Hosted Qt widgets answer with Qt's own widget interfaces, named
 * from their element.
 */
#include "ui/qt/ViewAccessibility.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "AtspiSignals.h"
#include "ui/qt/QtWidgetFactory.h"
#include "ui/qt/ViewWidget.h"

namespace ui::qt {
namespace {

// Roles with no Qt counterpart (group, none, hostedWidget) fall through to Grouping.
QAccessible::Role qtRole(AccessibilityRole role) {
  switch (role) {
    case AccessibilityRole::button:
      return QAccessible::PushButton;
    case AccessibilityRole::checkBox:
      return QAccessible::CheckBox;
    case AccessibilityRole::radioButton:
      return QAccessible::RadioButton;
    case AccessibilityRole::staticText:
      return QAccessible::StaticText;
    case AccessibilityRole::heading:
      return QAccessible::Heading;
    case AccessibilityRole::list:
      return QAccessible::List;
    case AccessibilityRole::listItem:
      return QAccessible::ListItem;
    case AccessibilityRole::link:
      return QAccessible::Link;
    case AccessibilityRole::image:
      return QAccessible::Graphic;
    case AccessibilityRole::table:
      return QAccessible::Table;
    case AccessibilityRole::tableRow:
      return QAccessible::Row;
    case AccessibilityRole::tableCell:
      return QAccessible::Cell;
    // Read-only text a reader reads with its caret: "text" on the bus.
    case AccessibilityRole::text:
      return QAccessible::EditableText;
    case AccessibilityRole::group:
    case AccessibilityRole::none:
    case AccessibilityRole::hostedWidget:
      break;
  }
  return QAccessible::Grouping;
}

// Checkable and selectable are set only when the description carries a value, so an element whose
// checked is false still reads as an unchecked checkbox, while one with no value reads as not
// checkable.
QAccessible::State qtState(const AccessibilityDescription& d) {
  QAccessible::State s;
  s.focusable = d.focusable;
  s.focused = d.focused;
  s.disabled = !d.enabled;
  if (d.checked) {
    s.checkable = true;
    s.checked = *d.checked;
  }
  if (d.selected) {
    s.selectable = true;
    s.selected = *d.selected;
  }
  // Elements with text or links are given the text interface in interface_cast; these flags tell
  // the reader that text is read-only and may span lines.
  if (d.role == AccessibilityRole::text || d.hasLinks) {
    s.readOnly = true;
    s.multiLine = true;
  }
  if (d.role == AccessibilityRole::link) s.linked = true;
  return s;
}

// The interface of one element. Its children and description are asked of the element every
// time (a frame may have changed them); the tree keeps what it last told the reader.
class ElementInterface : public QAccessibleInterface,
                         public QAccessibleActionInterface,
                         public QAccessibleTextInterface {
 public:
  ElementInterface(AccessibleTree& tree, AccessibleElement element)
      : tree_(tree), element_(std::move(element)) {}
  ~ElementInterface() override = default;

  const AccessibleElement& element() const { return element_; }
  // frameSettled compares this against the current description and then replaces it; the focus and
  // selection paths also refresh it when they announce, so one change is not told twice.
  AccessibilityDescription told;

  bool isValid() const override { return element_.isValid(); }
  // With no QObject behind it, Qt knows this interface only by the Id it was registered under.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return tree_.view().window()->windowHandle(); }
  QAccessibleInterface* parent() const override {
    const AccessibleElement p = element_.parent();
    if (!p.isValid()) return nullptr;
    // The root's interface is the view widget's, not an ElementInterface.
    if (p.isRoot()) return tree_.viewInterface();
    return tree_.interfaceFor(p);
  }
  QAccessibleInterface* child(int index) const override {
    const auto& children = tree_.childrenOf(element_);
    if (index < 0 || index >= int(children.size())) return nullptr;
    return tree_.interfaceFor(children[std::size_t(index)]);
  }
  int childCount() const override { return int(tree_.childrenOf(element_).size()); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto& children = tree_.childrenOf(element_);
    for (std::size_t i = 0; i < children.size(); ++i)
      if (tree_.interfaceFor(children[i]) == child) return int(i);
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const auto& children = tree_.childrenOf(element_);
    // Walks from the last child to the first, so where rectangles overlap the later child wins;
    // both point and rectangles are in screen coordinates.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      QAccessibleInterface* c = tree_.interfaceFor(*it);
      if (c && c->rect().contains(x, y)) return c;
    }
    return nullptr;
  }
  QString text(QAccessible::Text t) const override {
    const AccessibilityDescription d = element_.describe();
    switch (t) {
      case QAccessible::Name:
        return QString::fromStdString(d.name);
      case QAccessible::Description:
      // The element's value answers both Description and Value; every other text kind is empty.
      case QAccessible::Value:
        return QString::fromStdString(d.value);
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const auto frame = element_.frame();
    if (!frame) return {};
    // toAlignedRect rounds outward to whole pixels: x 10.4 and width 20.2 span 10.4 to 30.6 and
    // become x 10, width 21, before mapping from the view to the screen.
    const QRect local = QRectF(frame->x, frame->y, frame->width, frame->height).toAlignedRect();
    return QRect(tree_.view().mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return qtRole(element_.describe().role); }
  QAccessible::State state() const override {
    QAccessible::State s = qtState(element_.describe());
    // A hidden view marks every element invisible whatever its description says.
    if (!tree_.view().isVisible()) s.invisible = true;
    // What the reader was told has the keyboard (a list whose scroll view holds it).
    if (tree_.isFocused(element_)) s.focusable = s.focused = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The action interface is offered always, even when actionNames turns out empty.
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    if (type == QAccessible::TextInterface) {
      const AccessibilityDescription d = element_.describe();
      // Checked against the current description on each query, so an element gains or loses the
      // text interface as it changes.
      if (d.hasText || d.hasLinks) return static_cast<QAccessibleTextInterface*>(this);
    }
    return nullptr;
  }

  // Pressing, toggling and taking the focus.
  QStringList actionNames() const override {
    const AccessibilityDescription d = element_.describe();
    QStringList names;
    // A checkbox offers toggle, any other actionable element press; doAction runs perform for
    // either.
    if (d.actionable && d.enabled)
      names << (d.role == AccessibilityRole::checkBox ? toggleAction() : pressAction());
    if (d.focusable && d.enabled) names << setFocusAction();
    return names;
  }
  void doAction(const QString& name) override {
    if (name == pressAction() || name == toggleAction())
      element_.perform();
    else if (name == setFocusAction())
      element_.focus();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  // The whole text of a message (or a paragraph's, links and all), made once a frame however
  // often the reader asks; nothing of it is selected or has a caret.
  QString wholeText() const {
    const std::uint64_t frame = tree_.view().host().frameCount();
    // Keyed on the frame count: the text is rebuilt at most once a frame, and toldText is set as
    // it is, so frameSettled can read the previous text before asking for the new one.
    if (!textRead_ || textFrame_ != frame) {
      const AccessibilityDescription d = element_.describe();
      // An element without text of its own reads as its name.
      toldText = d.hasText ? element_.text() : d.name;
      text_ = QString::fromStdString(toldText);
      textFrame_ = frame;
      textRead_ = true;
    }
    return text_;
  }
  bool textRead() const { return textRead_; }
  // The text as the reader last read it.
  mutable std::string toldText;
  // No selection or caret exists: these report nothing and ignore changes.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override {
    const QString all = wholeText();
    // end below zero means to the end; with ten characters text(3, -1) gives seven, and text(12,
    // 15) clamps both to 10 and gives an empty string.
    start = std::clamp(start, 0, int(all.size()));
    end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
    return all.mid(start, end - start);
  }
  int characterCount() const override { return int(wholeText().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 protected:
  AccessibleTree& tree_;

 private:
  AccessibleElement element_;
  // Mutable because wholeText, a const method, fills them lazily.
  mutable bool textRead_ = false;
  mutable std::uint64_t textFrame_ = 0;
  mutable QString text_;
};

// A table: its cells are its children, found by the row and column each says it stands in.
class TableElementInterface final : public ElementInterface, public QAccessibleTableInterface {
 public:
  using ElementInterface::ElementInterface;
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return ElementInterface::interface_cast(type);
  }
  // Scans the children on each lookup; a cell without a position never matches.
  QAccessibleInterface* cellAt(int row, int column) const override {
    for (const auto& child : tree_.childrenOf(element()))
      if (child.describe().cell == TableCellPosition{row, column}) return tree_.interfaceFor(child);
    return nullptr;
  }
  int rowCount() const override { return extent().row; }
  int columnCount() const override { return extent().column; }
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QString columnDescription(int) const override { return {}; }
  QString rowDescription(int) const override { return {}; }
  int selectedCellCount() const override { return 0; }
  QList<QAccessibleInterface*> selectedCells() const override { return {}; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  // One past the last row and column of its cells.
  TableCellPosition extent() const {
    // One past the largest row and column among positioned children, starting from a default
    // position: a cell at row 2, column 1 makes the extent at least 3 rows and 2 columns.
    TableCellPosition most;
    for (const auto& child : tree_.childrenOf(element()))
      if (const auto cell = child.describe().cell) {
        most.row = std::max(most.row, cell->row + 1);
        most.column = std::max(most.column, cell->column + 1);
      }
    return most;
  }
};

// A cell of such a table.
class CellElementInterface final : public ElementInterface, public QAccessibleTableCellInterface {
 public:
  using ElementInterface::ElementInterface;
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableCellInterface)
      return static_cast<QAccessibleTableCellInterface*>(this);
    return ElementInterface::interface_cast(type);
  }
  bool isSelected() const override { return false; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  // Every cell spans one row and one column; a cell without a position reports the default one.
  int columnIndex() const override { return position().column; }
  int rowIndex() const override { return position().row; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  // Takes the cell's parent element's interface as its table.
  QAccessibleInterface* table() const override { return parent(); }

 private:
  TableCellPosition position() const {
    return element().describe().cell.value_or(TableCellPosition{});
  }
};

// A message for the reader to say: a notification, which Orca reads out as it shows.
class AnnouncementInterface final : public QAccessibleInterface {
 public:
  AnnouncementInterface(AccessibleTree& tree, QString message)
      : tree_(tree), message_(std::move(message)) {}
  bool isValid() const override { return true; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return tree_.view().window()->windowHandle(); }
  // Always listed under the view widget as its last child, which ViewWidgetInterface::child
  // reaches at the index equal to the element count.
  QAccessibleInterface* parent() const override { return tree_.viewInterface(); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? message_ : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!tree_.view().isVisible()) s.invisible = true;
    return s;
  }

 private:
  AccessibleTree& tree_;
  QString message_;
};

// The view widget: its children are the tree's top elements, not its Qt children, and after
// them the announcement standing, if any.
class ViewWidgetInterface final : public QAccessibleWidget {
 public:
  explicit ViewWidgetInterface(ViewWidget* view) : QAccessibleWidget(view, QAccessible::Pane) {}
  ViewWidget* view() const { return static_cast<ViewWidget*>(widget()); }
  AccessibleElement root() const { return view()->host().accessibleRoot(); }
  QAccessibleInterface* child(int index) const override {
    const auto& children = view()->accessibleTree().childrenOf(root());
    // The index equal to the element count is the announcement's slot; announcement() returns null
    // when none stands, matching childCount, which adds one only then.
    if (index == int(children.size())) return view()->accessibleTree().announcement();
    if (index < 0 || index >= int(children.size())) return nullptr;
    return view()->accessibleTree().interfaceFor(children[std::size_t(index)]);
  }
  int childCount() const override {
    return int(view()->accessibleTree().childrenOf(root()).size()) +
           (view()->accessibleTree().announcement() ? 1 : 0);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto& children = view()->accessibleTree().childrenOf(root());
    for (std::size_t i = 0; i < children.size(); ++i)
      if (view()->accessibleTree().interfaceFor(children[i]) == child) return int(i);
    // The announcement is matched after the elements, at the last index.
    if (child && child == view()->accessibleTree().announcement()) return int(children.size());
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const auto& children = view()->accessibleTree().childrenOf(root());
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      QAccessibleInterface* c = view()->accessibleTree().interfaceFor(*it);
      if (c && c->rect().contains(x, y)) return c;
    }
    return nullptr;
  }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
  // Returning null leaves any other object to Qt's own factories.
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (auto* view = dynamic_cast<ViewWidget*>(widget)) return new ViewWidgetInterface(view);
  // A window of ours is a plain QWidget, which Qt would call a filler: a window, named by its
  // title.
  if (widget->isWindow() && std::string_view(widget->metaObject()->className()) == "QWidget" &&
      widget->findChild<ViewWidget*>())
    return new QAccessibleWidget(widget, QAccessible::Window);
  // Anything else gets Qt's default interface.
  return nullptr;
}

}  // namespace

void installViewAccessibility() {
  // A function-local static is initialised once, so repeated calls install the factory only once.
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)installed;
}

AccessibleTree::AccessibleTree(ViewWidget& view) : view_(view) {}

AccessibleTree::~AccessibleTree() {
  // Every interface the tree registered, and a standing announcement, stays in Qt's registry until
  // deleted here.
  for (const auto& [key, id] : made_) QAccessible::deleteAccessibleInterface(id);
  if (announcement_) QAccessible::deleteAccessibleInterface(announcement_);
}

bool AccessibleTree::isFocused(const AccessibleElement& element) const {
  // focused_ is empty when no element, or a hosted widget, holds the focus.
  return focused_ && *focused_ == keyOf(element);
}

QAccessibleInterface* AccessibleTree::announcement() const {
  // announcement_ holds the registered Id, with 0 meaning none stands.
  return announcement_ ? QAccessible::accessibleInterface(announcement_) : nullptr;
}

// How long an announcement stands among the window's elements: long enough for a reader to
// take it in, not so long that flat review finds it later.
constexpr int kAnnouncementMilliseconds = 8000;

void AccessibleTree::dropAnnouncement() {
  QAccessibleInterface* standing = announcement();
  if (!standing) return;
  // Path and index are taken while the announcement still counts among the view's children, since
  // it is the last one; afterwards the interface is gone.
  const QString path = atspi::pathOf(standing);
  const int index = viewInterface()->childCount() - 1;
  // announcement_ is reset before the removal is told, so childCount no longer counts it.
  QAccessible::deleteAccessibleInterface(std::exchange(announcement_, 0));
  atspi::sendChildrenChanged(viewInterface(), false, index, path);
}

void AccessibleTree::announce(const std::string& message) {
  // Nothing is made while no assistive client is listening, or for an empty message.
  if (!QAccessible::isActive() || message.empty()) return;
  dropAnnouncement();
  auto* iface = new AnnouncementInterface(*this, QString::fromStdString(message));
  announcement_ = QAccessible::registerAccessibleInterface(iface);
  // Once registered, the announcement is counted, so childCount - 1 is its index.
  atspi::sendChildrenChanged(viewInterface(), true, viewInterface()->childCount() - 1,
                             atspi::pathOf(iface));
  QAccessibleEvent shown(iface, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
  // Each announcement bumps the count: announce A (1), then B three seconds later (2); A's timer
  // at eight seconds sees 2 and leaves B, which goes at eleven.
  const std::uint64_t which = ++announcements_;
  // With the view as context, Qt drops the timer if the view is destroyed first, so this never
  // outlives the tree.
  QTimer::singleShot(kAnnouncementMilliseconds, &view_, [this, which] {
    if (which == announcements_) dropAnnouncement();
  });
}

QAccessibleInterface* AccessibleTree::viewInterface() const {
  return QAccessible::queryAccessibleInterface(&view_);
}

QAccessibleInterface* AccessibleTree::interfaceFor(const AccessibleElement& element) {
  if (!element.isValid()) return nullptr;
  if (element.isRoot()) return viewInterface();
  // Hosted widgets get Qt's own widget interface and are not registered in made_.
  if (HostedWidget* hosted = element.hostedWidget()) {
    auto* w = dynamic_cast<QtHostedWidget*>(hosted);
    QWidget* widget = w ? w->widget() : nullptr;
    if (!widget) return nullptr;
    // Named by the view's label, else (a field) by its placeholder, as its title.
    QString name = QString::fromStdString(element.describe().name);
    if (auto* line = qobject_cast<QLineEdit*>(widget); line && name.isEmpty())
      name = line->placeholderText();
    if (auto* editor = qobject_cast<QTextEdit*>(widget); editor && name.isEmpty())
      name = editor->placeholderText();
    // Set only on a difference, so repeated queries do not rename the widget each time.
    if (widget->accessibleName() != name) widget->setAccessibleName(name);
    return QAccessible::queryAccessibleInterface(widget);
  }
  const Key key = keyOf(element);
  // An Id may outlive its interface; then a new interface is made and its Id replaces the old one
  // under the same key.
  if (auto it = made_.find(key); it != made_.end())
    if (QAccessibleInterface* iface = QAccessible::accessibleInterface(it->second)) return iface;
  ElementInterface* iface = nullptr;
  switch (element.describe().role) {
    case AccessibilityRole::table:
      iface = new TableElementInterface(*this, element);
      break;
    case AccessibilityRole::tableCell:
      iface = new CellElementInterface(*this, element);
      break;
    default:
      iface = new ElementInterface(*this, element);
      break;
  }
  // What the reader will read from it now: changes are told against this.
  iface->told = element.describe();
  made_[key] = QAccessible::registerAccessibleInterface(iface);
  return iface;
}

const std::vector<AccessibleElement>& AccessibleTree::childrenOf(const AccessibleElement& element) {
  // Any element whose children are asked for gains an entry here, which tellChildren later treats
  // as a list the reader has read.
  Listed& listed = listed_[keyOf(element)];
  const std::uint64_t frame = view_.host().frameCount();
  // Refetched once per frame; an empty list is refetched on every call.
  if (listed.frame != frame || listed.children.empty()) {
    listed.set(element.children());
    listed.frame = frame;
  }
  return listed.children;
}

// Keys are kept beside the children so a removed child can still be found by key after its element
// has gone.
void AccessibleTree::Listed::set(std::vector<AccessibleElement> now) {
  children = std::move(now);
  keys.clear();
  for (const auto& child : children) keys.push_back(keyOf(child));
}

void AccessibleTree::focusMoved() {
  if (!QAccessible::isActive()) return;
  const AccessibleElement focused = view_.host().focusedAccessibleElement();
  // A hosted widget's own focus is told by Qt.
  if (!focused.isValid() || focused.hostedWidget()) {
    focused_.reset();
    return;
  }
  focused_ = keyOf(focused);
  if (QAccessibleInterface* iface = interfaceFor(focused)) {
    // told takes the focused state just announced, so frameSettled does not announce it again.
    if (auto* element = dynamic_cast<ElementInterface*>(iface)) element->told = focused.describe();
    QAccessibleEvent event(iface, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
  }
}

QAccessibleInterface* AccessibleTree::keyboardOwner() {
  // A Qt widget inside the view holding the keyboard, a hosted widget, comes first; otherwise the
  // focused element, or null.
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus != &view_ && view_.isAncestorOf(focus))
    return QAccessible::queryAccessibleInterface(focus);
  const AccessibleElement focused = view_.host().focusedAccessibleElement();
  return focused.isValid() && !focused.hostedWidget() ? interfaceFor(focused) : nullptr;
}

void AccessibleTree::tellSelections() {
  // Drops lists whose element has gone; each value is the list and the row last selected in it.
  for (auto it = selectedRows_.begin(); it != selectedRows_.end();)
    it = it->second.first.isValid() ? std::next(it) : selectedRows_.erase(it);
  for (const auto& change : view_.host().accessibilitySelectionsOfLastFrame()) {
    const AccessibleElement& row = change.row;
    const AccessibleElement list = row.parent();
    // Rows without a list parent, or directly under the root, are not followed.
    if (!row.isValid() || !list.isValid() || list.isRoot()) continue;
    auto [entry, isNew] = selectedRows_.try_emplace(list.key(), list, row);
    const AccessibleElement before = isNew ? AccessibleElement() : entry->second.second;
    entry->second.second = row;
    // A list that comes with a row selected has not moved its selection: only a row that
    // turned selected, or came selected where another was, is a move.
    if (change.appeared && (isNew || !before.isValid() || before == row)) continue;
    QAccessibleInterface* now = interfaceFor(row);
    if (!now) continue;
    // told is refreshed so frameSettled does not tell this row's change again.
    if (auto* element = dynamic_cast<ElementInterface*>(now)) element->told = row.describe();
    // The earlier row is told removed only when it differs from the new one and still has an
    // interface.
    if (before.isValid() && !(before == row))
      if (QAccessibleInterface* earlier = interfaceFor(before)) {
        if (auto* element = dynamic_cast<ElementInterface*>(earlier))
          element->told = before.describe();
        QAccessibleEvent removed(earlier, QAccessible::SelectionRemove);
        QAccessible::updateAccessibility(&removed);
      }
    QAccessibleEvent added(now, QAccessible::SelectionAdd);
    QAccessible::updateAccessibility(&added);
    // Readers follow the row from the control that has the keyboard (the input line above a
    // list, or the list itself), as from a combo box's field.
    QAccessibleInterface* owner = keyboardOwner();
    // With nothing in the view holding the keyboard, the list itself is named as the owner.
    atspi::sendActiveDescendantChanged(owner ? owner : interfaceFor(list), now);
  }
}

// gone holds interfaces deleted only after this call, so their Ids still give paths for the
// children that went.
void AccessibleTree::tellChildren(const std::map<Key, QAccessible::Id>& gone) {
  // Lists the reader has read and that changed: each child that came or went, once.
  for (auto it = listed_.begin(); it != listed_.end();) {
    auto& [key, listed] = *it;
    QAccessibleInterface* owner = nullptr;
    // A key whose first part is the root's and whose second is negative stands for the root
    // itself, owned by the view's interface.
    if (key.first == view_.host().accessibleRoot().key() && key.second < 0)
      owner = viewInterface();
    else if (auto made = made_.find(key); made != made_.end())
      owner = QAccessible::accessibleInterface(made->second);
    // A list whose owner no longer lives is forgotten; if asked for again it is listed anew.
    if (!owner || !owner->isValid()) {
      it = listed_.erase(it);
      continue;
    }
    const AccessibleElement element = owner == viewInterface()
                                          ? view_.host().accessibleRoot()
                                          : static_cast<ElementInterface*>(owner)->element();
    std::vector<AccessibleElement> now = element.children();
    if (now != listed.children) {
      const std::vector<AccessibleElement> before = listed.children;
      const std::vector<Key> beforeKeys = listed.keys;
      listed.set(now);
      // Removals are told from the last index down, so each index still matches the list as the
      // reader has it: before [a, b, c], now [a] tells c at 2, then b at 1.
      for (std::size_t i = before.size(); i-- > 0;) {
        if (std::find(now.begin(), now.end(), before[i]) != now.end()) continue;
        // Only a child the reader has an interface for was seen by it.
        QAccessible::Id id = 0;
        if (auto made = made_.find(beforeKeys[i]); made != made_.end()) id = made->second;
        // An interface deleted this frame was erased from made_ already; its Id comes from gone
        // instead.
        if (auto went = gone.find(beforeKeys[i]); went != gone.end()) id = went->second;
        // A child with no Id was never seen by the reader, so nothing is told for it.
        if (id)
          atspi::sendChildrenChanged(
              owner, false, int(i),
              QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(id));
      }
      for (std::size_t i = 0; i < now.size(); ++i) {
        if (std::find(before.begin(), before.end(), now[i]) != before.end()) continue;
        // New children get interfaces here so the reader can reach them, told at their index in
        // the new list.
        if (QAccessibleInterface* added = interfaceFor(now[i]))
          atspi::sendChildrenChanged(owner, true, int(i), atspi::pathOf(added));
      }
    }
    // Stamped with the current frame so childrenOf does not fetch the list again this frame.
    listed.frame = view_.host().frameCount();
    ++it;
  }
}

void AccessibleTree::frameSettled() {
  // Order matters: dead interfaces leave made_ before tellChildren so they are not taken as
  // owners, and are deleted only after it has built their paths.
  if (!QAccessible::isActive()) return;
  std::vector<std::pair<QAccessibleInterface*, QAccessible::Event>> events;
  std::vector<std::unique_ptr<QAccessibleEvent>> stateEvents;
  // Interfaces whose element went: their paths are still told as removed children.
  std::map<Key, QAccessible::Id> gone;
  for (const auto& [key, id] : made_) {
    auto* iface = static_cast<ElementInterface*>(QAccessible::accessibleInterface(id));
    // An interface turns invalid when its element has gone.
    if (!iface || !iface->isValid()) gone.emplace(key, id);
  }
  for (const auto& [key, id] : gone) made_.erase(key);
  tellChildren(gone);
  for (const auto& [key, id] : gone) {
    listed_.erase(key);
    if (focused_ == key) focused_.reset();
    QAccessible::deleteAccessibleInterface(id);
  }
  tellSelections();
  // What the reader was told of each element, against what it is now.
  for (const auto& [key, id] : made_) {
    auto* iface = static_cast<ElementInterface*>(QAccessible::accessibleInterface(id));
    if (!iface) continue;
    const AccessibilityDescription now = iface->element().describe();
    // The current description becomes what was told, so each change is told once.
    const AccessibilityDescription before = std::exchange(iface->told, now);
    if (now.name != before.name) events.emplace_back(iface, QAccessible::NameChanged);
    // A value change is told as a description change, matching text(), which answers Description
    // with the value.
    if (now.value != before.value) events.emplace_back(iface, QAccessible::DescriptionChanged);
    QAccessible::State changed;
    // Only the flags that changed are set, which is how the state-change event names them.
    changed.checked = now.checked != before.checked;
    changed.disabled = now.enabled != before.enabled;
    changed.focused = now.focused != before.focused;
    if (changed.checked || changed.disabled || changed.focused)
      stateEvents.push_back(std::make_unique<QAccessibleStateChangeEvent>(iface, changed));
    // A text the reader read: what changed in it since.
    if (!(now.hasText || now.hasLinks) || !iface->textRead()) continue;
    const std::string earlier = iface->toldText;
    const std::string after = iface->wholeText().toStdString();
    if (after != earlier) {
      // A streamed answer grows at its end: only what came is new.
      if (after.size() > earlier.size() && after.compare(0, earlier.size(), earlier) == 0) {
        const QString added = QString::fromStdString(after.substr(earlier.size()));
        stateEvents.push_back(std::make_unique<QAccessibleTextInsertEvent>(
            iface, int(QString::fromStdString(earlier).size()), added));
      } else {
        // Any other change is told as replacing the whole text from the start.
        stateEvents.push_back(std::make_unique<QAccessibleTextUpdateEvent>(
            iface, 0, QString::fromStdString(earlier), QString::fromStdString(after)));
      }
    }
  }
  // Events go out only after every difference is computed, with state and text events last.
  for (auto& [iface, type] : events) {
    QAccessibleEvent event(iface, type);
    QAccessible::updateAccessibility(&event);
  }
  for (auto& event : stateEvents) QAccessible::updateAccessibility(event.get());
}

}  // namespace ui::qt
