// The refresh loop and the pipeline of one refresh: scan, processes, ports, load samples and
// the signatures of new executables.
#include "viewmodels/ProcessListViewModel.h"

#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include "platform/CodeSignatureReader.h"
#include "platform/Guarded.h"
#include "viewmodels/BackgroundPools.h"

namespace {

// A signature read that failed is tried again after this long rather than kept for good.
constexpr qint64 kFailedSignatureRetryMs = 5 * 60'000;
// Images of processes that are gone are dropped, all at once, past this many.
constexpr qsizetype kImageSignatureLimit = 16'384;
// Launch jobs are resolved again after this long: a unit may have been added or changed.
constexpr qint64 kJobCacheMs = 60'000;

// A refresh's result: the sample and what was worked out from it beside the scan.
struct Refreshed {
  RefreshSample sample;
  RefreshPrepared prepared;
};

int periodMs(RefreshInterval interval) { return static_cast<int>(toRaw(interval) * 1000); }

}  // namespace

void ProcessListViewModel::start() {
  if (m_hasStarted) return;
  m_hasStarted = true;
  if (m_interval != RefreshInterval::paused) {
    startLoop();
    return;
  }
  refresh();
  startLoop();
}

void ProcessListViewModel::startLoop() {
  // A new generation cancels the loop that runs; its refresh in flight still finishes.
  ++m_loopGeneration;
  if (m_interval == RefreshInterval::paused) return;
  const quint64 generation = m_loopGeneration;
  QTimer::singleShot(0, this, [this, generation] { loopIteration(generation); });
}

void ProcessListViewModel::loopIteration(quint64 generation) {
  if (generation != m_loopGeneration) return;
  refresh([this, generation] {
    if (generation != m_loopGeneration) return;
    if (m_interval == RefreshInterval::paused) return;
    // The period counts from the end of the refresh.
    QTimer::singleShot(periodMs(m_interval), Qt::PreciseTimer, this,
                       [this, generation] { loopIteration(generation); });
  });
}

void ProcessListViewModel::togglePause() {
  setInterval(isLive() ? RefreshInterval::paused : m_resumeInterval);
}

void ProcessListViewModel::refresh(std::function<void()> done) {
  if (m_isRefreshing) {
    if (done) done();
    return;
  }
  m_isRefreshing = true;
  // The load samplers read a file per process too, so they run with the scan, off the GUI
  // thread; their results are applied in the pipeline's order. So does whatever follows from
  // the scan alone: the port rows, the files' identities, the launch jobs.
  QtConcurrent::run(QThreadPool::globalInstance(),
                    [services = m_sharedServices, basis = takeBasis()]() mutable {
                      Refreshed out;
                      out.sample.scan = services->scan();
                      out.sample.memory = services->sampleMemory();
                      out.sample.cpu = services->sampleCPU(out.sample.scan.threads);
                      out.sample.disk = services->sampleDisk();
                      const bool release = basis.releaseMemory;
                      out.prepared = RefreshPreparation::prepare(out.sample.scan, std::move(basis), *services);
                      if (release && services->releaseFreedMemory) services->releaseFreedMemory();
                      return out;
                    })
      .then(QCoreApplication::instance(), guarded(this, [this, done = std::move(done)](QFuture<Refreshed> future) {
        // Taken rather than copied: a copy left in the future would make the store's first write
        // to the list copy it, and the future would then free the whole scan on this thread.
        Refreshed refreshed = future.takeResult();
        apply(std::move(refreshed.sample), std::move(refreshed.prepared));
        auto finish = [this, done] {
          m_isRefreshing = false;
          if (done) done();
        };
        // Outside Launch the items are read once here, then on the watch's word.
        if (m_mode == AppMode::launchAgents || !m_launchLive)
          refreshLaunchItems(false, finish);
        else
          finish();
      }));
}

RefreshBasis ProcessListViewModel::takeBasis() {
  RefreshBasis basis;
  basis.processes = m_processes;
  basis.signatures = m_signatureCache;
  basis.signatureGeneration = m_signatureGeneration;
  basis.ports = m_portTable;
  const qint64 nowMs = m_services.steadyMs();
  basis.jobsRestart = !m_jobCacheAt || nowMs - *m_jobCacheAt > kJobCacheMs;
  basis.jobsAt = nowMs;
  if (!basis.jobsRestart) {
    basis.jobs = m_jobCache;
    basis.dates = m_plistDates;
  }
  basis.retired = std::exchange(m_retired, std::make_shared<Retired>());
  basis.releaseMemory = std::exchange(m_releaseMemory, false);
  return basis;
}

