/*
 * Collects autostart entries, systemd services and timers from a list of folders, and explains
 * files that cannot be read. scan() walks the folders in the given order, and the first definition
 * of a name wins, so the caller must pass them by precedence. User and system units go into
 * separate trees, which hold the enabled names, the drop-in folders and the timers. Masked units
 * and timers are finished after the walk, because they need what later folders hold.
 */
#include "services/DefinitionFiles.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PackageIndex.h"
#include "services/LaunchItemScanner.h"

namespace DefinitionFiles {

namespace {

// A folder that cannot be opened counts as empty. Names stay raw bytes and are sorted, because
// readdir() promises no order and the results should not depend on it.
QList<QByteArray> entries(const QByteArray& folder) {
  QList<QByteArray> names;
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name != "." && name != "..") names << name;
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

QByteArray linkTarget(const QByteArray& path) {
  QByteArray target(4096, '\0');
  // readlink() adds no terminating zero, so the length it returns is what cuts the buffer to the
  // target.
  const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
  if (n <= 0) return {};
  target.truncate(n);
  return target;
}

QByteArray baseName(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

QString templateOf(const QString& name) {
  const qsizetype at = name.indexOf(QLatin1Char('@'));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (at < 0 || dot < at) return name;
  return name.left(at + 1) + name.mid(dot);
}

bool isEnablingFolder(const QByteArray& name) {
  return name.endsWith(".wants") || name.endsWith(".requires") || name.endsWith(".upholds");
}

// A folder, or a link to one (systemd follows links to drop-in folders).
bool isFolder(const QByteArray& path, const struct stat& st) {
  // `st` comes from lstat() and describes the link itself, so a link needs a second, following
  // stat().
  if (S_ISDIR(st.st_mode)) return true;
  struct stat followed {};
  return S_ISLNK(st.st_mode) && ::stat(path.constData(), &followed) == 0 && S_ISDIR(followed.st_mode);
}

// The .conf files systemd takes from a drop-in folder: regular files and links, none hidden.
QMap<QByteArray, QByteArray> confFiles(const QByteArray& folder) {
  QMap<QByteArray, QByteArray> found;
  for (const QByteArray& conf : entries(folder)) {
    if (!conf.endsWith(".conf") || conf.startsWith('.')) continue;
    const QByteArray path = folder + '/' + conf;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) continue;
    found.insert(conf, path);
  }
  return found;
}

bool validPrefixChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u':' || u == u'-' ||
         u == u'_' || u == u'.' || u == u'\\';
}

// Appends the name, then the less specific names whose drop-ins also apply, by recursion.
// "a-b-c.service" adds "a-b-.service" and then "a-.service". The prefix gets shorter with each
// dash step, which ends the recursion.
void addDropInNames(const QString& name, QStringList& out) {
  out << name;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0) return;
  const QString type = name.mid(dot + 1);
  const qsizetype at = name.indexOf(QLatin1Char('@'));
  if (at >= 0 && at + 1 < dot) addDropInNames(templateOf(name), out);  // an instance: its template's too
  // Up the dash prefixes: "a-b-c" gives "a-b-", then "a-"; a trailing dash is cut once.
  QString prefix = name.left(at >= 0 ? at : dot);
  bool chopped = false;
  for (;;) {
    const qsizetype dash = prefix.lastIndexOf(QLatin1Char('-'));
    if (dash <= 0) return;  // none, or only a leading one
    // True at once for "a-b", which becomes "a-". For "a-b-" the dash is the last character, so it
    // is cut first and the next round finds the one before it; otherwise the same name would come
    // up forever.
    if (dash + 1 < prefix.size() || chopped) {
      prefix.truncate(dash + 1);
      break;
    }
    prefix.truncate(dash);
    chopped = true;
  }
  if (!std::all_of(prefix.cbegin(), prefix.cend(), validPrefixChar)) return;
  // An instance's prefix keeps its instance ("a-b@x" gives "a-@x", and so "a-@"); its template gave "a-".
  const QString instance = at >= 0 && at + 1 < dot ? QLatin1Char('@') + name.mid(at + 1, dot - at - 1) : QString();
  addDropInNames(prefix + instance + QLatin1Char('.') + type, out);
}

// The unit a timer starts: its Unit= setting, else the service of the same name.
QString timerTarget(const QString& timerName, const SystemdUnitText& timer) {
  if (const auto unit = timer.value(QStringLiteral("Timer"), QStringLiteral("Unit"))) return *unit;
  // Cuts the six characters of ".timer", so the name must end in it; scan() collects no others.
  // "backup.timer" starts "backup.service".
  return timerName.chopped(6) + QStringLiteral(".service");
}

