#include "platform/LaunchFolders.h"

#include <QFileInfo>

namespace {

// /lib is a link to /usr/lib on merged systems: scanning both would list every unit twice.
bool sameFolder(const QString& a, const QString& b) {
  const QFileInfo first(a), second(b);
  if (!first.exists() || !second.exists()) return false;
  return first.canonicalFilePath() == second.canonicalFilePath();
}

}  // namespace

QString LaunchFolders::configHome(const QString& home) {
  const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (configured.startsWith(QLatin1Char('/'))) return configured;
  return home + QStringLiteral("/.config");
}

LaunchFolders LaunchFolders::standard(const QString& configHome, const QString& root) {
  using K = LaunchItemKind;
  using S = LaunchItemScope;
  LaunchFolders result;
  auto add = [&result](const QString& path, K kind, S scope, bool autostart = false) {
    result.folders.append({path, kind, scope, autostart});
  };
  add(configHome + QStringLiteral("/systemd/user"), K::agent, S::user);
  add(configHome + QStringLiteral("/autostart"), K::agent, S::user, true);
  add(root + QStringLiteral("/etc/systemd/user"), K::agent, S::global);
  add(root + QStringLiteral("/etc/xdg/autostart"), K::agent, S::global, true);
  add(root + QStringLiteral("/etc/systemd/system"), K::daemon, S::global);
  for (const QString& lib : {QStringLiteral("/usr/lib"), QStringLiteral("/lib")}) {
    if (lib == QLatin1String("/lib") && sameFolder(root + QStringLiteral("/lib/systemd"), root + QStringLiteral("/usr/lib/systemd")))
      continue;
    add(root + lib + QStringLiteral("/systemd/user"), K::agent, S::apple);
    add(root + lib + QStringLiteral("/systemd/system"), K::daemon, S::apple);
  }
  return result;
}