void ProcessListViewModel::applySample(RefreshSample sample) {
  RefreshPrepared prepared = RefreshPreparation::prepare(sample.scan, takeBasis(), m_services);
  apply(std::move(sample), std::move(prepared));
}

void ProcessListViewModel::apply(RefreshSample sample, RefreshPrepared prepared) {
  ScanResult& result = sample.scan;
  // No source of running-application names on Linux: names stay as scanned.
  m_replacedExecutables = result.replacedExecutables;
  // Set with the scan from the cache as it was then; a batch of signatures read since sets them anew.
  if (prepared.signatureGeneration != m_signatureGeneration)
    for (ProcessEntry& entry : result.processes) entry.signature = processSignature(entry);
  setProcesses(result.processes);
  setPorts(std::move(prepared.ports));
  storeJobs(prepared);
  m_firstScanDone = true;
  rebuildFindings();
  assign(m_lastRefresh, m_services.now(), &ProcessListViewModel::lastRefreshChanged);
  sampleStats(sample.memory, sample.cpu, sample.disk);
  resolveSignatures(prepared.identities);
  Q_EMIT refreshed();
}

void ProcessListViewModel::storeJobs(const RefreshPrepared& prepared) {
  if (prepared.jobsRestart || !prepared.jobs.isEmpty()) ++m_jobCacheGeneration;
  if (prepared.jobsRestart) {
    m_jobCache = prepared.jobs;
    m_plistDates = prepared.dates;
    m_jobCacheAt = prepared.jobsAt;
    return;
  }
  for (auto it = prepared.jobs.cbegin(); it != prepared.jobs.cend(); ++it) m_jobCache.insert(it.key(), it.value());
  // A process that is gone is never asked about again (a pid taken again is another process):
  // under churn its entry would otherwise stay until the cache starts over.
  if (m_jobCache.size() > 2 * m_byPid.size())
    m_jobCache.removeIf([this](const auto& it) {
      const auto process = m_byPid.constFind(it.key().pid);
      return process == m_byPid.cend() || process->startTime != it.key().startTime;
    });
  for (auto it = prepared.dates.cbegin(); it != prepared.dates.cend(); ++it)
    if (!m_plistDates.contains(it.key())) m_plistDates.insert(it.key(), it.value());
}

ProcessSamples ProcessListViewModel::samples(qint32 pid) const { return m_processSamples.samples.value(pid); }

void ProcessListViewModel::setProcesses(const QList<ProcessEntry>& list) {
  // Every field is in place before anyone is told, so a reader of one sees the others new too.
  ++m_processGeneration;
  const bool processesDiffer = m_processes != list;
  // The first entry of each pid, written over the last scan's in place: most are equal.
  bool byPidDiffers = false;
  bool shapeDiffers = false;
  QSet<qint32> listed;
  listed.reserve(list.size());
  for (const ProcessEntry& entry : list) {
    const qsizetype before = listed.size();
    listed.insert(entry.pid);
    if (listed.size() == before) continue;
    const auto it = m_byPid.find(entry.pid);
    if (it == m_byPid.end()) {
      m_byPid.insert(entry.pid, entry);
      byPidDiffers = shapeDiffers = true;
    } else if (!(*it == entry)) {
      shapeDiffers = shapeDiffers || !it->sameButLoad(entry);
      *it = entry;
      byPidDiffers = true;
    }
  }
  if (m_byPid.size() != listed.size()) {
    m_byPid.removeIf([&listed](const auto& it) { return !listed.contains(it.key()); });
    byPidDiffers = shapeDiffers = true;
  }
  if (shapeDiffers) ++m_byPidShapeGeneration;
  // A burst of thousands of processes leaves its memory with the allocator once it is over:
  // when the list has stayed under half its peak for a while. While bursts keep coming, the
  // memory is handed back at most once a minute, rather than faulted in again at each one.
  m_processPeak = std::max(m_processPeak, list.size());
  if (m_processPeak >= kReleaseAfterPeak && list.size() * 2 < m_processPeak) {
    const qint64 nowMs = m_services.steadyMs();
    if (++m_quietRefreshes >= kQuietRefreshes && (!m_releasedAtMs || nowMs - *m_releasedAtMs >= kReleaseGapMs)) {
      m_releaseMemory = true;
      m_releasedAtMs = nowMs;
      m_processPeak = list.size();
      m_quietRefreshes = 0;
    }
  } else {
    m_quietRefreshes = 0;
  }
  m_retired->processes = std::exchange(m_processes, list);
  if (processesDiffer) Q_EMIT processesChanged();
  if (byPidDiffers) Q_EMIT byPidChanged();
}

