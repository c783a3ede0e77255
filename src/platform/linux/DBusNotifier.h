#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <functional>
#include <optional>

#include "platform/Notifier.h"

// Notifications through org.freedesktop.Notifications on a D-Bus connection (the session bus). Given a way to
// connect rather than a connection, it connects on first use, off the GUI thread: a post made before then waits
// for it. Every call it waits for has a short limit.
class DBusNotifier : public QObject, public Notifier {
  Q_OBJECT

 public:
  static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
  static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
  static constexpr int kCallTimeoutMs = 1500;

  explicit DBusNotifier(const QDBusConnection& bus, QObject* parent = nullptr);
  explicit DBusNotifier(std::function<QDBusConnection()> connect, QObject* parent = nullptr);

  // Blocks up to a few call limits (and, the first time, as long as connecting takes): never on the GUI thread.
  std::optional<QString> unavailableReason() override;
  void postNewFinding(const Finding& finding) override;

  // The server's id of the notification last shown for a finding id, once it answered.
  std::optional<quint32> notificationId(const QString& findingId) const;

 private:
  // The connection, made on the calling thread when there is none yet.
  QDBusConnection connection();
  void send(const QDBusConnection& bus, const Finding& finding);

  std::function<QDBusConnection()> connect_;
  mutable QMutex lock_;
  std::optional<QDBusConnection> bus_;
  bool connecting_ = false;
  QList<Finding> waiting_;  // posted before the connection was made
  // The id the server gave each finding's notification, so that the next one replaces it.
  QHash<QString, quint32> shown_;
};
