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
  // thread; their results are applied in the pipeline's order.
  const ProcessListServices& s = m_services;
  QtConcurrent::run(QThreadPool::globalInstance(),
                    [scan = s.scan, memory = s.sampleMemory, cpu = s.sampleCPU, disk = s.sampleDisk] {
                      RefreshSample out;
                      out.scan = scan();
                      out.memory = memory();
                      out.cpu = cpu(out.scan.threads);
                      out.disk = disk();
                      return out;
                    })
      .then(QCoreApplication::instance(), guarded(this, [this, done = std::move(done)](RefreshSample sample) {
        applySample(std::move(sample));
        auto finish = [this, done] {
          m_isRefreshing = false;
          if (done) done();
        };
        if (m_mode == AppMode::launchAgents)
          refreshLaunchItems(false, finish);
        else
          finish();
      }));
}

void ProcessListViewModel::applySample(RefreshSample sample) {
  ScanResult& result = sample.scan;
  // No source of running-application names on Linux: names stay as scanned.
  m_replacedExecutables = result.replacedExecutables;
  for (ProcessEntry& entry : result.processes) entry.signature = processSignature(entry);
  setProcesses(result.processes);
  setPorts(result.sockets);
  m_firstScanDone = true;
  rebuildFindings();
  assign(m_lastRefresh, m_services.now(), &ProcessListViewModel::lastRefreshChanged);
  sampleStats(sample.memory, sample.cpu, sample.disk);
  resolveSignatures();
  Q_EMIT refreshed();
}

ProcessSamples ProcessListViewModel::samples(qint32 pid) const { return m_processSamples.samples.value(pid); }

void ProcessListViewModel::setProcesses(const QList<ProcessEntry>& list) {
  QHash<qint32, ProcessEntry> byPid;
  byPid.reserve(list.size());
  for (const ProcessEntry& entry : list)
    if (!byPid.contains(entry.pid)) byPid.insert(entry.pid, entry);
  // Every field is in place before anyone is told, so a reader of one sees the others new too.
  ++m_processGeneration;
  const bool processesDiffer = m_processes != list;
  const bool byPidDiffers = m_byPid != byPid;
  m_processes = list;
  m_byPid = std::move(byPid);
  if (processesDiffer) Q_EMIT processesChanged();
  if (byPidDiffers) Q_EMIT byPidChanged();
}

void ProcessListViewModel::setPorts(const QHash<qint32, QList<SocketInfo>>& socketsByPid) {
  QList<PortEntry> rows;
  QStringList ids;
  for (auto it = socketsByPid.cbegin(); it != socketsByPid.cend(); ++it) {
    const auto process = m_byPid.constFind(it.key());
    if (process == m_byPid.cend()) continue;
    rows.append(PortEntry::rows(*process, it.value(), &ids));
  }
  // By id as plain text: pid 10 before pid 9.
  std::vector<std::pair<QString, qsizetype>> keyed;
  keyed.reserve(rows.size());
  for (qsizetype i = 0; i < rows.size(); ++i) keyed.emplace_back(ids[i], i);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QList<PortEntry> sorted;
  sorted.reserve(rows.size());
  for (const auto& k : keyed) sorted.append(rows[k.second]);
  assign(m_ports, sorted, &ProcessListViewModel::portsChanged);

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
  QSet<qint32> pids;
  pids.reserve(m_processes.size());
  for (const ProcessEntry& entry : std::as_const(m_processes)) {
    pids.insert(entry.pid);
    m_processSamples.record(entry.pid, entry.startTime, entry.cpu.value_or(0.0) / 100.0, static_cast<double>(entry.rss.value_or(0)));
  }
  m_processSamples.prune(pids);
}

std::optional<SignatureInfo> ProcessListViewModel::cachedSignature(const QString& path) const {
  const auto it = m_signatureCache.constFind(path);
  if (it == m_signatureCache.cend()) return std::nullopt;
  return it->signature;
}

std::optional<SignatureInfo> ProcessListViewModel::processSignature(const ProcessEntry& entry) const {
  if (m_replacedExecutables.contains(entry.pid)) return CodeSignatureReader::replacedImage();
  // No readable executable (pid 1 to anyone but root): nothing will be read, so it is unknown now
  // rather than awaited for good.
  if (!entry.path) return SignatureInfo::unknown();
  return cachedSignature(*entry.path);
}

void ProcessListViewModel::resolveSignatures() {
  if (m_signatureTaskRunning) return;
  const qint64 nowMs = m_services.steadyMs();
  QStringList missing;
  QSet<QString> seen;
  for (const ProcessEntry& entry : std::as_const(m_processes)) {
    if (!entry.path || seen.contains(*entry.path)) continue;
    seen.insert(*entry.path);
    const auto it = m_signatureCache.constFind(*entry.path);
    if (it == m_signatureCache.cend()) {
      missing.append(*entry.path);
      continue;
    }
    // A failed read is retried after a while; a success is kept until the file changes.
    if (it->signature.error && nowMs - it->readAtMs >= kFailedSignatureRetryMs) missing.append(*entry.path);
  }
  // Files replaced since they were read (cheap stat per distinct path) are read again.
  if (m_services.fileIdentity) {
    for (const QString& path : std::as_const(seen)) {
      const auto it = m_signatureCache.constFind(path);
      if (it == m_signatureCache.cend() || missing.contains(path)) continue;
      if (it->identity != m_services.fileIdentity(path)) missing.append(path);
    }
  }
  if (missing.isEmpty()) {
    if (m_firstScanDone) m_baselineDone = true;
    return;
  }
  m_signatureTaskRunning = true;
  readSignatures(missing, [this] {
    QList<ProcessEntry> list = m_processes;
    for (ProcessEntry& entry : list) entry.signature = processSignature(entry);
    setProcesses(list);
    rebuildFindings();
    m_signatureTaskRunning = false;
    m_baselineDone = true;
  });
}

void ProcessListViewModel::readSignatures(const QStringList& paths, std::function<void()> done) {
  using Read = QList<std::tuple<QString, SignatureInfo, std::optional<FileIdentity>>>;
  auto read = m_services.readSignature;
  auto identify = m_services.fileIdentity;
  QtConcurrent::run(utilityPool(),
                    [read, identify, paths] {
                      Read out;
                      out.reserve(paths.size());
                      for (const QString& path : paths) {
                        // Identity first: a file replaced during the read is read again next time.
                        std::optional<FileIdentity> id = identify ? identify(path) : std::nullopt;
                        out.append({path, read(path), id});
                      }
                      return out;
                    })
      .then(QCoreApplication::instance(), guarded(this, [this, done = std::move(done)](const Read& read) {
        const qint64 nowMs = m_services.steadyMs();
        for (const auto& [path, signature, identity] : read)
          m_signatureCache.insert(path, CachedSignature{signature, identity, nowMs});
        done();
      }));
}
