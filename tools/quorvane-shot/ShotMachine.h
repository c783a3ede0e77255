#pragma once

#include <QString>
#include <optional>

#include "models/SignatureInfo.h"
#include "models/SocketInfo.h"

class ProcessListViewModel;

// Pieces of the canned machines the shots draw: sockets, signatures, and a store refreshed once.
namespace ShotMachine {

// A listening socket: "LISTEN" for TCP, "BOUND" for UDP.
SocketInfo listen(qint32 fd, const QString& proto, const QString& address, quint16 port);
SocketInfo connected(qint32 fd, const QString& address, quint16 port, const QString& remote, quint16 remotePort,
                     const QString& state = QStringLiteral("ESTABLISHED"));
SignatureInfo signature(SigningKind kind, std::optional<QString> team = std::nullopt);

// Runs one refresh and lets its signature batch land.
void refreshOnce(ProcessListViewModel& store);

}  // namespace ShotMachine
