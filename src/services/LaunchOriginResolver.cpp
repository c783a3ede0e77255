/*
 * Finds which systemd service or autostart entry a process belongs to, and the file that defines
 * it. A pid leads to its cgroup text, the text to a ControlGroup, and the group's unit name to a
 * path in an index built from folder listings. One index covers the resolver's own folders and one
 * more is kept for each other user asked about; both kinds are reused until kMaxAge has passed,
 * under the same lock.
 */
#include "services/LaunchOriginResolver.h"

#include <QFile>
#include <QMutexLocker>

#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "models/LaunchItem.h"
#include "platform/HomeFolder.h"
#include "platform/KernelRoot.h"

namespace {

constexpr qint64 kMaxCgroupBytes = 64 << 10;

// "\x2d" and the like back to their characters, as systemd escapes unit name parts.
QString unescapeUnitPart(const QString& part) {
  // Gathered as bytes and decoded at the end, since one character may be escaped as several bytes:
  // "\xc3\xa9" becomes a single é.
  QByteArray out;
  const QByteArray bytes = part.toUtf8();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x') {
      bool ok = false;
      const int value = bytes.mid(i + 2, 2).toInt(&ok, 16);
      // A zero or a pair that is not hexadecimal is no escape here, and the backslash is kept as
      // it stands.
      if (ok && value > 0) {
        out += char(value);
        // With the loop's own step this passes the four characters of "\x2d".
        i += 3;
        continue;
      }
    }
    out += bytes[i];
  }
  return QString::fromUtf8(out);
}

QString templateOf(const QString& name) {
  const qsizetype at = name.indexOf(QLatin1Char('@'));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (at < 0 || dot < at) return name;
  return name.left(at + 1) + name.mid(dot);
}

const QString kAutostartSuffix = QStringLiteral("@autostart.service");

}  // namespace

LaunchOriginResolver::LaunchOriginResolver(LaunchFolders folders, QString procRoot, Clock clock)
    : m_folders(std::move(folders)), m_procRoot(std::move(procRoot)), m_clock(std::move(clock)) {}

// Built at the first call, so the home and configuration folders found then serve until the
// process ends.
LaunchOriginResolver& LaunchOriginResolver::shared() {
  static LaunchOriginResolver resolver(LaunchFolders::standard(LaunchFolders::configHome(realHomeDirectory())));
  return resolver;
}

std::optional<LaunchOriginResolver::ControlGroup> LaunchOriginResolver::parseControlGroup(const QString& text) {
  QString unified, named;
  for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    if (line.startsWith(QLatin1String("0::"))) {
      // Cuts "0::" and keeps the leading slash, which the check for an absolute path below relies
      // on.
      if (unified.isEmpty()) unified = line.mid(3);
      continue;
    }
    const qsizetype first = line.indexOf(QLatin1Char(':'));
    const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char(':'), first + 1);
    // In "1:name=systemd:/init.scope" the text between the first two colons is compared, and
    // everything after the second is the path, even if it has colons itself.
    if (second > 0 && line.mid(first + 1, second - first - 1) == QLatin1String("name=systemd")) named = line.mid(second + 1);
  }
  // On a hybrid layout the manager tracks units in the name=systemd hierarchy; the unified one may be the bare root.
  const QString path = (unified.isEmpty() || unified == QLatin1String("/")) && named.startsWith(QLatin1Char('/'))
                           ? named
                           : unified;
  if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
  ControlGroup group;
  for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part.startsWith(QLatin1String("user@")) && part.endsWith(QLatin1String(".service"))) {
      group.userManager = true;
      bool ok = false;
      const uint uid = part.mid(5, part.size() - 5 - 8).toUInt(&ok);
      group.uid = ok ? std::optional<quint32>(uid) : std::nullopt;
      group.kind = ControlGroup::Kind::service;  // the user's manager itself, until a deeper unit
      group.unit = part;
      continue;
    }
    if (part.endsWith(QLatin1String(".service"))) {
      group.kind = ControlGroup::Kind::service;
      group.unit = part;
    } else if (part.endsWith(QLatin1String(".scope"))) {
      group.unit = part;
      group.kind = part.startsWith(QLatin1String("session-")) ? ControlGroup::Kind::session
                   : part.startsWith(QLatin1String("app-"))   ? ControlGroup::Kind::appScope
                                                              : ControlGroup::Kind::other;
    }
  }
  return group;
}