void ProcessListViewModel::setPorts(std::shared_ptr<const PortTable> table) {
  // A table with the last scan's sockets and owners shares its rows, so this compares nothing.
  if (m_ports != table->rows) {
    m_retired->ports = std::exchange(m_ports, table->rows);
    Q_EMIT portsChanged();
  }
  if (table != m_portTable) m_retired->table = std::exchange(m_portTable, std::move(table));

  int inaccessible = 0;
  for (const ProcessEntry& entry : std::as_const(m_processes))
    if (!entry.isAccessible) ++inaccessible;
  assign(m_inaccessibleCount, inaccessible, &ProcessListViewModel::inaccessibleCountChanged);
}

void ProcessListViewModel::sampleStats(const MemorySnapshot& memory, const CPUSnapshot& cpu,
                                       const DiskSnapshot& disk) {
  m_memory = memory;
  Q_EMIT memoryChanged();
  m_cpu = cpu;
  Q_EMIT cpuChanged();
  m_disk = disk;
  Q_EMIT diskChanged();

  QList<double> memoryHistory = m_memoryHistory;
  const double memoryFraction =
      m_memory.physical > 0
          ? std::min(1.0, double(m_memory.wired + m_memory.compressed) / double(m_memory.physical))
          : 0.0;
  SampleBuffer::append(memoryHistory, memoryFraction, kHistoryLimit);
  assign(m_memoryHistory, memoryHistory, &ProcessListViewModel::memoryHistoryChanged);

  QList<double> cpuHistory = m_cpuHistory;
  SampleBuffer::append(cpuHistory, std::min(100.0, m_cpu.user + m_cpu.system) / 100.0, kHistoryLimit);
  assign(m_cpuHistory, cpuHistory, &ProcessListViewModel::cpuHistoryChanged);

  sampleProcessHistory();

  SampleBuffer::append(m_diskThroughput, m_disk.bytesReadPerSecond + m_disk.bytesWrittenPerSecond, kHistoryLimit);
  double scale = kDiskScaleFloor;
  for (double v : std::as_const(m_diskThroughput)) scale = std::max(scale, v);
  QList<double> diskHistory;
  diskHistory.reserve(m_diskThroughput.size());
  for (double v : std::as_const(m_diskThroughput)) diskHistory.append(v / scale);
  assign(m_diskHistory, diskHistory, &ProcessListViewModel::diskHistoryChanged);
}

void ProcessListViewModel::sampleProcessHistory() {
  for (const ProcessEntry& entry : std::as_const(m_processes))
    m_processSamples.record(entry.pid, entry.startTime, entry.cpu.value_or(0.0) / 100.0, static_cast<double>(entry.rss.value_or(0)));
  // Every listed pid was just recorded and the pid index holds exactly those: only a history
  // that holds more has pids that are gone.
  if (m_processSamples.samples.size() <= m_byPid.size()) return;
  QSet<qint32> pids;
  pids.reserve(m_byPid.size());
  for (auto it = m_byPid.cbegin(); it != m_byPid.cend(); ++it) pids.insert(it.key());
  m_processSamples.prune(pids);
}

std::optional<SignatureInfo> ProcessListViewModel::cachedSignature(const QString& path) const {
  const auto it = m_signatureCache.byPath.constFind(path);
  if (it == m_signatureCache.byPath.cend()) return std::nullopt;
  return it->signature;
}

std::optional<SignatureInfo> ProcessListViewModel::processSignature(const ProcessEntry& entry) const {
  return RefreshPreparation::signatureOf(entry, m_signatureCache, m_replacedExecutables);
}

