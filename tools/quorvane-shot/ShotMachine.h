#pragma once

#include <QString>
#include <optional>

#include "models/AppIdentity.h"
#include "models/ProcessEntry.h"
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

// The account names of the canned machines: root, www-data, systemd-resolve, avahi, postgres, me.
QString userName(quint32 uid);
// What the package check says of a file its package installed, unchanged.
SignatureInfo packaged(const QString& package, const QString& version, bool hardened = true);
// A file of no package.
SignatureInfo unpackaged(bool hardened = false);
// A packaged file whose checksum no longer matches its package's record.
SignatureInfo changed(const QString& package, const QString& version);
// The package verdicts of the canned machines' executables, by path; unknown for any other.
SignatureInfo packageVerdict(const QString& path);

// The application of a canned desktop's process, found as on a live machine: from the control
// group a desktop gives it (firefox and code in their launch scopes, the terminal's server in its
// slice and its shells in scopes of their own, services in theirs), titled by canned desktop
// entries, else from the executable's folder.
std::optional<AppRef> application(const ProcessEntry& process);

// Runs one refresh and lets its signature batch land.
void refreshOnce(ProcessListViewModel& store);

}  // namespace ShotMachine
