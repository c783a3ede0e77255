#include <QElapsedTimer>

#include <algorithm>
#include <unistd.h>

#include "platform/ProcessDir.h"
#include "platform/SocketReader.h"
#include "platform/UserNames.h"
#include "services/ProcessScanner.h"

namespace {

qint64 monotonicMs() {
  static const QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

// A socket a process row shows: one with a port on either side (a raw socket has none).
bool shown(const SocketInfo& socket) { return socket.localPort != 0 || socket.remotePort != 0; }

// The shown sockets no process was seen holding, listeners and connections alike. A process of
// the socket's owner whose descriptors could not be read may hold one; where every process of the
// owner was read (root reads all, another account its own), none does: a socket left only in a
// socket queue (sent with SCM_RIGHTS, its descriptor closed) is no one's.
QList<HiddenSocket> hiddenSockets(const QSet<quint64>& unplaced, const SocketTable& table,
                                  const SocketOwners& owners, const QList<ProcessEntry>& processes, quint32 reader) {
  QList<quint64> inodes;
  for (quint64 inode : unplaced) {
    const auto socket = table.constFind(inode);
    if (socket != table.cend() && shown(*socket)) inodes.append(inode);
  }
  if (inodes.isEmpty()) return {};
  std::sort(inodes.begin(), inodes.end());
  QSet<quint32> unread;
  for (const ProcessEntry& e : processes)
    if (!e.isAccessible) unread.insert(e.uid);
  QList<HiddenSocket> out;
  out.reserve(inodes.size());
  for (quint64 inode : std::as_const(inodes)) {
    const quint32 owner = owners.value(inode);
    // Another account's processes may be out of sight altogether (hidepid), so only root's eyes or its own tell.
    const bool needsRoot = (reader != 0 && owner != reader) || unread.contains(owner);
    out.append({table.value(inode), owner, needsRoot});
  }
  return out;
}

}  // namespace

namespace ProcessScanner {

State::State(std::function<qint64()> steadyMs) : m_clock(steadyMs ? std::move(steadyMs) : monotonicMs) {}

Result scan(const KernelRoot& root, PSSampler::History& history, State& state) {
  const qint64 now = state.m_clock();
  const bool complete = !state.m_lastCompleteMs || now - *state.m_lastCompleteMs >= State::kCompleteWalkMs;
  const bool full = complete || !state.m_lastFullMs || now - *state.m_lastFullMs >= State::kFullWalkMs;
  const double uptime = root.uptime();
  const ProcFolder proc(root);
  // Listing <proc> costs a lookup per process in the kernel; an idle machine creates no task for
  // seconds on end, and then the previous listing is the machine's. Exits are seen all the same:
  // an exit moves the task count. The full walks list every time.
  const auto tasks = proc.taskMark();
  state.m_listed = full || !tasks || tasks != state.m_tasks || state.m_entries.isEmpty();
  if (state.m_listed) {
    state.m_entries = proc.entries();
    state.m_tasks = tasks;
  }
  const QList<ProcFolder::Entry>& entries = state.m_entries;
  if (entries.isEmpty()) return {};
  if (!state.m_boot || *state.m_boot == 0) state.m_boot = bootTime(root);
  const qint64 boot = *state.m_boot;
  SocketOwners socketOwners;
  const SocketTable socketTable = SocketReader::table(root, &socketOwners, &state.m_connections, full);

  // The users whose processes may hold a socket that no known process holds and that was not
  // already left so: since the last scan, or in a full walk since the last full walk. A socket no
  // process here can be found holding (the kernel's own, another namespace's) costs no walk twice.
  // Each such user's sockets are looked for until every one is found: the processes met after
  // that are walked no sooner than they would be had none been left over.
  QHash<quint32, QSet<quint64>> unplacedUsers;
  if (!complete) {
    const QSet<quint64>& left = full ? state.m_unplacedAtFull : state.m_unplaced;
    QSet<quint64> held;
    for (const State::Known& known : std::as_const(state.m_known))
      for (const FdInfo& fd : known.socketFds) held.insert(fd.inode);
    for (auto it = socketTable.cbegin(); it != socketTable.cend(); ++it)
      if (!held.contains(it.key()) && !left.contains(it.key())) unplacedUsers[socketOwners.value(it.key())].insert(it.key());
  }
  auto found = [&](const QList<FdInfo>& sockets) {
    for (const FdInfo& fd : sockets) {
      const auto user = unplacedUsers.find(socketOwners.value(fd.inode));
      if (user == unplacedUsers.end()) continue;
      user->remove(fd.inode);
      if (user->isEmpty()) unplacedUsers.erase(user);
    }
  };

  Result result;
  // What is known is updated in place, each process marked with this scan; the rest are dropped
  // after it. Rebuilding it per scan copied every process's facts.
  const quint64 scanNumber = ++state.m_scans;
  QHash<qint32, quint64> kernelThreads;
  QList<PSSampler::Reading> readings;
  readings.reserve(entries.size());
  // The entries are built in place and finished once the CPU history has advanced.
  result.processes.reserve(entries.size());
  qsizetype walks = 0;
  QHash<QByteArray, QString> groupTexts;
  QList<qsizetype> passed;  // entries of the processes a full walk passed over
  auto place = [&](ProcessEntry& entry, const State::Known& k) {
    entry.isAccessible = k.accessible;
    entry.listeningPorts.clear();
    result.sockets.remove(entry.pid);
    if (!k.accessible) return;
    QList<SocketInfo> kept;
    for (const SocketInfo& socket : SocketReader::sockets(entry.pid, k.socketFds, socketTable))
      if (shown(socket)) kept.append(socket);
    entry.listeningPorts = SocketReader::listeningPorts(kept);
    if (!kept.isEmpty()) result.sockets.insert(entry.pid, kept);
  };

  // The code a process maps; a link too long to read is named by the image's own mapping.
  auto readCode = [](ProcessDir& dir, State::Known& k) {
    const auto files = dir.codeFiles();
    k.image->code = files ? ProcessMaps::fingerprint(*files) : ProcessMaps::kUnreadable;
    if (k.path || !files) return;
    for (const ProcessMaps::CodeFile& file : *files)
      if (file.inode == k.image->inode && file.device == k.image->device && !file.deleted) {
        k.path = file.path;
        break;
      }
  };
  for (const auto& [pid, inode] : entries) {
    // A kernel thread is shown nowhere and has one thread; it stays what it is while its folder
    // is the same inode (a task that takes the pid later gets a folder of its own), so even the
    // full walks, which exist for what a process may have done, leave it alone.
    if (const auto kernel = state.m_kernelThreads.constFind(pid);
        root.live && kernel != state.m_kernelThreads.cend() && *kernel == inode) {
      kernelThreads.insert(pid, inode);
      continue;
    }
    const auto before = state.m_known.find(pid);
    // A process seen before is first looked at through its stat line alone; its folder is opened
    // only when that line says there is more to read.
    std::optional<ProcStat> stat;
    std::optional<quint32> owner;
    if (before != state.m_known.end()) {
      // A canned tree's files are replaced between scans; only the kernel's may be kept open.
      stat = root.live ? state.m_statHandles.read(proc, pid, inode) : proc.stat(pid);
      if (!stat) continue;  // exited
    }
    auto settled = [&] {
      // What the stat line leaves unchanged since the last scan; the rest is read afresh.
      return stat && before->startTicks == stat->startTicks && before->cpuTicks == stat->utime + stat->stime &&
             before->comm == stat->comm && before->statRss == stat->rssPages && before->walked &&
             !before->argumentDeferred && !(before->image && before->image->code == 0);
    };
    // Between complete walks, a full walk passes over a process that did not run, whose user holds
    // no socket newly unplaced and whose descriptor count and owner held: a descriptor handed to
    // it moves the count. One that a close and a receipt leave where it was is found through the
    // socket its sender no longer holds (below), or else by the complete walk.
    auto passedOver = [&] {
      if (complete || !root.live || !before->accessible || !before->table || before->table->count <= 0 ||
          unplacedUsers.contains(before->uid))
        return false;
      const auto table = proc.descriptorTable(pid);
      return table && table->count == before->table->count && table->owner == before->table->owner;
    };
    std::optional<ProcessDir> dir;
    if (!stat || stat->isKernelThread() || !settled() || (full && !passedOver())) {
      // Through the folder, so every file read from here on is this one process's.
      dir.emplace(proc.fd(), pid);
      if (!dir->isOpen()) continue;
      stat = dir->stat();
      if (!stat) continue;  // exited
      owner = dir->owner();
    }
    if (stat->isKernelThread()) {
      kernelThreads.insert(pid, inode);
      continue;
    }
    result.threads += stat->threads;

    const quint64 cpuTicks = stat->utime + stat->stime;
    const bool seen = before != state.m_known.end() && before->startTicks == stat->startTicks;
    const bool ran = !seen || before->cpuTicks != cpuTicks;
    const bool execed = seen && before->comm != stat->comm;

    std::optional<quint32> uid;
    // The folder's owner is the effective uid; a canned tree's folders are owned by whoever wrote them.
    if (root.live && owner) uid = owner;
    if (!uid) uid = seen && !ran ? std::optional<quint32>(before->uid) : dir ? dir->effectiveUid() : std::nullopt;
    if (!uid) continue;  // exited

    State::Known next;
    if (!dir) {
      next = std::move(*before);
      next.uid = *uid;
    } else {
      next.startTicks = stat->startTicks;
      next.listening = seen && before->listening;
      next.cpuTicks = cpuTicks;
      next.comm = stat->comm;
      next.uid = *uid;
      if (stat->isZombie()) {
        // Nothing of it is left to read: no executable, no arguments, no memory.
      } else if (!seen || ran || execed) {
        if (const auto executable = dir->executablePath()) {
          next.path = executable->path;
          next.deleted = executable->deleted;
        }
        // Only an exec (or a replaced file's mark) changes the image a process runs.
        const bool sameImage = seen && !execed && next.path == before->path && next.deleted == before->deleted;
        next.image = sameImage ? before->image : dir->imageIdentity();
        // Its maps wait for the next scan as its descriptors do, unless those are read now.
        const bool later = !seen && !full && !unplacedUsers.contains(*uid);
        if (next.image && next.image->code == 0 && !later) readCode(*dir, next);
        // Reading the command line costs the kernel a walk of the process's memory. A new process
        // named by its executable waits for the next scan, as its descriptors do: most of those a
        // build starts are gone by then, and the first argument would rename it only where it is a
        // path to another name.
        next.argumentDeferred = !seen && !full && namedByItsExecutable(next.path, next.comm);
        if (!next.argumentDeferred) next.argv0 = dir->firstArgument();
        if (!seen)
          if (const auto group = dir->controlGroup()) {
            // Most processes share their group with others: one copy of each text.
            auto text = groupTexts.constFind(*group);
            if (text == groupTexts.cend()) text = groupTexts.insert(*group, QString::fromUtf8(*group));
            result.controlGroups.insert(pid, *text);
          }
      } else {
        next.path = before->path;
        next.deleted = before->deleted;
        next.image = before->image;
        if (next.image && next.image->code == 0) readCode(*dir, next);
        next.argv0 = before->argumentDeferred ? dir->firstArgument() : before->argv0;
      }
      // A renamed process (comm) or an exec is named anew; the rest keep their name.
      next.name = seen && next.comm == before->comm && next.path == before->path && next.argv0 == before->argv0
                      ? before->name
                      : displayName(next.path, next.comm, next.argv0.value_or(QString()), pid);
      // Resident memory moves only with stat's own count, or while the process runs.
      next.statRss = stat->rssPages;
      next.resident = stat->isZombie()                                    ? 0
                      : seen && !ran && before->statRss == stat->rssPages ? before->resident
                                                                          : dir->residentPages().value_or(stat->rssPages);

      // A process new to this scan waits for the next one: most of those a build starts are gone
      // by then. An unplaced socket of its user is looked for at once.
      const bool deferred = !seen && !full && !unplacedUsers.contains(*uid);
      const bool walk = pid != 0 && !deferred &&
                        (full || !seen || execed || !before->walked || (ran && unplacedUsers.contains(*uid)));
      if (walk) {
        ++walks;
        // Counted before the listing, so a descriptor opened meanwhile makes the next full walk look.
        next.table = root.live ? proc.descriptorTable(pid) : std::nullopt;
        const auto fds = dir->fileDescriptors();
        next.accessible = fds.has_value();
        next.walked = true;
        if (fds)
          for (const FdInfo& fd : *fds)
            if (fd.kind == FdKind::socket) next.socketFds.append(fd);
        found(next.socketFds);
      } else if (deferred) {
        next.accessible = pid == 0 || dir->descriptorsReadable();
        next.walked = pid == 0;
      } else {
        next.accessible = before->accessible;
        next.walked = before->walked;
        next.socketFds = before->socketFds;
        next.table = before->table;
      }
    }

    ProcessEntry& entry = result.processes.emplace_back();
    entry.pid = pid;
    entry.ppid = stat->ppid;
    entry.uid = *uid;
    entry.startTime = startTimeOf(stat->startTicks, boot);
    entry.path = next.path;
    entry.image = next.image;
    if (next.deleted) result.deletedExecutables.insert(pid);
    place(entry, next);
    // What a process listens with may have been loaded since its start: its maps are read again.
    if (entry.listeningPorts.isEmpty()) {
      next.listening = false;
    } else if (!next.listening && next.image) {
      if (!dir) dir.emplace(proc.fd(), pid);
      readCode(*dir, next);
      entry.image = next.image;
      entry.path = next.path;
      next.listening = true;
    }
    if (full && !dir) passed.append(result.processes.size() - 1);
    entry.user = UserNames::name(*uid);
    entry.name = next.name;
    readings.append(
        {pid, stat->startTicks, cpuTicks, next.resident * LibProc::pageSize(), next.argv0.value_or(QString())});

    next.scan = scanNumber;
    if (before != state.m_known.end())
      *before = std::move(next);
    else
      state.m_known.insert(pid, std::move(next));
  }
  state.m_known.removeIf([scanNumber](const auto& it) { return it.value().scan != scanNumber; });

  // Sockets still held by no process wait for the next full walk instead of a walk per scan.
  auto unplacedNow = [&] {
    QSet<quint64> held;
    for (const State::Known& k : std::as_const(state.m_known))
      for (const FdInfo& fd : k.socketFds) held.insert(fd.inode);
    QSet<quint64> unplaced;
    for (auto it = socketTable.cbegin(); it != socketTable.cend(); ++it)
      if (!held.contains(it.key())) unplaced.insert(it.key());
    return unplaced;
  };
  QSet<quint64> unplaced = unplacedNow();
  // A socket that the walk of its sender left without a process went to a process passed over:
  // the passed-over processes of its user are walked after all.
  QSet<quint32> leftUsers;
  if (!passed.isEmpty())
    for (quint64 inode : std::as_const(unplaced))
      if (!state.m_unplacedAtFull.contains(inode)) leftUsers.insert(socketOwners.value(inode));
  bool walkedLate = false;
  for (qsizetype index : std::as_const(passed)) {
    ProcessEntry& entry = result.processes[index];
    if (!leftUsers.contains(entry.uid)) continue;
    State::Known& k = state.m_known[entry.pid];
    ProcessDir late(proc.fd(), entry.pid);
    const auto lateStat = late.stat();
    if (!lateStat || lateStat->startTicks != k.startTicks) continue;  // gone since
    ++walks;
    walkedLate = true;
    k.table = proc.descriptorTable(entry.pid);
    const auto fds = late.fileDescriptors();
    k.accessible = fds.has_value();
    k.socketFds.clear();
    if (fds)
      for (const FdInfo& fd : *fds)
        if (fd.kind == FdKind::socket) k.socketFds.append(fd);
    place(entry, k);
  }
  if (walkedLate) unplaced = unplacedNow();
  result.hiddenSockets = hiddenSockets(unplaced, socketTable, socketOwners, result.processes,
                                       state.m_reader.value_or(quint32(::geteuid())));
  if (full) state.m_unplacedAtFull = unplaced;
  state.m_unplaced = std::move(unplaced);
  state.m_statHandles.retain([&state](qint32 pid) { return state.m_known.contains(pid); });
  state.m_kernelThreads = std::move(kernelThreads);
  state.m_walks = walks;
  state.m_lastFull = full;
  state.m_lastComplete = complete;
  if (full) state.m_lastFullMs = now;
  if (complete) state.m_lastCompleteMs = now;

  const QHash<qint32, PSSampler::Sample> samples =
      history.advance(readings, uptime, LibProc::machTimeToSeconds(), root.uptime());
  for (ProcessEntry& entry : result.processes) {
    const auto sample = samples.constFind(entry.pid);
    if (sample != samples.constEnd()) {
      entry.cpu = sample->cpu;
      entry.rss = sample->rssBytes;
    }
  }
  return result;
}

}  // namespace ProcessScanner
