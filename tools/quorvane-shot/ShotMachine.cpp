#include "ShotMachine.h"

#include <QEventLoop>
#include <QTimer>

#include "viewmodels/ProcessListViewModel.h"

SocketInfo ShotMachine::listen(qint32 fd, const QString& proto, const QString& address, quint16 port) {
  return {fd, proto, address, port, QStringLiteral("*"), 0,
          proto == QLatin1String("UDP") ? QStringLiteral("BOUND") : QStringLiteral("LISTEN"), true};
}

SocketInfo ShotMachine::connected(qint32 fd, const QString& address, quint16 port, const QString& remote,
                                  quint16 remotePort, const QString& state) {
  return {fd, QStringLiteral("TCP"), address, port, remote, remotePort, state, false};
}

SignatureInfo ShotMachine::signature(SigningKind kind, std::optional<QString> team) {
  SignatureInfo info;
  info.kind = kind;
  info.teamID = std::move(team);
  return info;
}

void ShotMachine::refreshOnce(ProcessListViewModel& store) {
  QEventLoop loop;
  store.refresh([&loop] { QTimer::singleShot(0, &loop, &QEventLoop::quit); });
  loop.exec();
  QEventLoop settle;
  QTimer::singleShot(150, &settle, &QEventLoop::quit);
  settle.exec();
}
