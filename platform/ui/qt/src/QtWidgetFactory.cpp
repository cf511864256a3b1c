#include "ui/qt/QtWidgetFactory.h"

#include <QAbstractTextDocumentLayout>
#include <QBackingStore>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <cmath>

#include "ui/qt/QtFonts.h"
#include "ui/qt/SchemePalette.h"

namespace ui::qt {

KeyEvent toKeyEvent(int key, Qt::KeyboardModifiers m, const QString& text, bool isRepeat) {
  KeyEvent e;
  e.modifiers = {bool(m & Qt::ShiftModifier), bool(m & Qt::ControlModifier),
                 bool(m & Qt::AltModifier), bool(m & Qt::MetaModifier)};
  e.isRepeat = isRepeat;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      e.key = Key::enter;
      return e;
    case Qt::Key_Tab:
      e.key = Key::tab;
      return e;
    case Qt::Key_Backtab:
      e.key = Key::tab;
      e.modifiers.shift = true;
      return e;
    case Qt::Key_Escape:
      e.key = Key::escape;
      return e;
    case Qt::Key_Space:
      e.key = Key::space;
      e.text = " ";
      return e;
    case Qt::Key_Backspace:
      e.key = Key::backspace;
      return e;
    case Qt::Key_Delete:
      e.key = Key::forwardDelete;
      return e;
    case Qt::Key_Up:
      e.key = Key::up;
      return e;
    case Qt::Key_Down:
      e.key = Key::down;
      return e;
    case Qt::Key_Left:
      e.key = Key::left;
      return e;
    case Qt::Key_Right:
      e.key = Key::right;
      return e;
    case Qt::Key_Home:
      e.key = Key::home;
      return e;
    case Qt::Key_End:
      e.key = Key::end;
      return e;
    case Qt::Key_PageUp:
      e.key = Key::pageUp;
      return e;
    case Qt::Key_PageDown:
      e.key = Key::pageDown;
      return e;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
      e.key = Key::modifier;
      return e;
    default:
      break;
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
    e.key = Key::function;
    e.text = "F" + std::to_string(key - Qt::Key_F1 + 1);
    return e;
  }
  // With Control the text is a control character; shortcuts want the letter.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    e.key = Key::character;
    const char letter = char('a' + (key - Qt::Key_A));
    e.text = (e.modifiers.shift && !e.modifiers.control) ? std::string(1, char(letter - 32))
                                                         : std::string(1, letter);
    if (!text.isEmpty() && !e.modifiers.control && !e.modifiers.alt) e.text = text.toStdString();
    return e;
  }
  if (!text.isEmpty() && text.at(0).isPrint()) {
    e.key = Key::character;
    e.text = text.toStdString();
    return e;
  }
  if (key >= 0x20 && key < 0x7f) {
    e.key = Key::character;
    e.text = std::string(1, char(key));
    return e;
  }
  e.key = Key::other;
  return e;
}

KeyEvent toKeyEvent(const QKeyEvent& k) {
  KeyEvent e = toKeyEvent(k.key(), k.modifiers(), k.text(), k.isAutoRepeat());
  // On xcb the native scan code is the X key code, the evdev code plus 8.
  const auto code = k.nativeScanCode();
  if (code > 8 && code < 264) e.physicalKey = int(code - 8);
  e.levelThree = k.modifiers().testFlag(Qt::GroupSwitchModifier);
  return e;
}

namespace {

// Offers keys to the view layer before the widget sees them; reports focus taken.
class KeyClaim final : public QObject {
 public:
  KeyClaim(QObject* parent, std::function<bool(const KeyEvent&)> filter,
           std::function<void()> focusTaken)
      : QObject(parent), filter_(std::move(filter)), focusTaken_(std::move(focusTaken)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && filter_) {
      auto* k = static_cast<QKeyEvent*>(event);
      return filter_(toKeyEvent(*k));
    }
    if (event->type() == QEvent::FocusIn && focusTaken_) {
      auto* f = static_cast<QFocusEvent*>(event);
      if (f->reason() != Qt::OtherFocusReason) focusTaken_();
    }
    return false;
  }

 private:
  std::function<bool(const KeyEvent&)> filter_;
  std::function<void()> focusTaken_;
};

