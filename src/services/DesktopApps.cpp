#include "services/DesktopApps.h"

#include <QFile>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "models/AppIdentity.h"
#include "platform/ProcessDir.h"
#include "services/LaunchOriginResolver.h"
#include "services/LaunchUnitCode.h"

namespace DesktopApps {

namespace {
constexpr qint64 kMaxCgroupBytes = 64 << 10;
// A unit's process list is read this far: the lowest pid among the first thousands is its program.
constexpr qint64 kMaxProcsBytes = 256 << 10;
// Slices nest by their names' dashes; deeper than this is no desktop's layout.
constexpr int kMaxSliceDepth = 16;
constexpr qsizetype kMaxFolders = 1 << 16;
constexpr qsizetype kMaxUnitFolders = 64;

// The first live process of the user among the pids, lowest first; 0 when none.
qint32 firstProcess(const ProcFolder& proc, quint32 uid, QList<qint32> pids) {
  std::sort(pids.begin(), pids.end());
  for (const qint32 pid : std::as_const(pids)) {
    ProcessDir dir(proc.fd(), pid);
    if (!dir.isOpen() || dir.owner() != uid) continue;
    // An ended program its parent has not reaped yet still names its group: it no longer runs.
    if (const auto stat = dir.stat(); stat && stat->isZombie()) continue;
    return pid;
  }
  return 0;
}

void take(QHash<QString, Running>& out, const QString& id, const QString& unit, qint32 pid) {
  // The program the unit was made for is its first process; of two units of one entry, the older one's.
  if (const auto it = out.constFind(id); it != out.cend() && it->pid < pid) return;
  out.insert(id, Running{unit, pid});
}

// The names of the folders in a folder (never a link to one).
QList<QByteArray> subfolders(const QByteArray& path) {
  QList<QByteArray> out;
  DIR* dir = ::opendir(path.constData());
  if (!dir) return out;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat st {};
    const bool folder = entry->d_type == DT_DIR ||
                        (entry->d_type == DT_UNKNOWN && ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISDIR(st.st_mode));
    if (folder) out << name;
  }
  ::closedir(dir);
  return out;
}

// The pids listed in a group's cgroup.procs; none when it is gone.
QList<qint32> listedProcesses(const QByteArray& folder) {
  QList<qint32> pids;
  const auto procs = KernelRoot::readFile(folder + "/cgroup.procs", kMaxProcsBytes);
  if (!procs) return pids;
  const QList<QByteArray> lines = procs->split('\n');
  // A list cut at the limit may end in part of a pid.
  const qsizetype whole = procs->size() < kMaxProcsBytes ? lines.size() : lines.size() - 1;
  for (qsizetype l = 0; l < whole; ++l) {
    bool ok = false;
    const qint32 pid = lines.at(l).toInt(&ok);
    if (ok && pid > 0) pids << pid;  // 0: a process of another pid namespace
  }
  return pids;
}

// The processes of a unit's group and of the groups a delegated unit made below it (any that is not a unit of
// its own, as the manager names a process's unit by the innermost unit of its group).
QList<qint32> unitProcesses(const QByteArray& unitFolder) {
  QList<qint32> pids;
  QList<QByteArray> folders{unitFolder};
  for (qsizetype i = 0; i < folders.size() && i < kMaxUnitFolders; ++i) {
    pids << listedProcesses(folders.at(i));
    for (const QByteArray& name : subfolders(folders.at(i)))
      if (!name.endsWith(".service") && !name.endsWith(".scope") && !name.endsWith(".slice"))
        folders << folders.at(i) + '/' + name;
  }
  return pids;
}

// The units below the manager's group: the slices are followed, each entry's unit has its processes read.
void readTree(const ProcFolder& proc, quint32 uid, const QByteArray& top, QHash<QString, Running>& out) {
  QList<std::pair<QByteArray, int>> folders{{top, 0}};
  for (qsizetype i = 0; i < folders.size() && folders.size() < kMaxFolders; ++i) {
    const auto [folder, depth] = folders.at(i);
    for (const QByteArray& name : subfolders(folder)) {
      const QString unit = QFile::decodeName(name);
      const QByteArray path = folder + '/' + name;
      if (const auto id = entryOfUnit(unit)) {
        if (const qint32 pid = firstProcess(proc, uid, unitProcesses(path))) take(out, *id, unit, pid);
      } else if (unit.endsWith(QLatin1String(".slice")) && depth < kMaxSliceDepth) {
        folders.append({path, depth + 1});
      }
    }
  }
}

// Every process of the user, its control group read from /proc.
void readProcesses(const KernelRoot& root, const ProcFolder& proc, quint32 uid, QHash<QString, Running>& out) {
  for (const qint32 pid : proc.pids()) {
    ProcessDir dir(proc.fd(), pid);
    if (!dir.isOpen() || dir.owner() != uid) continue;
    const auto text = KernelRoot::readFile(root.procPath(QByteArray::number(pid) + "/cgroup"), kMaxCgroupBytes);
    if (!text) continue;  // gone meanwhile
    const auto group = LaunchOriginResolver::parseControlGroup(QString::fromUtf8(*text));
    if (!group) continue;
    const auto id = entryOfUnit(group->unit);
    if (!id) continue;
    // Read only for the few processes of an entry's unit: this runs over every process of the user.
    if (const auto stat = dir.stat(); stat && stat->isZombie()) continue;
    // Ascending pids: the first one seen is the program the unit was made for.
    if (!out.contains(*id)) out.insert(*id, Running{group->unit, pid});
  }
}

}  // namespace

std::optional<QString> entryOfUnit(const QString& unit) {
  if (!unit.startsWith(QLatin1String("app-"))) return std::nullopt;
  const bool scope = unit.endsWith(QLatin1String(".scope"));
  const bool service = unit.endsWith(QLatin1String(".service")) && unit.contains(QLatin1Char('@'));
  if (!scope && !service) return std::nullopt;
  return AppIdentity::idOfUnit(unit);
}

QHash<QString, Running> running(const KernelRoot& root, quint32 uid, const QString& managerGroup) {
  QHash<QString, Running> out;
  const ProcFolder proc(root);
  if (proc.fd() < 0) return out;
  // The manager keeps each unit's processes in a group of its own: a few folders to read, where the other way
  // reads a file of every process of the user at each refresh.
  const QString top = managerGroup.isEmpty() ? QString() : LaunchUnitCode::controlGroupFolder(managerGroup, root);
  if (!top.isEmpty())
    readTree(proc, uid, QFile::encodeName(top), out);
  else
    readProcesses(root, proc, uid, out);
  return out;
}

}  // namespace DesktopApps
