/*
 * Builds AT-SPI object events by hand and sends them on the D-Bus connection named "a11y", the one
 * the header says Qt's bridge opened. Each public function turns interfaces into bus object paths
 * with pathOf. Then send packs the event's fixed argument list (detail string, two integers, a
 * variant and a reference to the application root) and emits it as a signal on the Event.Object
 * interface. ObjectReference and its two stream operators give references the "(so)" structure.
 * bridgeConnection registers that type before any message is built. While the connection is down,
 * nothing is sent and false is returned.
 */
#include "AtspiSignals.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

// An accessible on the bus: the connection's name and the object's path, "(so)".
struct ObjectReference {
  QString service;
  QDBusObjectPath path;
};

}  // namespace

// Lets QVariant hold an ObjectReference, which send and referenceTo need for QVariant::fromValue.
Q_DECLARE_METATYPE(ObjectReference)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const ObjectReference& reference) {
  argument.beginStructure();
  argument << reference.service << reference.path;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ObjectReference& reference) {
  argument.beginStructure();
  argument >> reference.service >> reference.path;
  argument.endStructure();
  return argument;
}

constexpr auto kPathPrefix = "/org/a11y/atspi/accessible/";
constexpr auto kEventInterface = "org.a11y.atspi.Event.Object";

// The connection Qt's bridge opened to the accessibility bus (it names it so).
QDBusConnection bridgeConnection() {
  // The static initialiser runs once, on the first call, so the D-Bus marshalling of
  // ObjectReference is registered before any message carrying one is built.
  static const bool registered = [] {
    qDBusRegisterMetaType<ObjectReference>();
    return true;
  }();
  (void)registered;
  return QDBusConnection(QStringLiteral("a11y"));
}

// Sends the event `member` from `source` in the form readers expect: detail, two numbers, a
// variant, and the application's root.
bool send(const QString& sourcePath, const char* member, const QString& detail, int detail1,
          int detail2, const QVariant& data) {
  QDBusConnection connection = bridgeConnection();
  if (!connection.isConnected()) return false;
  QDBusMessage message =
      QDBusMessage::createSignal(sourcePath, QLatin1String(kEventInterface), QLatin1String(member));
  // The connection's unique bus name; the root reference and every child reference name it, so a
  // reader resolves them on this program's connection.
  const QString service = connection.baseService();
  message << detail << detail1 << detail2 << QVariant::fromValue(QDBusVariant(data))
          << QVariant::fromValue(
                 ObjectReference{service, QDBusObjectPath(QLatin1String(kPathPrefix) + "root")});
  return connection.send(message);
}

QVariant referenceTo(const QString& path) {
  return QVariant::fromValue(
      ObjectReference{bridgeConnection().baseService(), QDBusObjectPath(path)});
}

}  // namespace

namespace ui::qt::atspi {

QString pathOf(QAccessibleInterface* iface) {
  // A missing or invalid interface gives the null path, the application gives "root", and any
  // other interface gives the prefix plus Qt's unique id; id 42 gives ".../accessible/42".
  if (!iface || !iface->isValid()) return QStringLiteral("/org/a11y/atspi/null");
  if (iface->role() == QAccessible::Application) return QLatin1String(kPathPrefix) + "root";
  return QLatin1String(kPathPrefix) + QString::number(QAccessible::uniqueId(iface));
}

bool sendActiveDescendantChanged(QAccessibleInterface* source, QAccessibleInterface* child) {
  if (!source || !child) return false;
  return send(pathOf(source), "ActiveDescendantChanged", QString(), 0, 0,
              referenceTo(pathOf(child)));
}

bool sendChildrenChanged(QAccessibleInterface* parent, bool added, int index,
                         const QString& childPath) {
  if (!parent) return false;
  // The detail "add" or "remove" picks children-changed:add or :remove; the index goes in the
  // first number and the second is always 0.
  return send(pathOf(parent), "ChildrenChanged",
              added ? QStringLiteral("add") : QStringLiteral("remove"), index, 0,
              referenceTo(childPath));
}

}  // namespace ui::qt::atspi