void claimKeys(QWidget* w, QtWidgetFactory* f, const std::function<bool(const KeyEvent&)>& filter,
               const HostedWidgetEvents& events) {
  auto* claim = new KeyClaim(w, filter, events.focusTaken);
  w->installEventFilter(claim);
  (void)f;
}

std::string utf8(const QString& s) {
  return s.toStdString();
}

class LineEditWidget final : public QtHostedWidget {
 public:
  LineEditWidget(QtWidgetFactory& f, QWidget* parent, const TextFieldWidget& d,
                 HostedWidgetEvents events)
      : QtHostedWidget(f), edit_(new QLineEdit(parent)), desc_(d) {
    edit_->hide();
    QObject::connect(edit_, &QLineEdit::textEdited,
                     [this](const QString& text) { desc_.text.set(utf8(text)); });
    QObject::connect(edit_, &QLineEdit::returnPressed, [this] {
      if (desc_.onSubmit) desc_.onSubmit();
    });
    update(d);
    (void)events;
  }
  ~LineEditWidget() override { delete edit_.data(); }
  QWidget* widget() const override { return edit_; }
  void update(const WidgetDescription& description) override {
    desc_ = std::get<TextFieldWidget>(description);
    // Only a different text is set, so the caret and a composition stay where they are.
    const QString text = QString::fromStdString(desc_.text.get());
    if (edit_->text() != text) edit_->setText(text);
    edit_->setPlaceholderText(QString::fromStdString(desc_.placeholder));
    edit_->setEchoMode(desc_.secure ? QLineEdit::Password : QLineEdit::Normal);
    edit_->setFrame(desc_.style != TextFieldStyle::plain);
    edit_->setClearButtonEnabled(desc_.style == TextFieldStyle::search);
    if (desc_.font) edit_->setFont(QtFonts::shared().font(desc_.font->resolved()));
  }
  std::optional<Size> sizeThatFits(ProposedSize p) const override {
    const QSize hint = edit_->sizeHint();
    return Size{p.width.value_or(hint.width()), double(hint.height())};
  }

 private:
  QPointer<QLineEdit> edit_;
  TextFieldWidget desc_;
};

// An editor without a border shows what the window draws behind it. Painting the window there
// for every key (a translucent window's background, then the view tree's items) costs more than
// the text: the editor keeps what Qt painted behind it, read back from the window's backing
// store, and is opaque to Qt until what lies behind changes, so Qt paints nothing behind it.
class BackedTextEdit final : public QTextEdit {
 public:
  explicit BackedTextEdit(QWidget* parent) : QTextEdit(parent) {}

  // `duringPaint`: told while the window paints; Qt has left out what lies behind the editor
  // from this paint already, so the editor shows what it kept until the next one.
  void behindChanged(bool duringPaint) {
    if (stale_) return;
    stale_ = true;
    askedWhole_ = false;
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    readable_ = !duringPaint;
    if (readable_) {
      viewport()->update();
      return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
          readable_ = true;
          viewport()->update();
        },
        Qt::QueuedConnection);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (stale_ && readable_) {
      keepBehind(event->region());
    } else if (!behind_.isNull()) {
      QPainter painter(viewport());
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.setClipRegion(event->region());
      painter.drawImage(QPoint(), behind_);
    }
    QTextEdit::paintEvent(event);
  }

 private:
  // Qt has just painted the window behind the viewport, in `painted`: kept once that is all of
  // it that shows (a scroll view may cut the editor), and from then on the editor paints it.
  void keepBehind(const QRegion& painted) {
    QRegion shows = viewport()->visibleRegion();
    if (!mask().isEmpty()) shows &= mask().translated(-viewport()->pos());
    if (!(shows - painted).isEmpty()) {
      if (!askedWhole_) viewport()->update();
      askedWhole_ = true;
      return;
    }
    QBackingStore* store = window()->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return;
    const auto& image = *static_cast<const QImage*>(device);
    const qreal ratio = image.devicePixelRatio();
    const QPoint at = viewport()->mapTo(window(), QPoint());
    behind_ =
        image.copy(QRectF(QPointF(at) * ratio, QSizeF(viewport()->size()) * ratio).toAlignedRect());
    behind_.setDevicePixelRatio(ratio);
    stale_ = false;
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
  }

  QImage behind_;
  bool stale_ = true;        // what lies behind changed since it was kept
  bool readable_ = true;     // Qt paints what lies behind in the next paint
  bool askedWhole_ = false;  // a paint of the whole viewport was asked for
};

