#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>

#include "platform/SystemdManager.h"

// The signals of one systemd manager as Qt signals, on the thread the object lives on. It only listens: the
// manager sends them once subscribed (SystemdManager::Connection::subscribe) or, on its private socket, always.
// Making one does not block.
class SystemdSignals : public QObject {
  Q_OBJECT

 public:
  explicit SystemdSignals(const SystemdManager::Connection& connection, QObject* parent = nullptr);
  ~SystemdSignals() override;
  // Whether every hook was placed.
  bool isListening() const { return m_listening; }

 Q_SIGNALS:
  // A unit was loaded, unloaded or changed its properties (state, main pid…).
  void unitChanged(const QString& name);
  // A daemon-reload ended: anything may have changed.
  void reloaded();
  // Unit files were enabled, disabled, masked or linked.
  void unitFilesChanged();
  // The manager left the bus or came back: what it was asked to send is lost.
  void managerReplaced();

 private Q_SLOTS:
  // Each takes the whole message: its arguments are read there, so odd ones cannot stop the hook.
  void onUnitNewOrRemoved(const QDBusMessage& message);
  void onPropertiesChanged(const QDBusMessage& message);
  void onReloading(const QDBusMessage& message);
  void onUnitFilesChanged(const QDBusMessage& message);

 private:
  bool hook(bool connect, const QString& path, const QString& interface, const QString& name, const char* slot);

  SystemdManager::Connection m_connection;
  bool m_listening = false;
};
