#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QSocketNotifier;

// One running copy per user. The first start owns a unique name on the session bus and answers
// org.freedesktop.Application's Activate there; where no session bus runs (or answers) it listens on a socket
// in a folder of the user's own. A later start hands its request to the running copy and leaves.
class SingleInstance : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

 public:
  static constexpr const char* kService = "com.velkaris.quorvane";
  static constexpr const char* kObjectPath = "/com/velkaris/quorvane";

  // `socketPath`: where the socket is made when `bus` is not connected.
  SingleInstance(const QString& service, const QString& socketPath, const QDBusConnection& bus,
                 QObject* parent = nullptr);
  ~SingleInstance() override;

  // The application's: the session bus, else a socket in the runtime folder (a private folder
  // of the user's under the temporary folder when there is none).
  static QString defaultSocketPath();

  enum class Outcome {
    primary,    // this copy runs; activated() tells of later starts
    handedOff,  // another copy took the request: this one leaves
    noAnswer,   // another copy holds the name but did not answer in time
  };
  // Waits at most `timeoutMs` for a running copy to take the request.
  Outcome claim(int timeoutMs = 5000);
  QString problem() const { return m_problem; }  // why a claim did not end as primary, when known

 public Q_SLOTS:
  // The bus method; platform data is not used.
  Q_SCRIPTABLE void Activate(const QVariantMap& platformData);

 Q_SIGNALS:
  void activated();

 private:
  Outcome claimOnBus(int timeoutMs);
  Outcome claimOnSocket(int timeoutMs);
  void acceptClients();

  QString m_service;
  QString m_socketPath;
  QDBusConnection m_bus;
  int m_listener = -1;
  int m_lockFd = -1;
  QSocketNotifier* m_notifier = nullptr;
  bool m_ownsSocket = false;
  QString m_problem;
};
