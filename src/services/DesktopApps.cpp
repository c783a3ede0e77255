#include "services/DesktopApps.h"

#include "models/AppIdentity.h"
#include "platform/ProcessDir.h"
#include "services/LaunchOriginResolver.h"

namespace DesktopApps {

namespace {
constexpr qint64 kMaxCgroupBytes = 64 << 10;
}  // namespace

std::optional<QString> entryOfUnit(const QString& unit) {
  if (!unit.startsWith(QLatin1String("app-"))) return std::nullopt;
  const bool scope = unit.endsWith(QLatin1String(".scope"));
  const bool service = unit.endsWith(QLatin1String(".service")) && unit.contains(QLatin1Char('@'));
  if (!scope && !service) return std::nullopt;
  return AppIdentity::idOfUnit(unit);
}

QHash<QString, Running> running(const KernelRoot& root, quint32 uid) {
  QHash<QString, Running> out;
  const ProcFolder proc(root);
  if (proc.fd() < 0) return out;
  for (const qint32 pid : proc.pids()) {
    ProcessDir dir(proc.fd(), pid);
    if (!dir.isOpen() || dir.owner() != uid) continue;
    const auto text = KernelRoot::readFile(root.procPath(QByteArray::number(pid) + "/cgroup"), kMaxCgroupBytes);
    if (!text) continue;  // gone meanwhile
    const auto group = LaunchOriginResolver::parseControlGroup(QString::fromUtf8(*text));
    if (!group) continue;
    const auto id = entryOfUnit(group->unit);
    if (!id) continue;
    // An ended program its parent has not reaped yet still names its group: it no longer runs. Read only for the
    // few processes of an entry's unit: this runs over every process of the user at each refresh.
    if (const auto stat = dir.stat(); stat && stat->isZombie()) continue;
    // Ascending pids: the first one seen is the program the unit was made for.
    if (!out.contains(*id)) out.insert(*id, Running{group->unit, pid});
  }
  return out;
}

}  // namespace DesktopApps