struct TimerFile {
  QString name;
  QByteArray path;
};

}  // namespace

// A claim counts only if the index also lists it, and the first such claim names the package. None
// also comes back when there is no index to ask, so it does not prove that the file belongs to no
// package.
std::optional<QString> owningPackage(const QByteArray& nativePath, const QString& packages) {
  if (packages.isEmpty() || nativePath.isEmpty()) return std::nullopt;
  const auto index = PackageIndex::shared(packages);
  if (!index || index->isEmpty()) return std::nullopt;
  // The path itself: a user's link to a packaged file is the user's.
  for (const PackageIndex::Claim& claim : index->claims(nativePath))
    if (index->listed(claim)) return PackageIndex::packageName(claim.stem);
  return std::nullopt;
}

Read read(const QByteArray& nativePath) { return RegularFile::readFollowingLinks(nativePath, LaunchItemScanner::kMaxFileBytes); }

// Empty when the content was read or was merely too large. The kind of file is named ahead of the
// error number, as it tells more than the error does.
QString unreadableReason(const Read& read) {
  if (read.bytes || read.tooLarge) return {};
  if (read.dangling) return QStringLiteral("a dangling link");
  switch (read.fileType) {
    case S_IFIFO: return QStringLiteral("a FIFO");
    case S_IFCHR:
    case S_IFBLK: return QStringLiteral("a device");
    case S_IFSOCK: return QStringLiteral("a socket");
    case S_IFDIR: return QStringLiteral("a folder");
    default: break;
  }
  switch (read.error) {
    case EACCES:
    case EPERM: return QStringLiteral("permission denied");
    case ELOOP: return QStringLiteral("a loop of links");
    case ENOENT: return QStringLiteral("gone");
    case 0: return QStringLiteral("not a regular file");
    default: return QString::fromLocal8Bit(::strerror(read.error)).toLower();
  }
}

QStringList dropInNames(const QString& unit) {
  QStringList names;
  addDropInNames(unit, names);
  names.removeDuplicates();
  return names;
}

// The folder's rank goes before the closeness of the name: all names are tried in one folder
// before the next. The map then returns the paths by file name, so "10-a.conf" comes before
// "20-b.conf" whichever folders they are in.
QList<QByteArray> Tree::dropInsOf(const QString& unit) const {
  const qsizetype dot = unit.lastIndexOf(QLatin1Char('.'));
  const QStringList names = dropInNames(unit);
  QMap<QByteArray, QByteArray> chosen;  // by file name: the first found wins
  auto take = [&chosen](const QHash<QString, QMap<QByteArray, QByteArray>>& folder, const QString& name) {
    const auto it = folder.constFind(name);
    if (it == folder.cend()) return;
    for (auto [conf, path] : it->asKeyValueRange())
      if (!chosen.contains(conf)) chosen.insert(conf, path);
  };
  for (const auto& folder : dropInFolders)
    for (const QString& name : names) take(folder, name);
  // Folders for the whole unit type come last, after all named ones, so their files give way to
  // any of the same file name.
  if (dot > 0)
    for (const auto& folder : dropInFolders) take(folder, unit.mid(dot + 1));  // "service.d", "timer.d", …
  return chosen.values();
}

