#include "platform/linux/DBusNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "platform/Notifications.h"

DBusNotifier::DBusNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

std::optional<QString> DBusNotifier::unavailableReason() {
  if (!bus_.isConnected()) return QStringLiteral("There is no session bus to deliver notifications.");
  QDBusConnectionInterface* daemon = bus_.interface();
  if (daemon) {
    if (daemon->isServiceRegistered(service).value()) return std::nullopt;
    // A notification daemon is often started on the first call.
    if (daemon->activatableServiceNames().value().contains(service)) return std::nullopt;
  }
  return QStringLiteral("No notification service is running on the session bus.");
}

void DBusNotifier::postNewFinding(const Finding& finding) {
  if (!bus_.isConnected()) return;
  const auto [title, body] = Notifications::content(finding);
  // Servers with body markup read &, < and > as markup; the name comes from another program.
  QString escapedBody = body;
  escapedBody.replace(QLatin1Char('&'), QLatin1String("&amp;"))
      .replace(QLatin1Char('<'), QLatin1String("&lt;"))
      .replace(QLatin1Char('>'), QLatin1String("&gt;"));
  const QString id = finding.id();
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
  const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
  call << QStringLiteral("Quorvane") << shown_.value(id, 0u) << QString() << title << escapedBody << QStringList()
       << hints << qint32(-1);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id](QDBusPendingCallWatcher* done) {
    const QDBusPendingReply<quint32> reply = *done;
    if (reply.isValid()) shown_.insert(id, reply.value());  // an error reply is a refusal: dropped
    done->deleteLater();
  });
}

std::optional<quint32> DBusNotifier::notificationId(const QString& findingId) const {
  const auto found = shown_.constFind(findingId);
  if (found == shown_.constEnd()) return std::nullopt;
  return *found;
}
