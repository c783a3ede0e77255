/*
 * Turns starting at login on and off through an XDG autostart entry, and tells which holds now. An
 * Environment carries the folders and the program to start; status() and setEnabled() work from it
 * alone, so one made for other folders leaves the real ones untouched. The user's entry hides a
 * system-wide one of the same name, and both calls rest on that: status() reads the entry that
 * wins, and setEnabled() writes, hides or removes the user's.
 */
#include "platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DesktopEntry.h"
#include "platform/PrivateFiles.h"
#include "platform/RegularFile.h"

namespace LoginItem {

namespace {

constexpr qint64 kMaxEntryBytes = 256 * 1024;

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool inTemporaryFolder(const QString& path) {
  QStringList roots{QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm")};
  // The canonical form is needed because callers pass canonical paths: a temporary folder reached
  // through a link would otherwise never match.
  const QString temp = QFileInfo(QDir::tempPath()).canonicalFilePath();
  if (!temp.isEmpty() && temp != QLatin1String("/")) roots.append(temp);
  // The added slash keeps the match to whole names: "/tmp/app" is inside "/tmp", "/tmpfiles/app"
  // is not.
  for (const QString& root : roots)
    if (path == root || path.startsWith(root + QLatin1Char('/'))) return true;
  return false;
}

QStringList systemFolders() {
  QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
  // An unset or empty variable means /etc/xdg. Relative entries are dropped and the order is kept,
  // since the first folder with an entry wins.
  if (dirs.isEmpty()) dirs = QStringLiteral("/etc/xdg");
  QStringList folders;
  for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
    if (dir.startsWith(QLatin1Char('/'))) folders.append(dir + QStringLiteral("/autostart"));
  return folders;
}

QString userFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

// present with no keys is an entry that stands in the way but could not be read or holds nothing.
struct Entry {
  bool present = false;
  QHash<QString, QString> keys;
};

Entry readEntry(const QString& path) {
  Entry entry;
  const RegularFile::Read read = RegularFile::read(path, kMaxEntryBytes);
  // Only a missing file lets the search go on to the next folder.
  if (read.error == ENOENT) return entry;
  // Anything that stands at the path hides the entries below it, readable or not.
  entry.present = true;
  if (read.error == 0) entry.keys = DesktopEntry::readMainGroup(read.bytes);
  return entry;
}

// The entry the session would use: the user's, else the first system-wide one.
Entry effectiveEntry(const Environment& environment) {
  const QString name = QString::fromLatin1(kFileName);
  Entry user = readEntry(environment.autostartFolder + QLatin1Char('/') + name);
  // Returned even when unreadable or hidden; falling through to the system folders would report an
  // entry the session doesn't use.
  if (user.present) return user;
  for (const QString& folder : environment.systemAutostartFolders) {
    Entry system = readEntry(folder + QLatin1Char('/') + name);
    if (system.present) return system;
  }
  return {};
}

bool systemEntryExists(const Environment& environment) {
  const QString name = QString::fromLatin1(kFileName);
  for (const QString& folder : environment.systemAutostartFolders)
    if (RegularFile::presence(folder + QLatin1Char('/') + name) == 0) return true;
  return false;
}

// The program an entry starts, as a canonical path when it can be found.
std::optional<QString> startedProgram(const QHash<QString, QString>& keys) {
  const std::optional<QString> program = DesktopEntry::execProgram(keys.value(QStringLiteral("Exec")));
  if (!program || program->isEmpty()) return std::nullopt;
  QString path = *program;
  // A bare name is looked up in PATH of this process.
  if (!path.startsWith(QLatin1Char('/'))) path = QStandardPaths::findExecutable(path);
  if (path.isEmpty()) return std::nullopt;
  // Links are resolved so that status() can compare with environment.program, which is canonical
  // as well.
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? std::nullopt : std::optional<QString>(canonical);
}

QByteArray header() {
  // Ends with a newline, so callers append their own keys straight after it.
  return QByteArrayLiteral("[Desktop Entry]\nType=Application\nName=Quorvane\n");
}

std::optional<QString> write(const Environment& environment, const QByteArray& bytes) {
  const QString path = environment.autostartFolder + QLatin1Char('/') + QString::fromLatin1(kFileName);
  QString error;
  // The folder is the desktop's, not ours: its mode stays as it is.
  if (!PrivateFiles::writeAtomically(path, bytes, &error, PrivateFiles::Folder::shared))
    return QStringLiteral("Could not write %1: %2").arg(path, error);
  return std::nullopt;
}

}  // namespace

Environment Environment::current() {
  Environment environment;
  environment.autostartFolder = userFolder();
  environment.systemAutostartFolders = systemFolders();
  // /proc/self/exe names the running image; a path that no longer leads to it (deleted or
  // replaced) cannot start this program again.
  const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
  struct stat running {}, atPath {};
  // Device and inode are compared, as the link's text alone proves nothing: after an update
  // another file may stand at the same path. If they differ, program stays unset and status()
  // gives unavailable.
  if (!exe.isEmpty() && ::stat("/proc/self/exe", &running) == 0 &&
      ::stat(QFile::encodeName(exe).constData(), &atPath) == 0 && running.st_dev == atPath.st_dev &&
      running.st_ino == atPath.st_ino)
    environment.program = usableProgram(exe);
  return environment;
}

Environment Environment::forProgram(const QString& path) {
  Environment environment = current();
  // Replaces the running program even when path is unusable; program is then empty, never the old
  // one.
  environment.program = usableProgram(path);
  return environment;
}

std::optional<QString> usableProgram(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  const QFileInfo info(path);
  // Empty when the file doesn't exist. The checks below go by the link's target, so a link outside
  // /tmp to a program inside it is refused.
  const QString canonical = info.canonicalFilePath();
  if (canonical.isEmpty()) return std::nullopt;
  const QFileInfo target(canonical);
  if (!target.isFile() || !target.isExecutable() || inTemporaryFolder(canonical)) return std::nullopt;
  // GLib checks an entry's program before it expands "%%", so an entry for a path with "%"
  // would never load in GLib-based desktops while this side read it as enabled.
  if (canonical.contains(QLatin1Char('%'))) return std::nullopt;
  // A path that can't be written as an Exec value is refused here already, so status() doesn't
  // offer what entryFor() would fail to write.
  if (!DesktopEntry::execValue(canonical)) return std::nullopt;
  return canonical;
}

std::optional<QByteArray> entryFor(const QString& program) {
  // Exec and TryExec have different quoting rules, so the same path is encoded twice, and both
  // must succeed.
  const std::optional<QString> exec = DesktopEntry::execValue(program);
  const std::optional<QString> path = DesktopEntry::stringValue(program);
  if (!exec || !path) return std::nullopt;
  // TryExec: a session skips the entry once the program is gone (removed without turning this off).
  return header() + QByteArrayLiteral("Exec=") + exec->toUtf8() + QByteArrayLiteral("\nTryExec=") + path->toUtf8() +
         QByteArrayLiteral("\nTerminal=false\n");
}

Status status(const Environment& environment) {
  // Comes first: without a usable program even an existing entry is reported as unavailable.
  if (!environment.program) return Status::unavailable;
  const Entry entry = effectiveEntry(environment);
  // Hidden=true in the user's entry is how setEnabled() switches off a system-wide one, so it
  // reads as disabled.
  if (!entry.present || DesktopEntry::isTrue(entry.keys.value(QStringLiteral("Hidden")))) return Status::disabled;
  // An entry that starts another copy of the program counts as disabled. The program is set at
  // this point, so an empty result from startedProgram() can't match it.
  return startedProgram(entry.keys) == environment.program ? Status::enabled : Status::disabled;
}

std::optional<QString> setEnabled(bool enabled, const Environment& environment) {
  if (enabled) {
    // Both a missing program and one that can't be encoded end in the same message, before
    // anything is written.
    const std::optional<QByteArray> entry = environment.program ? entryFor(*environment.program) : std::nullopt;
    if (!entry) return QStringLiteral("Quorvane cannot start at login from where it runs now.");
    return write(environment, *entry);
  }
  // Removing the user's file would bring the system-wide entry back into force, so a hidden one is
  // written over it instead.
  if (systemEntryExists(environment))
    return write(environment, header() + QByteArrayLiteral("Hidden=true\n"));
  const QString path = environment.autostartFolder + QLatin1Char('/') + QString::fromLatin1(kFileName);
  // A file already gone is the wanted state, so turning this off twice succeeds both times.
  if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
    return QStringLiteral("Could not remove %1: %2").arg(path, systemError(errno));
  return std::nullopt;
}

QString toText(Status status) {
  // With no default, the compiler can warn when a new status lacks its text; a value outside the
  // enum gives an empty string.
  switch (status) {
    case Status::enabled: return QStringLiteral("enabled");
    case Status::disabled: return QStringLiteral("disabled");
    case Status::requiresApproval: return QStringLiteral("requiresApproval");
    case Status::unavailable: return QStringLiteral("unavailable");
  }
  return {};
}

}  // namespace LoginItem
