// The floor of this stack: the plainest Qt program doing the jobs a user meets in Quillcast's
// panel, which scripts/bench-shell measures beside the program, the same way and in the same run.
// A tray icon; a frameless window above the others with a one-line QTextEdit and a read-only
// QTextEdit; the same hot key (Ctrl+Alt+Q) grabbed on the root window, shown and hidden on its
// release. Return shows the answer named by the typed command (the file <folder>/<command>.md,
// else the command itself) with setMarkdown; Escape empties the answer ("New chat"), and with
// none shown hides the window.
//   bench_plain_qt_panel [answers folder]
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>
#include <functional>

namespace {

// Ctrl+Alt+Q, under every combination of Caps Lock, Num Lock (Mod2) and Scroll Lock (Mod5).
constexpr std::uint16_t kHotKeyModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
constexpr std::uint16_t kLocks[] = {0,
                                    XCB_MOD_MASK_LOCK,
                                    XCB_MOD_MASK_2,
                                    XCB_MOD_MASK_5,
                                    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2,
                                    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_5,
                                    XCB_MOD_MASK_2 | XCB_MOD_MASK_5,
                                    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 | XCB_MOD_MASK_5};

xcb_keycode_t keycodeOf(xcb_connection_t* c, xcb_keysym_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const auto first = setup->min_keycode;
  const int count = setup->max_keycode - first + 1;
  auto* reply = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, first, static_cast<std::uint8_t>(count)), nullptr);
  if (!reply) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  xcb_keycode_t found = 0;
  for (int k = 0; k < count && !found; ++k)
    for (int s = 0; s < reply->keysyms_per_keycode; ++s)
      if (syms[k * reply->keysyms_per_keycode + s] == keysym) {
        found = static_cast<xcb_keycode_t>(first + k);
        break;
      }
  std::free(reply);
  return found;
}

class HotKey final : public QAbstractNativeEventFilter {
 public:
  HotKey(xcb_connection_t* c, xcb_window_t root, std::function<void()> released)
      : released_(std::move(released)) {
    key_ = keycodeOf(c, 'q');
    for (const auto lock : kLocks)
      xcb_grab_key(c, 1, root, kHotKeyModifiers | lock, key_, XCB_GRAB_MODE_ASYNC,
                   XCB_GRAB_MODE_ASYNC);
    xcb_flush(c);
  }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_release_event_t*>(event);
    if (key->detail != key_ || (key->state & kHotKeyModifiers) != kHotKeyModifiers) return false;
    released_();
    return true;
  }

 private:
  xcb_keycode_t key_ = 0;
  std::function<void()> released_;
};

class Panel final : public QWidget {
 public:
  explicit Panel(QString answers)
      : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint),
        answers_(std::move(answers)) {
    setWindowTitle("Plain Qt panel");
    auto* layout = new QVBoxLayout(this);
    line_ = new QTextEdit(this);
    line_->setAcceptRichText(false);
    line_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    line_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    line_->setFixedHeight(line_->fontMetrics().lineSpacing() + 12);
    line_->installEventFilter(this);
    answer_ = new QTextEdit(this);
    answer_->setReadOnly(true);
    layout->addWidget(line_);
    layout->addWidget(answer_);
    resize(612, 420);
  }

  void toggle() {
    if (isVisible()) {
      hide();
      return;
    }
    show();
    raise();
    activateWindow();
    line_->setFocus();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != line_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      const QString command = line_->toPlainText();
      QFile file(answers_ + "/" + command + ".md");
      answer_->setMarkdown(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                          : command);
      line_->clear();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      if (!answer_->document()->isEmpty()) {
        answer_->clear();
      } else if (!line_->document()->isEmpty()) {
        line_->clear();
      } else {
        hide();
      }
      return true;
    }
    return false;
  }

 private:
  QString answers_;
  QTextEdit* line_ = nullptr;
  QTextEdit* answer_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  auto* x11 = application.nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return 1;
  Panel panel(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("."));
  xcb_connection_t* c = x11->connection();
  HotKey hotKey(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root,
                [&panel] { panel.toggle(); });
  application.installNativeEventFilter(&hotKey);
  QPixmap icon(22, 22);
  icon.fill(Qt::transparent);
  {
    QPainter painter(&icon);
    painter.setBrush(QColor(0x6a, 0x5a, 0xcd));
    painter.drawEllipse(3, 3, 16, 16);
  }
  QSystemTrayIcon tray{QIcon(icon)};
  tray.show();
  return application.exec();
}
