/*
 * Lists the folders in which systemd units and desktop autostart entries are looked for, the user
 * manager's first and then the system manager's. standard() first settles the data home and
 * runtime folder from its arguments or the environment, then appends each folder through add(),
 * which drops one already listed under another path. The order of the add() calls is the order of
 * the result, so moving a line changes precedence for a caller that goes by it.
 */
#include "platform/LaunchFolders.h"

#include <QFileInfo>

namespace {

// /lib is a link to /usr/lib on merged systems: scanning both would list every unit twice.
bool sameFolder(const QString& a, const QString& b) {
  const QFileInfo first(a), second(b);
  // A missing folder equals nothing, so folders that don't exist are still listed, even twice
  // over.
  if (!first.exists() || !second.exists()) return false;
  return first.canonicalFilePath() == second.canonicalFilePath();
}

}  // namespace

QString LaunchFolders::configHome(const QString& home) {
  const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
  // The XDG rules have a relative value ignored, so it falls through to the default.
  if (configured.startsWith(QLatin1Char('/'))) return configured;
  return home + QStringLiteral("/.config");
}

LaunchFolders LaunchFolders::standard(const QString& configHome, const QString& root, const QString& home,
                                      const QString& runtimeDir) {
  using K = LaunchItemKind;
  using S = LaunchItemScope;
  LaunchFolders result;
  auto add = [&result](const QString& path, K kind, S scope, bool autostart = false) {
    // The first path added wins and keeps its scope. Kind and autostart must match as well, so one
    // folder may be listed once for each use.
    for (const LaunchFolder& f : result.folders)
      if (f.kind == kind && f.autostart == autostart && sameFolder(f.path, path)) return;  // /lib → /usr/lib
    result.folders.append({path, kind, scope, autostart});
  };
  // The real folders also take the data home and the runtime folder, as the user's manager does.
  QString dataHome, runtime;
  // A given home settles the data home without the environment. With only a root given, neither is
  // taken from the environment, so the caller's own folders don't mix with those of another tree.
  if (!home.isEmpty()) {
    dataHome = home + QStringLiteral("/.local/share");
  } else if (root.isEmpty()) {
    dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // "/.config" is 8 characters: "/home/u/.config" becomes "/home/u/.local/share". A config home
    // elsewhere tells nothing about the data home, which then stays empty.
    if (!dataHome.startsWith(QLatin1Char('/')) && configHome.endsWith(QLatin1String("/.config")))
      dataHome = configHome.chopped(8) + QStringLiteral("/.local/share");
    runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.startsWith(QLatin1Char('/'))) runtime.clear();
  }
  // Also catches a relative home; an empty data home leaves its folder out below.
  if (!dataHome.startsWith(QLatin1Char('/'))) dataHome.clear();
  // A runtime folder passed in wins over the environment, and is the only source when home or root
  // is set.
  if (runtimeDir.startsWith(QLatin1Char('/'))) runtime = runtimeDir;
  // With no runtime folder this is just "/systemd/", so each use below is guarded by a test of
  // runtime.
  const QString systemd = runtime + QStringLiteral("/systemd/");

  // The user manager's search path, in its order (systemd-analyze --user unit-paths).
  add(configHome + QStringLiteral("/systemd/user.control"), K::agent, S::user);
  if (!runtime.isEmpty()) {
    add(systemd + QStringLiteral("user.control"), K::agent, S::user);
    add(systemd + QStringLiteral("transient"), K::agent, S::user);
    add(systemd + QStringLiteral("generator.early"), K::agent, S::user);
  }
  add(configHome + QStringLiteral("/systemd/user"), K::agent, S::user);
  // Autostart folders hold desktop entries instead of units; the last argument tells them apart.
  add(configHome + QStringLiteral("/autostart"), K::agent, S::user, true);
  add(root + QStringLiteral("/etc/xdg/systemd/user"), K::agent, S::global);
  add(root + QStringLiteral("/etc/systemd/user"), K::agent, S::global);
  add(root + QStringLiteral("/etc/xdg/autostart"), K::agent, S::global, true);
  if (!runtime.isEmpty()) add(runtime + QStringLiteral("/systemd/user"), K::agent, S::user);
  add(root + QStringLiteral("/run/systemd/user"), K::agent, S::global);
  if (!runtime.isEmpty()) add(systemd + QStringLiteral("generator"), K::agent, S::user);
  if (!dataHome.isEmpty()) add(dataHome + QStringLiteral("/systemd/user"), K::agent, S::user);
  add(root + QStringLiteral("/usr/local/share/systemd/user"), K::agent, S::global);
  // Folders under /usr/share, /usr/lib and /lib get the scope apple, while those under /usr/local,
  // /etc and /run are global.
  add(root + QStringLiteral("/usr/share/systemd/user"), K::agent, S::apple);
  add(root + QStringLiteral("/usr/local/lib/systemd/user"), K::agent, S::global);
  add(root + QStringLiteral("/usr/lib/systemd/user"), K::agent, S::apple);
  add(root + QStringLiteral("/lib/systemd/user"), K::agent, S::apple);
  if (!runtime.isEmpty()) add(systemd + QStringLiteral("generator.late"), K::agent, S::user);
  // The system manager's.
  add(root + QStringLiteral("/etc/systemd/system.control"), K::daemon, S::global);
  add(root + QStringLiteral("/run/systemd/system.control"), K::daemon, S::global);
  add(root + QStringLiteral("/run/systemd/transient"), K::daemon, S::global);
  add(root + QStringLiteral("/run/systemd/generator.early"), K::daemon, S::global);
  add(root + QStringLiteral("/etc/systemd/system"), K::daemon, S::global);
  add(root + QStringLiteral("/run/systemd/system"), K::daemon, S::global);
  add(root + QStringLiteral("/run/systemd/generator"), K::daemon, S::global);
  add(root + QStringLiteral("/usr/local/lib/systemd/system"), K::daemon, S::global);
  add(root + QStringLiteral("/usr/lib/systemd/system"), K::daemon, S::apple);
  // Has to follow /usr/lib: on a merged system add() finds the same folder and drops this one, on
  // a split one both stay.
  add(root + QStringLiteral("/lib/systemd/system"), K::daemon, S::apple);
  add(root + QStringLiteral("/run/systemd/generator.late"), K::daemon, S::global);
  return result;
}