std::optional<LaunchOriginResolver::ControlGroup> LaunchOriginResolver::controlGroup(qint32 pid) const {
  if (pid <= 0) return std::nullopt;
  const QByteArray path = QFile::encodeName(m_procRoot + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/cgroup"));
  // Read for every new process: plain reads up to the limit, without a file object's checks.
  const auto bytes = KernelRoot::readFile(path, kMaxCgroupBytes);
  // A process may end before it is read; that gives null, like a pid that is not positive.
  if (!bytes) return std::nullopt;
  return parseControlGroup(QString::fromUtf8(*bytes));
}

std::optional<LaunchOriginResolver::JobRef> LaunchOriginResolver::job(qint32 pid) {
  const auto group = controlGroup(pid);
  if (!group) return std::nullopt;
  return job(*group);
}

std::optional<LaunchOriginResolver::JobRef> LaunchOriginResolver::job(const ControlGroup& group) {
  // Scopes and the bare root stop here; only a service is looked up.
  if (group.kind != ControlGroup::Kind::service || group.unit.isEmpty()) return std::nullopt;
  const QHash<QString, QString> index = currentIndex();
  const QString manager = group.userManager && !group.unit.startsWith(QLatin1String("user@")) ? QStringLiteral("u:")
                                                                                             : QStringLiteral("s:");
  if (manager == QLatin1String("u:") && group.unit.startsWith(QLatin1String("app-")) &&
      group.unit.endsWith(kAutostartSuffix)) {
    const QString entry = unescapeUnitPart(group.unit.mid(4, group.unit.size() - 4 - kAutostartSuffix.size())) +
                          QStringLiteral(".desktop");
    return JobRef{entry, index.value(QStringLiteral("a:") + entry)};
  }
  // Another user's unit is looked up in that user's own folders, never in ours.
  if (manager == QLatin1String("u:") && group.uid && *group.uid != m_uid) {
    const QHash<QString, QString> theirs = userIndex(*group.uid);
    QString path = theirs.value(manager + group.unit);
    if (path.isEmpty()) path = theirs.value(manager + templateOf(group.unit));
    return JobRef{group.unit, path};
  }
  // The exact name goes first, so a file written for one instance wins over its template. With
  // neither found, the unit is still returned, with an empty path.
  QString path = index.value(manager + group.unit);
  if (path.isEmpty()) path = index.value(manager + templateOf(group.unit));
  return JobRef{group.unit, path};
}

QHash<QString, QString> LaunchOriginResolver::currentIndex() {
  // Held across the reload, so two callers never load at once and both see one index.
  QMutexLocker locker(&m_lock);
  const auto now = m_clock();
  // A load time in the future (a clock that went back) counts as fresh.
  if (m_loadedAt && now - *m_loadedAt < kMaxAge) return m_index;
  m_index = loadIndex();
  m_loadedAt = now;
  // The returned hash shares its data with the member until one of them changes, so callers can
  // read it after the lock is released.
  return m_index;
}

QHash<QString, QString> LaunchOriginResolver::userIndex(quint32 uid) {
  QMutexLocker locker(&m_lock);
  const auto now = m_clock();
  const auto found = m_userIndexes.constFind(uid);
  // An index is kept per uid and replaced only when that uid is asked for again after kMaxAge.
  if (found != m_userIndexes.cend() && now - found->first < kMaxAge) return found->second;
  QString home;
  passwd entry{};
  passwd* result = nullptr;
  // Holds the strings the passwd entry points to, so the home path is copied out while it lives.
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
    home = QFile::decodeName(result->pw_dir);
  LaunchFolders folders;
  // Without an absolute home no folder is added, and the empty index is kept like any other, so a
  // failed lookup is not repeated at each call. Of the folders found, only those of kind agent are
  // taken.
  if (home.startsWith(QLatin1Char('/')))
    for (const LaunchFolder& f : LaunchFolders::standard(home + QStringLiteral("/.config"), QString(), home).folders)
      if (f.kind == LaunchItemKind::agent) folders.folders << f;
  QHash<QString, QString> index = indexOf(folders);
  m_userIndexes.insert(uid, {now, index});
  return index;
}

QHash<QString, QString> LaunchOriginResolver::loadIndex() const { return indexOf(m_folders); }

QHash<QString, QString> LaunchOriginResolver::indexOf(const LaunchFolders& folders) {
  // Names only, no file is read: the findings rebuild asks on the GUI thread.
  QHash<QString, QString> index;
  for (const LaunchFolder& folder : folders.folders) {
    const QByteArray dir = QFile::encodeName(folder.path);
    DIR* listing = ::opendir(dir.constData());
    if (!listing) continue;
    // The prefix keeps a unit name present in both user and system folders apart. Autostart is
    // tested first, whatever the folder's kind.
    const QString prefix = folder.autostart                          ? QStringLiteral("a:")
                           : folder.kind == LaunchItemKind::daemon   ? QStringLiteral("s:")
                                                                     : QStringLiteral("u:");
    const char* suffix = folder.autostart ? ".desktop" : ".service";
    while (const dirent* entry = ::readdir(listing)) {
      const QByteArray name(entry->d_name);
      if (!name.endsWith(suffix)) continue;
      const QString key = prefix + QFile::decodeName(name);
      // The first folder listing a name keeps it, so the order of the folders is their precedence.
      if (!index.contains(key)) index.insert(key, QFile::decodeName(dir + '/' + name));
    }
    ::closedir(listing);
  }
  return index;
}
