#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include "platform/Notifier.h"

// Notifications through org.freedesktop.Notifications on a D-Bus connection (the session bus).
class DBusNotifier : public QObject, public Notifier {
  Q_OBJECT

 public:
  static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
  static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");

  explicit DBusNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

  std::optional<QString> unavailableReason() override;
  void postNewFinding(const Finding& finding) override;

  // The server's id of the notification last shown for a finding id, once it answered.
  std::optional<quint32> notificationId(const QString& findingId) const;

 private:
  QDBusConnection bus_;
  // The id the server gave each finding's notification, so that the next one replaces it.
  QHash<QString, quint32> shown_;
};
