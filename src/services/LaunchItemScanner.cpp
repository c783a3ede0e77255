/*
 * Supplies what reading and merging launch items rests on: one process-wide environment (home,
 * folders, user id, systemctl path), and rules that judge unit names, unit states and file
 * locations. The environment is built on first use and then handed out as copies under a mutex,
 * unless setEnvironment has put another in place. mergeItem relies on isActive to decide whether a
 * job counts as loaded and on scopeOfPath when the manager loaded a unit from another path. The
 * merge methods at the end fold a later batch of changes into an earlier one.
 */
#include "services/LaunchItemScanner.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <unistd.h>

#include "platform/HomeFolder.h"
#include "services/LaunchScannerParts.h"

namespace LaunchItemScanner {

namespace {

QMutex environmentMutex;
std::optional<Environment> current;

// The user's runtime folder: $XDG_RUNTIME_DIR, else /run/user/UID.
QString runtimeFolder(quint32 uid) {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // An unset or relative value fails the slash test, so user 1000 then gets /run/user/1000.
  return runtime.startsWith(QLatin1Char('/')) ? runtime : QStringLiteral("/run/user/%1").arg(uid);
}

}  // namespace

// "deactivating" and "failed" do not count, so mergeItem drops the pid of such a job.
bool isActive(const LiveJob& job) {
  return job.activeState == QLatin1String("active") || job.activeState == QLatin1String("activating") ||
         job.activeState == QLatin1String("reloading");
}

Environment Environment::system() {
  Environment env;
  // HOME as the managers and the desktop see it; the password database only when it is unset.
  const QString home = qEnvironmentVariable("HOME");
  env.home = home.startsWith(QLatin1Char('/')) ? home : realHomeDirectory();
  // Needs env.home, so it must stay after the line that sets it.
  env.folders = LaunchFolders::standard(LaunchFolders::configHome(env.home));
  env.uid = static_cast<quint32>(::getuid());
  env.systemctl = QFileInfo::exists(QStringLiteral("/usr/bin/systemctl")) ? QStringLiteral("/usr/bin/systemctl")
                                                                           : QStringLiteral("/bin/systemctl");
  env.desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
  env.useBus = true;
  env.installsClientSide = systemctlInstallsClientSide();
  env.systemBooted = QFileInfo(QStringLiteral("/run/systemd/system")).isDir();
  return env;
}

bool systemctlInstallsClientSide() {
  const auto truthy = [](const char* name) {
    const QByteArray v = qgetenv(name).trimmed().toLower();
    return v == "1" || v == "yes" || v == "y" || v == "true" || v == "t" || v == "on";
  };
  // Without a booted systemd the answer is true whatever the variables say.
  return !QFileInfo(QStringLiteral("/run/systemd/system")).isDir() || truthy("SYSTEMD_OFFLINE") ||
         truthy("SYSTEMCTL_INSTALL_CLIENT_SIDE");
}

Environment environment() {
  QMutexLocker lock(&environmentMutex);
  // Runs with the mutex held, and QMutex is not recursive: nothing system() calls may call
  // environment().
  if (!current) current = Environment::system();  // the home is read once
  return *current;
}

void setEnvironment(const Environment& environment) {
  QMutexLocker lock(&environmentMutex);
  current = environment;
}

QList<LaunchFolder> directories() { return environment().folders.folders; }

bool isValidUnitName(const QString& name) {
  static const QStringList kTypes{
      QStringLiteral("service"), QStringLiteral("socket"), QStringLiteral("target"), QStringLiteral("device"),
      QStringLiteral("mount"),   QStringLiteral("automount"), QStringLiteral("swap"), QStringLiteral("timer"),
      QStringLiteral("path"),    QStringLiteral("slice"),  QStringLiteral("scope")};
  if (name.isEmpty() || name.size() > 255) return false;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // Rejects a name without a dot (-1) and one with nothing before it, such as ".service" (0).
  if (dot <= 0 || !kTypes.contains(name.mid(dot + 1))) return false;
  auto validChar = [](QChar c, bool at) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u':' ||
           u == u'_' || u == u'.' || u == u'\\' || u == u'-' || (at && u == u'@');
  };
  const QStringView body = QStringView(name).left(dot);
  const qsizetype at = body.indexOf(QLatin1Char('@'));
  const QStringView prefix = at < 0 ? body : body.left(at);
  if (prefix.isEmpty()) return false;  // "@x.service": systemd ignores it
  for (const QChar c : prefix)
    if (!validChar(c, false)) return false;
  if (at >= 0)
    for (const QChar c : body.mid(at + 1))
      if (!validChar(c, true)) return false;
  return true;
}

// Where a unit file lives: the user's own (home and runtime folder), the machine's, or the distribution's.
LaunchItemScope scopeOfPath(const QString& path, const QString& home, quint32 uid) {
  const auto under = [&path](const QString& folder) {
    // The added slash keeps /home/annex out of /home/ann; the size test keeps a home of "/" from
    // claiming every path.
    return folder.size() > 1 && path.startsWith(folder + QLatin1Char('/'));
  };
  if (!home.isEmpty() && under(home)) return LaunchItemScope::user;
  // Must come before the /run/ test below, which would otherwise make the user's runtime units
  // global.
  if (under(runtimeFolder(uid)) || under(QStringLiteral("/run/user/%1").arg(uid))) return LaunchItemScope::user;
  if (path.startsWith(QLatin1String("/etc/")) || path.startsWith(QLatin1String("/usr/local/")) ||
      path.startsWith(QLatin1String("/run/")))
    return LaunchItemScope::global;
  if (path.startsWith(QLatin1String("/usr/")) || path.startsWith(QLatin1String("/lib/")))
    return LaunchItemScope::apple;
  return LaunchItemScope::user;
}

// What happened adds up, while watched and stalled describe the present state, so the later value
// replaces the earlier. Calling it in the wrong order would bring back an outdated state.
void ManagerChanges::merge(const ManagerChanges& later) {
  watched = later.watched;
  everything = everything || later.everything;
  files = files || later.files;
  units.unite(later.units);
  stalled = later.stalled;
}

void LaunchChanges::merge(const LaunchChanges& later) {
  user.merge(later.user);
  system.merge(later.system);
  definitions = definitions || later.definitions;
}

}  // namespace LaunchItemScanner