Scan scan(const QList<LaunchFolder>& folders) {
  Scan result;
  QSet<QString> seen;                        // "a:", "u:" or "s:" and the name
  QHash<QString, QList<QByteArray>> masked;  // unit key → later definitions of the same name
  QHash<QString, qsizetype> maskedIndex;     // unit key → index in result.units
  QSet<QString> timerSeen;                   // "u:" or "s:" and the timer's name
  QList<TimerFile> userTimers, systemTimers;
  for (const LaunchFolder& folder : folders) {
    const QByteArray dir = QFile::encodeName(folder.path);
    const bool daemon = folder.kind == LaunchItemKind::daemon;
    Tree& tree = daemon ? result.system : result.user;
    // Added even if the folder turns out empty or absent, so that last() below is this folder's
    // own map.
    if (!folder.autostart) tree.dropInFolders.append(QHash<QString, QMap<QByteArray, QByteArray>>());
    for (const QByteArray& name : entries(dir)) {
      const QByteArray path = dir + '/' + name;
      const QString shown = QFile::decodeName(name);
      struct stat st {};
      // lstat() keeps links visible as links, which the tests for masks and aliases depend on.
      if (::lstat(path.constData(), &st) != 0) continue;

      if (folder.autostart) {
        if (!name.endsWith(".desktop") || seen.contains(QStringLiteral("a:") + shown)) continue;
        // Marked before the file is read, so an unreadable entry still hides those of the same
        // name in later folders.
        seen.insert(QStringLiteral("a:") + shown);
        result.units.append(Unit{shown, path, folder, false, false, read(path)});
        continue;
      }

      if (isFolder(path, st)) {
        if (isEnablingFolder(name)) {
          for (const QByteArray& wanted : entries(path)) {
            tree.enabled.insert(QFile::decodeName(wanted));
            tree.enabled.insert(templateOf(QFile::decodeName(wanted)));
          }
        } else if (name.endsWith(".d") && name.size() > 2) {
          // "foo.service.d" is stored under "foo.service", the form dropInsOf() looks up; a folder
          // named just ".d" is passed over.
          tree.dropInFolders.last().insert(QFile::decodeName(name.chopped(2)), confFiles(path));
        }
        continue;
      }

      const QString key = (daemon ? QStringLiteral("s:") : QStringLiteral("u:")) + shown;
      const bool isLink = S_ISLNK(st.st_mode);
      const QByteArray target = isLink ? linkTarget(path) : QByteArray();
      if (name.endsWith(".timer")) {
        if (timerSeen.contains(key)) continue;
        // An alias is skipped without being marked as seen, so a real timer of that name in a
        // later folder still counts.
        if (isLink && target != "/dev/null" && baseName(target) != name) continue;  // an alias
        // Marked before the mask is checked, so a masked timer also shuts out its namesakes in
        // later folders.
        timerSeen.insert(key);
        if (target == "/dev/null") continue;  // masked: it starts nothing
        (daemon ? systemTimers : userTimers) << TimerFile{shown, path};
        continue;
      }

      if (!name.endsWith(".service")) continue;
      if (seen.contains(key)) {
        // Later definitions matter only for a masked unit, which shows one of them after the walk.
        if (maskedIndex.contains(key)) masked[key] << path;
        continue;
      }
      if (isLink) {
        if (target == "/dev/null") {
          seen.insert(key);
          // An index, not a pointer, because the list may move its elements as it grows.
          maskedIndex.insert(key, result.units.size());
          result.units.append({shown, path, folder, true, false, {}});
          continue;
        }
        if (baseName(target) != name) continue;  // an alias: the unit is listed under its own name
      }
      seen.insert(key);
      // A link whose target has the same file name is the unit itself, kept elsewhere; it is read
      // through the link and flagged as one.
      result.units.append(Unit{shown, path, folder, false, isLink, read(path)});
    }
  }
  // A masked unit shows the definition it hides, when there is one.
  for (auto it = maskedIndex.cbegin(); it != maskedIndex.cend(); ++it) {
    // The paths are in folder order; an unreadable one is passed over for the next, and with none
    // left the unit keeps its empty read.
    for (const QByteArray& path : masked.value(it.key())) {
      const Read hidden = read(path);
      if (!hidden.bytes) continue;
      result.units[it.value()].read = hidden;
      break;
    }
  }
  // Timers once every drop-in folder is known: a drop-in may change what and when they start.
  for (auto [files, tree] : {std::pair{&userTimers, &result.user}, std::pair{&systemTimers, &result.system}}) {
    for (const TimerFile& file : *files) {
      const auto bytes = read(file.path).bytes;
      if (!bytes) continue;
      Timer timer{file.name, file.path, SystemdUnitText::parse(QString::fromUtf8(*bytes)), tree->dropInsOf(file.name)};
      // Applied in the file name order dropInsOf() gives, and before the target is worked out,
      // since a drop-in may set Unit=.
      for (const QByteArray& dropIn : timer.dropIns)
        if (const auto conf = read(dropIn).bytes) timer.text.apply(QString::fromUtf8(*conf));
      const QString target = timerTarget(file.name, timer.text);
      // When several timers start the same unit, the first one found is kept.
      if (!tree->timers.contains(target)) tree->timers.insert(target, timer);
    }
  }
  return result;
}

// Runs a full scan over the matching folders, reading their unit files too, and keeps only the
// tree of that kind.
Tree treeOf(const QList<LaunchFolder>& folders, LaunchItemKind kind) {
  QList<LaunchFolder> ofKind;
  for (const LaunchFolder& folder : folders)
    if (folder.kind == kind && !folder.autostart) ofKind << folder;
  Scan found = scan(ofKind);
  return kind == LaunchItemKind::daemon ? found.system : found.user;
}

}  // namespace DefinitionFiles
