#include "services/ProcessScanner.h"

#include <QMutex>
#include <QSet>

#include <charconv>

#include "platform/LibProc.h"
#include "platform/SocketReader.h"
#include "platform/UserNames.h"

namespace {

QString lastComponent(const QString& path) {
  return path.sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

namespace ProcessScanner {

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

QDateTime startTimeOf(quint64 startTicks, qint64 bootSeconds) {
  return QDateTime::fromMSecsSinceEpoch(
      bootSeconds * 1000 + qint64(double(startTicks) * LibProc::machTimeToSeconds() * 1000), Qt::UTC);
}

QList<KinfoProc> kinfoList(const KernelRoot& root) {
  QList<KinfoProc> table;
  const qint64 boot = bootTime(root);
  const quint64 pageSize = LibProc::pageSize();
  for (const qint32 pid : LibProc::pids(root)) {
    const auto stat = LibProc::stat(pid, root);
    if (!stat || stat->isKernelThread()) continue;
    const auto uid = LibProc::effectiveUid(pid, root);
    if (!uid) continue;
    KinfoProc proc;
    proc.pid = pid;
    proc.ppid = stat->ppid;
    proc.uid = *uid;
    proc.comm = stat->comm;
    proc.startTicks = stat->startTicks;
    proc.startTime = startTimeOf(stat->startTicks, boot);
    proc.cpuTicks = stat->utime + stat->stime;
    proc.rssBytes = LibProc::residentPages(pid, root).value_or(stat->rssPages) * pageSize;
    table.append(proc);
  }
  return table;
}

std::optional<QDateTime> startTime(qint32 pid, const KernelRoot& root) {
  const auto stat = LibProc::stat(pid, root);
  if (!stat) return std::nullopt;
  return startTimeOf(stat->startTicks, bootTime(root));
}

bool namedByItsExecutable(const std::optional<QString>& path, const QString& comm) {
  // comm is cut at 15 bytes: a longer name may go on differently in the first argument.
  return path && !comm.isEmpty() && comm.toUtf8().size() < 15 && lastComponent(*path) == comm;
}

QString displayName(const std::optional<QString>& path, const QString& comm, const std::optional<QString>& argv0,
                    qint32 pid) {
  const QString exeName = path ? lastComponent(*path) : QString();
  // A program can write anything over its argv[0] (a title with its options and secrets). It
  // counts only as one word without spaces: a path's last part, or a name the kernel recorded
  // at the start (comm, the name it was run by, cut at 15 bytes) or a start of the executable's.
  const QString raw = argv0.value_or(QString());
  bool oneWord = !raw.isEmpty();
  for (const QChar c : raw)
    if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) oneWord = false;
  QString command;
  if (oneWord) {
    command = lastComponent(raw);
    qsizetype start = 0, end = command.size();
    while (start < end && command[start] == QLatin1Char('-')) ++start;
    while (end > start && command[end - 1] == QLatin1Char('-')) --end;
    command = command.sliced(start, end - start);
    const bool isPath = raw.contains(QLatin1Char('/'));
    const bool commSaysSo =
        !comm.isEmpty() && (command == comm || (comm.toUtf8().size() >= 15 && command.startsWith(comm)));
    const bool exeSaysSo = !exeName.isEmpty() && exeName.startsWith(command, Qt::CaseInsensitive);
    if (!isPath && !commSaysSo && !exeSaysSo) command.clear();
  }

  if (!exeName.isEmpty()) {
    if (command.isEmpty() || exeName.startsWith(command, Qt::CaseInsensitive)) return exeName;
    return command;
  }
  if (!command.isEmpty()) return command;
  if (!comm.isEmpty()) {
    // A title set by the program reaches comm too (its first 15 bytes): only its first word then.
    const qsizetype space = comm.indexOf(QLatin1Char(' '));
    if (space > 0 && raw.startsWith(comm) && raw.size() > comm.size()) return comm.left(space);
    return comm;
  }
  return QStringLiteral("pid %1").arg(pid);
}

QList<PortEntry> hiddenRows(const QList<HiddenSocket>& sockets) {
  QList<PortEntry> rows;
  QSet<QString> ids;
  for (const HiddenSocket& socket : sockets) {
    PortEntry row = PortEntry::hidden(socket, UserNames::name(socket.uid));
    const QString id = row.id();
    if (ids.contains(id)) continue;
    ids.insert(id);
    rows.append(std::move(row));
  }
  return rows;
}

Result scan() {
  static QMutex lock;
  static PSSampler::History history;
  static State state;
  QMutexLocker locker(&lock);
  return scan(KernelRoot{}, history, state);
}

Result scan(const KernelRoot& root, PSSampler::History& history) {
  State fresh;
  return scan(root, history, fresh);
}

}  // namespace ProcessScanner