class TextEditWidget final : public QtHostedWidget {
 public:
  TextEditWidget(QtWidgetFactory& f, QWidget* parent, const TextEditorWidget& d,
                 HostedWidgetEvents events)
      : QtHostedWidget(f),
        edit_(d.bordered ? new QTextEdit(parent) : new BackedTextEdit(parent)),
        desc_(d),
        events_(std::move(events)) {
    if (!d.bordered) backed_ = static_cast<BackedTextEdit*>(edit_.data());
    edit_->hide();
    edit_->setAcceptRichText(false);
    edit_->setTabChangesFocus(true);
    QObject::connect(edit_, &QTextEdit::textChanged, [this] {
      if (setting_) return;
      desc_.text.set(utf8(edit_->toPlainText()));
      // Most keys keep the text's height: those lay nothing out again.
      const QTextDocument* doc = edit_->document();
      if (doc->size() != toldSize_ || doc->textWidth() != measuredWidth_) tellSize();
    });
    update(d);
  }
  ~TextEditWidget() override { delete edit_.data(); }
  QWidget* widget() const override { return edit_; }
  // Without a border the editor shows what lies behind it.
  void adjustPalette(QPalette& palette) const override {
    if (!desc_.bordered) palette.setColor(QPalette::Base, Qt::transparent);
  }
  void update(const WidgetDescription& description) override {
    desc_ = std::get<TextEditorWidget>(description);
    const QString text = QString::fromStdString(desc_.text.get());
    if (edit_->toPlainText() != text) {
      setting_ = true;
      // Keep the caret where it was, as far as the new text reaches.
      const int caret = edit_->textCursor().position();
      edit_->setPlainText(text);
      QTextCursor c = edit_->textCursor();
      c.setPosition(std::min(caret, int(edit_->document()->characterCount()) - 1));
      edit_->setTextCursor(c);
      setting_ = false;
      tellSize();
    }
    edit_->setPlaceholderText(QString::fromStdString(desc_.placeholder));
    edit_->setReadOnly(!desc_.editable);
    edit_->setFrameShape(desc_.bordered ? QFrame::StyledPanel : QFrame::NoFrame);
    const auto policy = desc_.growsWithContent ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    edit_->setVerticalScrollBarPolicy(policy);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!desc_.bordered) {
      edit_->setAutoFillBackground(false);
      edit_->viewport()->setAutoFillBackground(false);
      refreshPalette();
    }
    if (desc_.font) {
      const QFont font = QtFonts::shared().font(desc_.font->resolved());
      if (edit_->font() != font) {
        edit_->setFont(font);
        edit_->document()->setDefaultFont(font);
        tellSize();
      }
    }
  }
  void behindChanged(bool duringPaint) override {
    if (backed_) backed_->behindChanged(duringPaint);
  }
  std::optional<Size> sizeThatFits(ProposedSize p) const override {
    if (!desc_.growsWithContent) return std::nullopt;
    const double width = p.width.value_or(200);
    const int frame = edit_->frameWidth() * 2;
    QTextDocument* doc = edit_->document();
    const double before = doc->textWidth();
    const double asked = std::max(1.0, width - frame);
    measuredWidth_ = asked;
    // Each width set lays the whole text out again; the editor keeps it laid out at its own.
    if (asked != before) doc->setTextWidth(asked);
    double height = std::ceil(doc->size().height()) + frame;
    if (asked != before) doc->setTextWidth(before);
    height = std::max(height, desc_.minHeight);
    if (desc_.maxHeight) height = std::min(height, *desc_.maxHeight);
    return Size{width, height};
  }

 private:
  void tellSize() {
    if (!desc_.growsWithContent || !events_.sizeChanged) return;
    toldSize_ = edit_->document()->size();
    events_.sizeChanged();
  }

  QPointer<QTextEdit> edit_;
  QPointer<BackedTextEdit> backed_;  // edit_, when borderless
  TextEditorWidget desc_;
  HostedWidgetEvents events_;
  bool setting_ = false;
  QSizeF toldSize_;  // the document's size when the tree was last told of a change
  mutable double measuredWidth_ = -1;  // the width the tree last measured the text at
};

