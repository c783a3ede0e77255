/*
 * Turns systemd's D-Bus signals into Qt signals about units. The constructor subscribes through
 * hook() to four manager signals and to property changes on every object, and the destructor
 * undoes the same subscriptions. Each message reaches a slot that reads what it needs from the
 * arguments or the object path, then emits unitChanged, reloaded or unitFilesChanged. On a bus
 * connection a watcher also reports when systemd's name changes owner.
 */
#include "platform/SystemdSignals.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>

namespace {

const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

}  // namespace

SystemdSignals::SystemdSignals(const SystemdManager::Connection& connection, QObject* parent)
    : QObject(parent), m_connection(connection) {
  if (!m_connection.isValid()) return;
  // The chain stops at the first subscription that fails, so this is true only when all five are
  // in place. Those made before a failure stay connected until the destructor.
  m_listening = hook(true, kPath, kManager, QStringLiteral("UnitNew"), SLOT(onUnitNewOrRemoved(QDBusMessage))) &&
                hook(true, kPath, kManager, QStringLiteral("UnitRemoved"),
                     SLOT(onUnitNewOrRemoved(QDBusMessage))) &&
                hook(true, kPath, kManager, QStringLiteral("Reloading"), SLOT(onReloading(QDBusMessage))) &&
                hook(true, kPath, kManager, QStringLiteral("UnitFilesChanged"), SLOT(onUnitFilesChanged(QDBusMessage))) &&
                // Every unit's object: an empty path matches them all.
                hook(true, QString(), kProperties, QStringLiteral("PropertiesChanged"),
                     SLOT(onPropertiesChanged(QDBusMessage)));
  // A peer connection has no bus daemon that tracks name owners, so a watcher would have nothing
  // to report.
  if (!m_connection.isPeer()) {
    auto* watcher = new QDBusServiceWatcher(kService, QDBusConnection(m_connection.name()),
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &SystemdSignals::managerReplaced);
  }
}

SystemdSignals::~SystemdSignals() {
  if (!m_connection.isValid()) return;
  // These arguments must mirror the constructor's: QtDBus drops a subscription only when service,
  // path, interface, name and slot all match.
  hook(false, kPath, kManager, QStringLiteral("UnitNew"), SLOT(onUnitNewOrRemoved(QDBusMessage)));
  hook(false, kPath, kManager, QStringLiteral("UnitRemoved"), SLOT(onUnitNewOrRemoved(QDBusMessage)));
  hook(false, kPath, kManager, QStringLiteral("Reloading"), SLOT(onReloading(QDBusMessage)));
  hook(false, kPath, kManager, QStringLiteral("UnitFilesChanged"), SLOT(onUnitFilesChanged(QDBusMessage)));
  hook(false, QString(), kProperties, QStringLiteral("PropertiesChanged"),
       SLOT(onPropertiesChanged(QDBusMessage)));
}

bool SystemdSignals::hook(bool connect, const QString& path, const QString& interface, const QString& name,
                          const char* slot) {
  QDBusConnection bus(m_connection.name());
  // On the private socket there is no bus and so no sender name to match.
  const QString service = m_connection.isPeer() ? QString() : kService;
  return connect ? bus.connect(service, path, interface, name, this, slot)
                 : bus.disconnect(service, path, interface, name, this, slot);
}

void SystemdSignals::onUnitNewOrRemoved(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  if (!args.isEmpty()) Q_EMIT unitChanged(args.first().toString());
}

void SystemdSignals::onPropertiesChanged(const QDBusMessage& message) {
  // The first argument of PropertiesChanged names an interface, not a unit, so the unit is worked
  // out from the object path.
  const QString name = SystemdManager::unitNameOfObjectPath(message.path());
  if (!name.isEmpty()) Q_EMIT unitChanged(name);
}

void SystemdSignals::onReloading(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  // systemd sends true when a reload begins and false when it has finished; only the end is passed
  // on.
  if (!args.isEmpty() && !args.first().toBool()) Q_EMIT reloaded();
}

void SystemdSignals::onUnitFilesChanged(const QDBusMessage&) { Q_EMIT unitFilesChanged(); }
