#include "services/ProcessScanner.h"

#include <QMutex>

#include <charconv>

#include "platform/LibProc.h"
#include "platform/SocketReader.h"
#include "platform/UserNames.h"

namespace {

// "btime" of <proc>/stat: the boot as seconds since 1970.
qint64 bootTime(const KernelRoot& root) {
  const auto text = root.readProc("stat");
  if (!text) return 0;
  const qsizetype at = text->indexOf("\nbtime ");
  if (at < 0) return 0;
  const char* begin = text->constData() + at + 7;
  qint64 seconds = 0;
  std::from_chars(begin, text->constData() + text->size(), seconds);
  return seconds;
}

QString lastComponent(const QString& path) {
  return path.sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

namespace ProcessScanner {

QList<KinfoProc> kinfoList(const KernelRoot& root) {
  QList<KinfoProc> table;
  const qint64 boot = bootTime(root);
  const double secondsPerTick = LibProc::machTimeToSeconds();
  const quint64 pageSize = LibProc::pageSize();
  for (const qint32 pid : LibProc::pids(root)) {
    const auto stat = LibProc::stat(pid, root);
    if (!stat) continue;
    const auto uid = LibProc::effectiveUid(pid, root);
    if (!uid) continue;
    KinfoProc proc;
    proc.pid = pid;
    proc.ppid = stat->ppid;
    proc.uid = *uid;
    proc.comm = stat->comm;
    proc.startTicks = stat->startTicks;
    proc.startTime = QDateTime::fromMSecsSinceEpoch(boot * 1000 + qint64(double(stat->startTicks) * secondsPerTick * 1000),
                                                    Qt::UTC);
    proc.cpuTicks = stat->utime + stat->stime;
    proc.rssBytes = LibProc::residentPages(pid, root).value_or(stat->rssPages) * pageSize;
    table.append(proc);
  }
  return table;
}

std::optional<QDateTime> startTime(qint32 pid, const KernelRoot& root) {
  const auto stat = LibProc::stat(pid, root);
  if (!stat) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(
      bootTime(root) * 1000 + qint64(double(stat->startTicks) * LibProc::machTimeToSeconds() * 1000), Qt::UTC);
}

QString displayName(const std::optional<QString>& path, const QString& comm, const std::optional<QString>& argv0,
                    qint32 pid) {
  QString command = lastComponent(argv0.value_or(QString()));
  qsizetype start = 0, end = command.size();
  while (start < end && command[start] == QLatin1Char('-')) ++start;
  while (end > start && command[end - 1] == QLatin1Char('-')) --end;
  command = command.sliced(start, end - start);

  if (path) {
    const QString pathName = lastComponent(*path);
    if (!pathName.isEmpty()) {
      if (command.isEmpty() || pathName.toLower().startsWith(command.toLower())) return pathName;
      return command;
    }
  }
  if (!command.isEmpty()) return command;
  if (!comm.isEmpty()) return comm;
  return QStringLiteral("pid %1").arg(pid);
}

Result scan() {
  static QMutex lock;
  static PSSampler::History history;
  QMutexLocker locker(&lock);
  return scan(KernelRoot{}, history);
}

Result scan(const KernelRoot& root, PSSampler::History& history) {
  const double uptime = root.uptime();
  const QList<KinfoProc> table = kinfoList(root);
  if (table.isEmpty()) return {};
  const SocketTable socketTable = SocketReader::table(root);

  struct Pending {
    ProcessEntry entry;
    QString comm;
    std::optional<QString> argv0;
  };
  QList<Pending> pending;
  pending.reserve(table.size());
  QList<PSSampler::Reading> readings;
  readings.reserve(table.size());
  Result result;

  for (const KinfoProc& proc : table) {
    Pending item;
    ProcessEntry& entry = item.entry;
    entry.pid = proc.pid;
    entry.ppid = proc.ppid;
    entry.uid = proc.uid;
    entry.startTime = proc.startTime;
    item.comm = proc.comm;

    if (const auto executable = LibProc::executablePath(proc.pid, root)) {
      entry.path = executable->path;
      if (executable->deleted) result.deletedExecutables.insert(proc.pid);
    }

    const auto fds = proc.pid == 0 ? std::nullopt : LibProc::fileDescriptors(proc.pid, root);
    if (!fds && !LibProc::exists(proc.pid, root)) continue;  // exited during the scan
    entry.isAccessible = fds.has_value();
    if (fds) {
      QList<SocketInfo> kept;
      for (const SocketInfo& socket : SocketReader::sockets(proc.pid, *fds, socketTable))
        if (socket.localPort != 0 || socket.remotePort != 0) kept.append(socket);
      entry.listeningPorts = SocketReader::listeningPorts(kept);
      if (!kept.isEmpty()) result.sockets.insert(proc.pid, kept);
    }

    item.argv0 = LibProc::firstArgument(proc.pid, root);
    readings.append({proc.pid, proc.startTicks, proc.cpuTicks, proc.rssBytes, item.argv0.value_or(QString())});
    entry.user = UserNames::name(proc.uid);
    pending.append(std::move(item));
  }

  const QHash<qint32, PSSampler::Sample> samples = history.advance(readings, uptime, LibProc::machTimeToSeconds());
  result.processes.reserve(pending.size());
  for (Pending& item : pending) {
    ProcessEntry& entry = item.entry;
    const auto sample = samples.constFind(entry.pid);
    std::optional<QString> command;
    if (sample != samples.constEnd()) {
      entry.cpu = sample->cpu;
      entry.rss = sample->rssBytes;
      command = sample->command;
    }
    entry.name = displayName(entry.path, item.comm, command, entry.pid);
    result.processes.append(std::move(entry));
  }
  return result;
}

}  // namespace ProcessScanner
