#pragma once

#include <QString>
#include <optional>

// What a service manager knows of the machine it runs on, for the specifiers of unit files: names,
// identifiers and the kernel. Each is read when asked (they are small) and absent when it cannot be.
namespace HostFacts {

std::optional<QString> hostName();
// The host name up to its first dot.
std::optional<QString> shortHostName();
// PRETTY_HOSTNAME= of /etc/machine-info, else the short host name.
std::optional<QString> prettyHostName();
std::optional<QString> machineId();
std::optional<QString> bootId();
std::optional<QString> kernelRelease();
// systemd's name of the machine's architecture: "x86-64", "arm64", "x86", "riscv64", …
std::optional<QString> architecture();
// One field of os-release; empty when the file lacks it.
QString osReleaseField(const char* key);
// The account's group name, or its number when it has none.
QString groupName(quint32 gid);
// The account's login shell from the password database; absent when it has none.
std::optional<QString> loginShell(quint32 uid);

}  // namespace HostFacts