void ProcessListViewModel::resolveSignatures(const QHash<QString, std::optional<FileIdentity>>& identities) {
  if (m_signatureTaskRunning) return;
  const qint64 nowMs = m_services.steadyMs();
  // A failed read is retried after a while; a success is kept while the image (or file) is the same.
  const auto due = [nowMs](const CachedSignature& cached) {
    return cached.signature.error && nowMs - cached.readAtMs >= kFailedSignatureRetryMs;
  };
  QStringList missing;
  QSet<QString> seen;
  QList<ProcessEntry> images;
  QSet<ImageIdentity> seenImages;
  for (const ProcessEntry& entry : std::as_const(m_processes)) {
    if (entry.image && m_signatureCache.readsImages) {
      if (entry.image->code == 0 || seenImages.contains(*entry.image)) continue;
      seenImages.insert(*entry.image);
      const auto it = m_signatureCache.byImage.constFind(*entry.image);
      if (it == m_signatureCache.byImage.cend() || due(*it)) images.append(entry);
      continue;
    }
    if (!entry.path || seen.contains(*entry.path)) continue;
    seen.insert(*entry.path);
    const auto it = m_signatureCache.byPath.constFind(*entry.path);
    if (it == m_signatureCache.byPath.cend() || due(*it)) missing.append(*entry.path);
  }
  // Files replaced since they were read (cheap stat per distinct path) are read again.
  if (m_services.fileIdentity) {
    for (const QString& path : std::as_const(seen)) {
      const auto it = m_signatureCache.byPath.constFind(path);
      if (it == m_signatureCache.byPath.cend() || missing.contains(path)) continue;
      const auto read = identities.constFind(path);
      if (it->identity != (read != identities.cend() ? *read : m_services.fileIdentity(path))) missing.append(path);
    }
  }
  if (missing.isEmpty() && images.isEmpty()) {
    if (m_firstScanDone) m_baselineDone = true;
    return;
  }
  m_signatureTaskRunning = true;
  readSignatures(missing, images, [this] {
    QList<ProcessEntry> list = m_processes;
    for (ProcessEntry& entry : list) entry.signature = processSignature(entry);
    setProcesses(list);
    rebuildFindings();
    m_signatureTaskRunning = false;
    m_baselineDone = true;
  });
}

void ProcessListViewModel::readSignatures(const QStringList& paths, const QList<ProcessEntry>& processes,
                                          std::function<void()> done) {
  struct Read {
    QList<std::tuple<QString, SignatureInfo, std::optional<FileIdentity>>> files;
    QList<std::pair<ImageIdentity, SignatureInfo>> images;
  };
  const quint64 check = ++m_checkReads;
  QStringList names = paths;
  for (const ProcessEntry& entry : processes) names.append(entry.path.value_or(entry.name));
  m_pendingChecks.insert(check, names);
  auto read = m_services.readSignature;
  auto readProcess = m_services.readProcessSignature;
  auto identify = m_services.fileIdentity;
  QtConcurrent::run(utilityPool(),
                    [read, readProcess, identify, paths, processes] {
                      Read out;
                      out.files.reserve(paths.size());
                      for (const QString& path : paths) {
                        // Identity first: a file replaced during the read is read again next time.
                        std::optional<FileIdentity> id = identify ? identify(path) : std::nullopt;
                        out.files.append({path, read(path), id});
                      }
                      for (const ProcessEntry& entry : processes) {
                        std::optional<ImageIdentity> image;
                        SignatureInfo signature = readProcess(entry, &image);
                        // Kept only for the image the scan saw: a pid taken by another process since
                        // is read again at the next refresh. Code loaded since the scan (a process
                        // still starting) is judged as read, under the scan's key.
                        if (image && image->sameFile(*entry.image))
                          out.images.append({*entry.image, std::move(signature)});
                      }
                      return out;
                    })
      .then(QCoreApplication::instance(), guarded(this, [this, check, done = std::move(done)](const Read& read) {
        const qint64 nowMs = m_services.steadyMs();
        for (const auto& [path, signature, identity] : read.files)
          m_signatureCache.byPath.insert(path, CachedSignature{signature, identity, nowMs});
        // One entry per image seen; images of processes long gone are let go with the oldest.
        if (m_signatureCache.byImage.size() > kImageSignatureLimit) m_signatureCache.byImage.clear();
        for (const auto& [image, signature] : read.images)
          m_signatureCache.byImage.insert(image, CachedSignature{signature, std::nullopt, nowMs});
        ++m_signatureGeneration;
        done();
        m_pendingChecks.remove(check);
        if (m_pendingChecks.isEmpty()) Q_EMIT checksFinished();
      }));
}

QStringList ProcessListViewModel::pendingChecks() const {
  QStringList names;
  for (const QStringList& read : m_pendingChecks) names += read;
  return names;
}
