#include "platform/SessionBus.h"

#include <QByteArray>

#include <atomic>
#include <optional>

#include "platform/BusProbe.h"

namespace SessionBus {

namespace {

constexpr char kVariable[] = "DBUS_SESSION_BUS_ADDRESS";
// A path below a device: connecting fails at once with ENOTDIR.
constexpr char kUnreachable[] = "unix:path=/dev/null/quorvane-silent-session-bus";

std::atomic_bool silent{false};
// The variable's own value while libdbus is pointed elsewhere (nullopt: it was not set).
std::optional<std::optional<QByteArray>> held;

}  // namespace

QString address() {
  const QString set = qEnvironmentVariable(kVariable);
  if (!set.isEmpty()) return set;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return runtime.startsWith(QLatin1Char('/')) ? QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus")
                                              : QString();
}

void guardStart(int timeoutMs) {
  const QString reached = address();
  if (reached.isEmpty() || BusProbe::probe(reached, timeoutMs) != BusProbe::Reach::silent) return;
  silent = true;
  held = qEnvironmentVariableIsSet(kVariable) ? std::optional<QByteArray>(qgetenv(kVariable)) : std::nullopt;
  qputenv(kVariable, kUnreachable);
}

QDBusConnection connect() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (held) {
    if (*held)
      qputenv(kVariable, **held);
    else
      qunsetenv(kVariable);
    held.reset();
  }
  return bus;
}

bool isSilent() { return silent; }

}  // namespace SessionBus
