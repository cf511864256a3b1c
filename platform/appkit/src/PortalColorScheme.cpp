/*
 * Follows the desktop's light or dark preference, read from the freedesktop portal's Settings
 * interface over the session bus, and turns it into the application palette. The constructor
 * subscribes to SettingChanged and sends one asynchronous Read; both routes end in apply, which
 * stores the scheme and sets heard_. Because of heard_, a Read reply that arrives after a change
 * signal is dropped. When no preference is stated, apply restores the palette captured at
 * construction in started_.
 */
#include "PortalColorScheme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStyle>

#include "foundation/SessionBus.h"
#include "ui/qt/SchemePalette.h"

namespace appkit {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Read answers a variant holding the value's variant; SettingChanged carries the value itself.
QVariant unwrapped(QVariant value) {
  // Strips every QDBusVariant layer, however deep; a value that is already plain passes through
  // unchanged.
  while (value.userType() == qMetaTypeId<QDBusVariant>())
    value = value.value<QDBusVariant>().variant();
  return value;
}

}  // namespace

// started_ is taken before any scheme is applied, so it is the palette that "no preference" goes
// back to.
PortalColorScheme::PortalColorScheme(QObject* parent)
    : QObject(parent), started_(QApplication::palette()) {
  // Without a bus address libdbus would start one through dbus-launch, on the main thread.
  if (!foundation::sessionBusNamed()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  // With no connection the object stays passive: no subscription, no read, and the palette is left
  // as it is.
  if (!bus.isConnected()) return;
  bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
              SLOT(settingChanged(QDBusMessage)));
  QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Read");
  read << kGroup << kKey;
  // The watcher is parented to this, so it goes with the object if no reply ever comes; otherwise
  // the handler deletes it.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    // The reply's variant may still wrap another QDBusVariant; apply unwraps it.
    QDBusPendingReply<QDBusVariant> reply = *call;
    // A change may have come first; it is the newer word.
    if (!reply.isError() && !heard_) apply(reply.value().variant());
    call->deleteLater();
  });
}

void PortalColorScheme::settingChanged(const QDBusMessage& message) {
  const QList<QVariant> arguments = message.arguments();
  // Only the color-scheme key of the appearance group is taken; other settings arrive on the same
  // signal and are ignored.
  if (arguments.size() == 3 && arguments[0].toString() == kGroup && arguments[1].toString() == kKey)
    apply(arguments[2]);
}

void PortalColorScheme::apply(const QVariant& value) {
  // 1 prefers dark, 2 light, 0 (or anything else) states no preference.
  const QVariant plain = unwrapped(value);
  bool ok = false;
  const uint preference = plain.toUInt(&ok);
  std::optional<ui::ColorScheme> scheme;
  // For example, 1 gives dark and 2 gives light, while 0, 3 or a value that does not convert
  // leaves scheme empty and restores started_.
  if (ok && preference == 1) scheme = ui::ColorScheme::dark;
  if (ok && preference == 2) scheme = ui::ColorScheme::light;
  scheme_ = scheme;
  // Set even for "no preference", so a Read reply still on its way cannot overwrite it.
  heard_ = true;
  if (!scheme) {
    QApplication::setPalette(started_);
    return;
  }
  // The palette is built for the style currently in use.
  QPalette palette = ui::qt::schemePalette(*scheme, *QApplication::style());
  ui::qt::makePlaceholdersReadable(palette);
  QApplication::setPalette(palette);
}

}  // namespace appkit