class ComboWidget final : public QtHostedWidget {
 public:
  ComboWidget(QtWidgetFactory& f, QWidget* parent, const ComboBoxWidget& d)
      : QtHostedWidget(f), combo_(new QComboBox(parent)), desc_(d) {
    combo_->hide();
    // `activated` is the user's choice only; filling the list never writes the value.
    QObject::connect(combo_, &QComboBox::activated, [this](int index) {
      if (index >= 0 && index < int(desc_.items.size())) desc_.selection.set(desc_.items[index]);
    });
    update(d);
  }
  ~ComboWidget() override { delete combo_.data(); }
  QWidget* widget() const override { return combo_; }
  void update(const WidgetDescription& description) override {
    const auto& next = std::get<ComboBoxWidget>(description);
    const bool itemsChanged =
        next.items != desc_.items || combo_->count() != int(next.items.size());
    desc_ = next;
    QSignalBlocker block(combo_);
    if (itemsChanged) {
      combo_->clear();
      for (const auto& item : desc_.items) combo_->addItem(QString::fromStdString(item));
    }
    const std::string selected = desc_.selection.get();
    const auto it = std::find(desc_.items.begin(), desc_.items.end(), selected);
    if (it != desc_.items.end()) {
      combo_->setCurrentIndex(int(it - desc_.items.begin()));
    } else {
      combo_->setPlaceholderText(QString::fromStdString(selected));
      combo_->setCurrentIndex(-1);
    }
  }
  std::optional<Size> sizeThatFits(ProposedSize p) const override {
    const QSize hint = combo_->sizeHint();
    return Size{
        p.width ? std::max(double(hint.width()), std::min(*p.width, 1e6)) : double(hint.width()),
        double(hint.height())};
  }

 private:
  QPointer<QComboBox> combo_;
  ComboBoxWidget desc_;
};

}  // namespace

QtHostedWidget::~QtHostedWidget() {
  factory_->widgets_.erase(this);
}

void QtHostedWidget::focusMoved(bool focused, FocusMove move) {
  layerFocus_ = focused;
  QWidget* w = widget();
  if (!w) return;
  // The window's focus child, not hasFocus(): the window may not be active yet, and what it
  // holds is what gets the keyboard once it is.
  QWidget* current = w->window()->focusWidget();
  const bool holds = current && (current == w || w->isAncestorOf(current));
  if (focused && move != FocusMove::other) {
    // Styles draw the focus frame only after a focus change by keyboard.
    w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    w->setFocus(move == FocusMove::forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return;
  }
  if (focused && !holds) w->setFocus(Qt::OtherFocusReason);
  if (!focused && holds) w->parentWidget()->setFocus(Qt::OtherFocusReason);
}

void QtHostedWidget::setColorScheme(ColorScheme scheme) {
  scheme_ = scheme;
  refreshPalette();
}

void QtHostedWidget::refreshPalette() {
  QWidget* w = widget();
  if (!w || !scheme_) return;
  const QWidget* parent = w->parentWidget();
  QPalette palette = parent && schemeOf(parent->palette()) == *scheme_
                         ? parent->palette()
                         : schemePalette(*scheme_, *w->style());
  adjustPalette(palette);
  makePlaceholdersReadable(palette);
  if (!w->testAttribute(Qt::WA_SetPalette) || w->palette() != palette) w->setPalette(palette);
}

QtWidgetFactory::QtWidgetFactory(QWidget* parent, std::function<bool(const KeyEvent&)> keyFilter)
    : parent_(parent), keyFilter_(std::move(keyFilter)) {}

QtWidgetFactory::~QtWidgetFactory() = default;

std::unique_ptr<HostedWidget> QtWidgetFactory::make(const Identity&,
                                                    const WidgetDescription& description,
                                                    HostedWidgetEvents events) {
  std::unique_ptr<QtHostedWidget> made;
  if (auto* field = std::get_if<TextFieldWidget>(&description))
    made = std::make_unique<LineEditWidget>(*this, parent_, *field, events);
  else if (auto* editor = std::get_if<TextEditorWidget>(&description))
    made = std::make_unique<TextEditWidget>(*this, parent_, *editor, events);
  else
    made = std::make_unique<ComboWidget>(*this, parent_, std::get<ComboBoxWidget>(description));
  claimKeys(made->widget(), this, keyFilter_, events);
  return made;
}

}  // namespace ui::qt
