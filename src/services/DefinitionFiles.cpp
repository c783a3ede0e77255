#include "services/DefinitionFiles.h"

#include <QFile>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/LaunchItemScanner.h"

namespace DefinitionFiles {

namespace {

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

// The unit a timer starts: its Unit= setting, else the service of the same name.
QString timerTarget(const QString& timerName, const SystemdUnitText& timer) {
  if (const auto unit = timer.value(QStringLiteral("Timer"), QStringLiteral("Unit"))) return *unit;
  return timerName.chopped(6) + QStringLiteral(".service");
}

}  // namespace

Read read(const QByteArray& nativePath) { return RegularFile::readFollowingLinks(nativePath, LaunchItemScanner::kMaxFileBytes); }

QList<QByteArray> Tree::dropInsOf(const QString& unit) const {
  QMap<QByteArray, QByteArray> merged = dropIns.value(templateOf(unit));
  if (templateOf(unit) != unit)
    for (auto [name, path] : dropIns.value(unit).asKeyValueRange()) merged.insert(name, path);
  return merged.values();
}

Scan scan(const QList<LaunchFolder>& folders) {
  Scan result;
  QSet<QString> seen;                        // "a:", "u:" or "s:" and the name
  QHash<QString, QList<QByteArray>> masked;  // unit key → later definitions of the same name
  QHash<QString, qsizetype> maskedIndex;     // unit key → index in result.units
  for (const LaunchFolder& folder : folders) {
    const QByteArray dir = QFile::encodeName(folder.path);
    Tree& tree = folder.kind == LaunchItemKind::daemon ? result.system : result.user;
    for (const QByteArray& name : entries(dir)) {
      const QByteArray path = dir + '/' + name;
      const QString shown = QFile::decodeName(name);
      struct stat st {};
      if (::lstat(path.constData(), &st) != 0) continue;

      if (folder.autostart) {
        if (!name.endsWith(".desktop") || seen.contains(QStringLiteral("a:") + shown)) continue;
        Unit unit{shown, path, folder, false, read(path)};
        if (!unit.read.bytes && !unit.read.tooLarge) continue;
        seen.insert(QStringLiteral("a:") + shown);
        result.units.append(unit);
        continue;
      }

      if (S_ISDIR(st.st_mode)) {
        if (isEnablingFolder(name)) {
          for (const QByteArray& wanted : entries(path)) {
            tree.enabled.insert(QFile::decodeName(wanted));
            tree.enabled.insert(templateOf(QFile::decodeName(wanted)));
          }
        } else if (name.endsWith(".d")) {
          auto& ofUnit = tree.dropIns[QFile::decodeName(name.chopped(2))];
          for (const QByteArray& conf : entries(path))
            if (conf.endsWith(".conf") && !ofUnit.contains(conf)) ofUnit.insert(conf, path + '/' + conf);
        }
        continue;
      }

      if (name.endsWith(".timer")) {
        const auto bytes = read(path).bytes;
        if (!bytes) continue;
        const SystemdUnitText timer = SystemdUnitText::parse(QString::fromUtf8(*bytes));
        const QString target = timerTarget(shown, timer);
        if (!tree.timers.contains(target)) tree.timers.insert(target, timer);
        continue;
      }

      if (!name.endsWith(".service")) continue;
      const QString key = (folder.kind == LaunchItemKind::daemon ? QStringLiteral("s:") : QStringLiteral("u:")) + shown;
      if (seen.contains(key)) {
        if (maskedIndex.contains(key)) masked[key] << path;
        continue;
      }
      if (S_ISLNK(st.st_mode)) {
        const QByteArray target = linkTarget(path);
        if (target == "/dev/null") {
          seen.insert(key);
          maskedIndex.insert(key, result.units.size());
          result.units.append({shown, path, folder, true, {}});
          continue;
        }
        if (baseName(target) != name) continue;  // an alias: the unit is listed under its own name
      }
      Unit unit{shown, path, folder, false, read(path)};
      if (!unit.read.bytes && !unit.read.tooLarge) continue;  // a FIFO, a dangling link, …
      seen.insert(key);
      result.units.append(unit);
    }
  }
  // A masked unit shows the definition it hides, when there is one.
  for (auto it = maskedIndex.cbegin(); it != maskedIndex.cend(); ++it) {
    for (const QByteArray& path : masked.value(it.key())) {
      const Read hidden = read(path);
      if (!hidden.bytes) continue;
      result.units[it.value()].read = hidden;
      break;
    }
  }
  return result;
}

Tree treeOf(const QList<LaunchFolder>& folders, LaunchItemKind kind) {
  QList<LaunchFolder> ofKind;
  for (const LaunchFolder& folder : folders)
    if (folder.kind == kind && !folder.autostart) ofKind << folder;
  Scan found = scan(ofKind);
  return kind == LaunchItemKind::daemon ? found.system : found.user;
}

}  // namespace DefinitionFiles
