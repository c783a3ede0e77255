#include "viewmodels/ProcessListViewModel.h"
#include "platform/Guarded.h"

#include <QCollator>
#include <QLocale>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "models/GroupKey.h"
#include "models/Loopback.h"
#include "platform/CodeSignatureReader.h"
#include "platform/UserDefaults.h"
#include "services/Prefs.h"
#include "services/TriageRules.h"

namespace {

const QString kMutedKey = QStringLiteral("TriageMutedFindings");
const QString kSeverityKey = QStringLiteral("TriageSeverityFilter");
const QString kGroupModeKey = QStringLiteral("GroupMode");
const QString kStatsTabKey = QStringLiteral("StatsTab");
const QString kPortFilterKey = QStringLiteral("PortFilter");
const QString kShowMenuBarKey = QStringLiteral("ShowMenuBarExtra");
const QString kNotifyCriticalKey = QStringLiteral("NotifyCriticalFindings");
const QString kNotifyMediumKey = QStringLiteral("NotifyMediumFindings");
const QString kNotifyBackgroundKey = QStringLiteral("NotifyOnlyInBackground");
const QString kLabelStyleKey = QStringLiteral("MenuBarLabelStyle");
const QString kShowAppleKey = QStringLiteral("LaunchShowAppleItems");
const QString kIntervalKey = QStringLiteral("RefreshInterval");
const QString kResumeKey = QStringLiteral("RefreshIntervalResume");
const QString kModeKey = QStringLiteral("AppMode");

// Cache ages.
constexpr qint64 kJobCacheMs = 60'000;
constexpr qint64 kLaunchDefinitionsMs = 30'000;
// A signature read that failed is tried again after this long rather than kept for good.
constexpr qint64 kFailedSignatureRetryMs = 5 * 60'000;

int periodMs(RefreshInterval interval) { return static_cast<int>(toRaw(interval) * 1000); }

// Background pools: user-initiated work on the global pool, utility work on a lower-priority one.
QThreadPool* utilityPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(2);
    p->setThreadPriority(QThread::LowPriority);
    return p;
  }();
  return pool;
}

bool isAppleOwn(const ProcessEntry& process) {
  return process.signature && (process.signature->isPlatformBinary || process.signature->kind == SigningKind::apple);
}

int compareLocalizedCaseInsensitive(const QString& a, const QString& b) {
  static thread_local QCollator collator = [] {
    QCollator c{QLocale()};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return collator.compare(a, b);
}

}  // namespace

ProcessListViewModel::ProcessListViewModel(ProcessListServices services, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_defaults(m_services.defaults ? *m_services.defaults : UserDefaults::standard()) {
  // 1. Initial values.
  m_lastRefresh = m_services.now();
  // 2. The finding history.
  if (m_services.loadHistory) m_history = m_services.loadHistory();
  // 3. Who we are.
  m_myUID = m_services.uid;
  m_myPID = m_services.pid;

  // 5. Muted findings: only well-formed ids survive.
  {
    QSet<QString> muted;
    const QVariant stored = m_defaults.object(kMutedKey);
    if (stored.typeId() == QMetaType::QVariantList) {
      bool allTexts = true;
      const QVariantList list = stored.toList();
      for (const QVariant& v : list) allTexts = allTexts && v.typeId() == QMetaType::QString;
      if (allTexts) {
        for (const QVariant& v : list) {
          const QString id = v.toString();
          const int hash = id.indexOf(QLatin1Char('#'));
          if (hash < 0) continue;
          const QStringView rest = QStringView(id).mid(hash + 1);
          if (rest.startsWith(QLatin1String("path:")) || rest.startsWith(QLatin1String("name:"))) muted.insert(id);
        }
      }
    }
    m_mutedFindings = muted;
  }
  // 6. Severity filter.
  {
    const QVariant stored = m_defaults.object(kSeverityKey);
    if (stored.typeId() == QMetaType::QVariantList) {
      const QVariantList list = stored.toList();
      bool allIntegers = true;
      for (const QVariant& v : list) allIntegers = allIntegers && v.typeId() == QMetaType::LongLong;
      if (allIntegers) {
        QSet<Severity> filter;
        for (const QVariant& v : list) {
          const qlonglong n = v.toLongLong();
          if (n >= 0 && n <= 2) {
            if (auto s = fromRaw<Severity, int>(static_cast<int>(n))) filter.insert(*s);
          }
        }
        m_severityFilter = filter;
      }
    }
  }
  // 7-15 go through the setters so their observers write the keys back.
  setGroupMode(fromRaw<GroupMode>(m_defaults.object(kGroupModeKey).toString()).value_or(GroupMode::none));
  {
    const QVariant stored = m_defaults.object(kStatsTabKey);
    StatsTab tab = StatsTab::memory;
    if (stored.typeId() == QMetaType::QString) tab = fromRaw<StatsTab>(stored.toString()).value_or(StatsTab::memory);
    setStatsTab(tab);
  }
  {
    const QVariant stored = m_defaults.object(kPortFilterKey);
    PortFilter filter = PortFilter::listening;
    if (stored.typeId() == QMetaType::QString)
      filter = fromRaw<PortFilter>(stored.toString()).value_or(PortFilter::listening);
    setPortFilter(filter);
  }
  setShowMenuBarExtra(Prefs::flag(kShowMenuBarKey, true, m_defaults));
  setNotifyOnCritical(Prefs::flag(kNotifyCriticalKey, false, m_defaults));
  setNotifyOnMedium(Prefs::flag(kNotifyMediumKey, false, m_defaults));
  setNotifyOnlyInBackground(Prefs::flag(kNotifyBackgroundKey, true, m_defaults));
  {
    const QVariant stored = m_defaults.object(kLabelStyleKey);
    MenuBarLabelStyle style = MenuBarLabelStyle::cpu;
    if (stored.typeId() == QMetaType::QString)
      style = fromRaw<MenuBarLabelStyle>(stored.toString()).value_or(MenuBarLabelStyle::cpu);
    setMenuBarLabelStyle(style);
  }
  setShowAppleLaunchItems(Prefs::flag(kShowAppleKey, false, m_defaults));
  // 16. The interval; a stored 1 or 5 starts the loop here.
  setInterval(Prefs::value(kIntervalKey, RefreshInterval::two, m_defaults));
  // 17. The resume interval; a stored paused gives two.
  m_resumeInterval = Prefs::value(kResumeKey, RefreshInterval::two, m_defaults);
  if (m_resumeInterval == RefreshInterval::paused) m_resumeInterval = RefreshInterval::two;
}

ProcessListViewModel::~ProcessListViewModel() = default;

// ---------------------------------------------------------------------------------------------
// Setters

void ProcessListViewModel::setProcessesField(const QList<ProcessEntry>& value) {
  assign(m_processes, value, &ProcessListViewModel::processesChanged);
}

void ProcessListViewModel::setFindings(const QList<Finding>& value) {
  assign(m_findings, value, &ProcessListViewModel::findingsChanged);
}

void ProcessListViewModel::setLaunchItems(const QList<LaunchItem>& value) {
  assign(m_launchItems, value, &ProcessListViewModel::launchItemsChanged);
}

void ProcessListViewModel::setDetail(const std::optional<ProcessDetail>& value) {
  m_detail = value;
  Q_EMIT detailChanged();
}

void ProcessListViewModel::setStatsTab(StatsTab value) {
  assign(m_statsTab, value, &ProcessListViewModel::statsTabChanged);
  Prefs::set(toRaw(value), kStatsTabKey, m_defaults);
}

void ProcessListViewModel::setMode(AppMode value) {
  const AppMode previous = m_mode;
  assign(m_mode, value, &ProcessListViewModel::modeChanged);
  Prefs::set(toRaw(value), kModeKey, m_defaults);
  if (value == AppMode::launchAgents && previous != AppMode::launchAgents && m_hasStarted)
    QTimer::singleShot(0, this, [this] { refreshLaunchItems(false); });
}

void ProcessListViewModel::setGroupMode(GroupMode value) {
  assign(m_groupMode, value, &ProcessListViewModel::groupModeChanged);
  Prefs::set(toRaw(value), kGroupModeKey, m_defaults);
}

void ProcessListViewModel::setExpandedGroups(const QSet<QString>& value) {
  assign(m_expandedGroups, value, &ProcessListViewModel::expandedGroupsChanged);
}

void ProcessListViewModel::setSearchText(const QString& value) {
  assign(m_searchText, value, &ProcessListViewModel::searchTextChanged);
}

void ProcessListViewModel::setSearchFocusRequest(int value) {
  assign(m_searchFocusRequest, value, &ProcessListViewModel::searchFocusRequestChanged);
}

void ProcessListViewModel::setOnlyMine(bool value) { assign(m_onlyMine, value, &ProcessListViewModel::onlyMineChanged); }

void ProcessListViewModel::setOnlyListening(bool value) {
  assign(m_onlyListening, value, &ProcessListViewModel::onlyListeningChanged);
}

void ProcessListViewModel::setInterval(RefreshInterval value) {
  if (!assign(m_interval, value, &ProcessListViewModel::intervalChanged)) return;
  if (value != RefreshInterval::paused) {
    m_resumeInterval = value;
    Prefs::set(toRaw(value), kResumeKey, m_defaults);
  }
  Prefs::set(toRaw(value), kIntervalKey, m_defaults);
  startLoop();
}

void ProcessListViewModel::setSortOrder(const ProcessSortOrder& value) {
  assign(m_sortOrder, value, &ProcessListViewModel::sortOrderChanged);
}

void ProcessListViewModel::setSelection(std::optional<qint32> value) {
  if (!value) return setSelectedProcess(std::nullopt);
  const auto it = m_byPid.constFind(*value);
  setSelectedProcess(it == m_byPid.cend() ? ProcessIdentity{*value, {}} : it->identity());
}

void ProcessListViewModel::setSelectedProcess(const std::optional<ProcessIdentity>& value) {
  if (assign(m_selection, value, &ProcessListViewModel::selectionChanged)) loadDetail(true);
}

std::optional<ProcessEntry> ProcessListViewModel::selectedEntry() const {
  if (!m_selection) return std::nullopt;
  return listed(*m_selection);
}

std::optional<ProcessEntry> ProcessListViewModel::listed(const ProcessIdentity& process) const {
  const auto it = m_byPid.constFind(process.pid);
  if (it == m_byPid.cend() || it->startTime != process.startTime) return std::nullopt;
  return *it;
}

std::optional<ProcessEntry> ProcessListViewModel::findingOwner(const Finding& finding) const {
  if (finding.pids.isEmpty()) return std::nullopt;
  const auto it = m_byPid.constFind(finding.pids.first());
  if (it == m_byPid.cend()) return std::nullopt;
  return *it;
}

std::optional<ProcessDetail> ProcessListViewModel::detailOf(const ProcessIdentity& process) const {
  if (m_detail && m_detail->identity() == process) return m_detail;
  return std::nullopt;
}

void ProcessListViewModel::setPortFilter(PortFilter value) {
  assign(m_portFilter, value, &ProcessListViewModel::portFilterChanged);
  Prefs::set(toRaw(value), kPortFilterKey, m_defaults);
}

void ProcessListViewModel::setShowMenuBarExtra(bool value) {
  assign(m_showMenuBarExtra, value, &ProcessListViewModel::showMenuBarExtraChanged);
  Prefs::set(value, kShowMenuBarKey, m_defaults);
}

void ProcessListViewModel::setMenuBarLabelStyle(MenuBarLabelStyle value) {
  assign(m_menuBarLabelStyle, value, &ProcessListViewModel::menuBarLabelStyleChanged);
  Prefs::set(toRaw(value), kLabelStyleKey, m_defaults);
}

void ProcessListViewModel::setNotifyOnMedium(bool value) {
  assign(m_notifyOnMedium, value, &ProcessListViewModel::notifyOnMediumChanged);
  Prefs::set(value, kNotifyMediumKey, m_defaults);
}

void ProcessListViewModel::setNotifyOnlyInBackground(bool value) {
  assign(m_notifyOnlyInBackground, value, &ProcessListViewModel::notifyOnlyInBackgroundChanged);
  Prefs::set(value, kNotifyBackgroundKey, m_defaults);
}

void ProcessListViewModel::setNotifyOnCritical(bool value) {
  if (!assign(m_notifyOnCritical, value, &ProcessListViewModel::notifyOnCriticalChanged)) return;
  Prefs::set(value, kNotifyCriticalKey, m_defaults);
  if (value) requestNotificationAuthorization();
}

void ProcessListViewModel::setPortSortOrder(const PortSortOrder& value) {
  assign(m_portSortOrder, value, &ProcessListViewModel::portSortOrderChanged);
}

void ProcessListViewModel::setPortSelection(const std::optional<QString>& value) {
  if (!assign(m_portSelection, value, &ProcessListViewModel::portSelectionChanged)) return;
  std::optional<qint32> pid;
  if (value) {
    for (const PortEntry& row : std::as_const(m_ports)) {
      if (row.id() == *value) {
        pid = row.pid;
        break;
      }
    }
  }
  setSelection(pid);
}

void ProcessListViewModel::setFindingSelection(const std::optional<QString>& value) {
  assign(m_findingSelection, value, &ProcessListViewModel::findingSelectionChanged);
}

void ProcessListViewModel::setShowAppleLaunchItems(bool value) {
  assign(m_showAppleLaunchItems, value, &ProcessListViewModel::showAppleLaunchItemsChanged);
  Prefs::set(value, kShowAppleKey, m_defaults);
}

void ProcessListViewModel::setLaunchSortOrder(const LaunchSortOrder& value) {
  assign(m_launchSortOrder, value, &ProcessListViewModel::launchSortOrderChanged);
}

void ProcessListViewModel::setLaunchSelection(const std::optional<QString>& value) {
  assign(m_launchSelection, value, &ProcessListViewModel::launchSelectionChanged);
}

void ProcessListViewModel::setPendingLaunchAction(const std::optional<LaunchActionRequest>& value) {
  m_pendingLaunchAction = value;
  Q_EMIT pendingLaunchActionChanged();
}

void ProcessListViewModel::setPendingKill(const std::optional<KillRequest>& value) {
  m_pendingKill = value;
  Q_EMIT pendingKillChanged();
}

void ProcessListViewModel::setErrorMessage(const std::optional<QString>& value) {
  assign(m_errorMessage, value, &ProcessListViewModel::errorMessageChanged);
}

// ---------------------------------------------------------------------------------------------
// Refresh loop and pipeline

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
  if (!entry.path) return std::nullopt;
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
  auto read = m_services.readSignature;
  auto identify = m_services.fileIdentity;
  QtConcurrent::run(utilityPool(),
                    [read, identify, missing] {
                      QList<std::tuple<QString, SignatureInfo, std::optional<FileIdentity>>> out;
                      out.reserve(missing.size());
                      for (const QString& path : missing) {
                        // Identity first: a file replaced during the read is read again next time.
                        std::optional<FileIdentity> id = identify ? identify(path) : std::nullopt;
                        out.append({path, read(path), id});
                      }
                      return out;
                    })
      .then(QCoreApplication::instance(), guarded(this, [this](const QList<std::tuple<QString, SignatureInfo, std::optional<FileIdentity>>>& read) {
        const qint64 nowMs = m_services.steadyMs();
        for (const auto& [path, signature, identity] : read)
          m_signatureCache.insert(path, CachedSignature{signature, identity, nowMs});
        QList<ProcessEntry> list = m_processes;
        for (ProcessEntry& entry : list) entry.signature = processSignature(entry);
        setProcesses(list);
        rebuildFindings();
        m_signatureTaskRunning = false;
        m_baselineDone = true;
      }));
}

// ---------------------------------------------------------------------------------------------
// Findings

std::optional<QDateTime> ProcessListViewModel::modified(const QString& plistPath) {
  const auto it = m_plistDates.constFind(plistPath);
  if (it != m_plistDates.cend()) return *it;
  std::optional<QDateTime> date = m_services.modificationDate ? m_services.modificationDate(plistPath) : std::nullopt;
  m_plistDates.insert(plistPath, date);
  return date;
}

void ProcessListViewModel::rebuildFindings() {
  const QDateTime now = m_services.now();
  const qint64 nowMs = m_services.steadyMs();
  if (!m_jobCacheAt || nowMs - *m_jobCacheAt > kJobCacheMs) {
    m_jobCache.clear();
    m_plistDates.clear();
    m_jobCacheAt = nowMs;
  }

  QHash<qint32, LaunchJobInfo> jobs;
  for (const ProcessEntry& entry : std::as_const(m_processes)) {
    // A process's unit comes from its control group, so the cache is by process identity.
    const QString key = QString::number(entry.pid) + QLatin1Char('@') + QString::number(entry.startTime.toMSecsSinceEpoch());
    std::optional<LaunchJobInfo> job;
    const auto cached = m_jobCache.constFind(key);
    if (cached != m_jobCache.cend()) {
      job = *cached;
    } else {
      if (m_services.jobForProcess) job = m_services.jobForProcess(entry);
      if (job && !job->plistPath.isEmpty()) job->modified = modified(job->plistPath);
      m_jobCache.insert(key, job);
    }
    if (job) jobs.insert(entry.pid, *job);
  }

  int jobCount = 0;
  for (auto it = jobs.cbegin(); it != jobs.cend(); ++it) {
    const auto process = m_byPid.constFind(it.key());
    if (process != m_byPid.cend() && isAppleOwn(*process)) continue;
    ++jobCount;
  }
  assign(m_launchJobCount, jobCount, &ProcessListViewModel::launchJobCountChanged);

  QList<Finding> found = TriageRules::evaluate(m_processes, m_ports, jobs, now, m_myPID);
  QStringList ids;
  ids.reserve(found.size());
  for (const Finding& f : std::as_const(found)) ids.append(f.id());
  const FindingObservation observation = m_history.observe(ids, now);
  if (observation.changed && m_services.saveHistory) m_services.saveHistory(m_history);
  for (Finding& f : found) {
    const auto record = m_history.records.constFind(f.id());
    f.firstSeen = record == m_history.records.cend() ? std::nullopt : std::optional<QDateTime>(record->firstSeen);
  }
  found = TriageRules::sorted(found);
  setFindings(found);

  // The first complete rebuild (first scan and its first signatures) is the baseline: what is
  // there when the monitor starts is not news.
  if (!m_baselineDone) return;
  if (!m_notifyOnCritical || observation.newIDs.isEmpty()) return;
  if (m_notifyOnlyInBackground && m_services.isApplicationActive && m_services.isApplicationActive()) return;
  if (!m_services.notifier) return;
  for (const Finding& f : std::as_const(m_findings)) {
    const Severity level = severity(f.rule);
    const bool notified = level == Severity::critical || (level == Severity::medium && m_notifyOnMedium);
    if (notified && observation.newIDs.contains(f.id()) && !m_mutedFindings.contains(f.id()))
      m_services.notifier->postNewFinding(f);
  }
}

void ProcessListViewModel::requestNotificationAuthorization() {
  if (!m_services.notifier) return;
  auto notifier = m_services.notifier;
  // Asking the notification service is a bus round trip: off the GUI thread.
  QtConcurrent::run(QThreadPool::globalInstance(), [notifier] { return notifier->unavailableReason(); })
      .then(QCoreApplication::instance(), guarded(this, [this](const std::optional<QString>& reason) {
        if (!reason) return;
        setNotifyOnCritical(false);
        QString text = QStringLiteral("Quorvane could not turn on notifications for new critical findings.");
        if (!reason->isEmpty()) text += QLatin1Char(' ') + *reason;
        text += QStringLiteral(" Notifications need a signed build and permission in System Settings › Notifications.");
        setErrorMessage(text);
      }));
}

// ---------------------------------------------------------------------------------------------
// Visible lists

SearchContext ProcessListViewModel::searchContext(const SearchQuery& query) const {
  SearchContext context;
  context.byPid = m_byPid;
  if (query.needsExposure()) {
    for (const PortEntry& row : m_ports)
      if (row.isListening && !isLoopback(row.localAddress)) context.exposedPids.insert(row.pid);
  }
  return context;
}

template <typename Row>
QList<Row> ProcessListViewModel::searched(const QList<Row>& rows) const {
  const SearchQuery query = SearchQuery::parse(m_searchText);
  if (query.terms.isEmpty()) return rows;
  const SearchContext context = searchContext(query);
  QList<Row> out;
  for (const Row& row : rows)
    if (query.passes(row, context)) out.append(row);
  return out;
}

QList<ProcessEntry> ProcessListViewModel::visibleProcesses() const {
  QList<ProcessEntry> rows;
  rows.reserve(m_processes.size());
  for (const ProcessEntry& e : m_processes) {
    if (m_onlyMine && e.uid != m_myUID) continue;
    if (m_onlyListening && e.listeningPorts.isEmpty()) continue;
    rows.append(e);
  }
  rows = searched(rows);
  sortRows(rows, m_sortOrder);
  return rows;
}

namespace {
bool passesPortFilter(const PortEntry& row, PortFilter filter) {
  switch (filter) {
    case PortFilter::all: return true;
    case PortFilter::listening: return row.isListening;
    case PortFilter::established: return !row.isListening;
    case PortFilter::localhost: return isLoopback(row.localAddress);
  }
  return true;
}
}  // namespace

QList<PortEntry> ProcessListViewModel::visiblePorts() const {
  QList<PortEntry> rows;
  for (const PortEntry& row : m_ports)
    if (passesPortFilter(row, m_portFilter)) rows.append(row);
  rows = searched(rows);
  sortRows(rows, m_portSortOrder);
  return rows;
}

QList<Finding> ProcessListViewModel::unmutedFindings() const {
  QList<Finding> out;
  for (const Finding& f : m_findings)
    if (!m_mutedFindings.contains(f.id())) out.append(f);
  return out;
}

QList<Finding> ProcessListViewModel::visibleFindings() const {
  QList<Finding> rows;
  for (const Finding& f : unmutedFindings())
    if (m_severityFilter.contains(severity(f.rule))) rows.append(f);
  return searched(rows);
}

QList<LaunchItem> ProcessListViewModel::visibleLaunchItems() const {
  QList<LaunchItem> rows;
  for (const LaunchItem& item : m_launchItems)
    if (item.scope != LaunchItemScope::apple || m_showAppleLaunchItems) rows.append(item);
  rows = searched(rows);
  sortRows(rows, m_launchSortOrder);
  return rows;
}

ProcessSearchDiagnosis ProcessListViewModel::processSearchDiagnosis() const {
  const DiagnosisKey key{m_processGeneration, m_searchText, ProcessFilters{m_onlyMine, m_onlyListening, m_myUID}};
  if (m_diagnosisCache && m_diagnosisCache->first == key) return m_diagnosisCache->second;
  const SearchQuery query = SearchQuery::parse(m_searchText);
  const SearchContext context = searchContext(query);
  QSet<quint16> listening;
  for (const PortEntry& row : m_ports)
    if (row.isListening) listening.insert(row.localPort);
  ProcessSearchDiagnosis result =
      ProcessSearchDiagnosis::diagnose(m_processes, query, context, key.filters, listening, 5);
  m_diagnosisCache = std::make_pair(key, result);
  return result;
}

void ProcessListViewModel::setFilter(ProcessFilter filter, bool on) {
  if (filter == ProcessFilter::onlyListening)
    setOnlyListening(on);
  else
    setOnlyMine(on);
}

void ProcessListViewModel::openPorts(const ProcessSearchDiagnosis::PortStatus& status) {
  setSearchText(QStringLiteral("port:") + QString::number(status.port));
  setPortFilter(status.isListening ? PortFilter::listening : PortFilter::all);
  setMode(AppMode::ports);
}

void ProcessListViewModel::toggleSeverity(Severity severity) {
  QSet<Severity> filter = m_severityFilter;
  if (filter.contains(severity))
    filter.remove(severity);
  else
    filter.insert(severity);
  assign(m_severityFilter, filter, &ProcessListViewModel::severityFilterChanged);
  QVariantList raw;
  for (Severity s : std::as_const(m_severityFilter)) raw.append(toRaw(s));
  Prefs::set(raw, kSeverityKey, m_defaults);
}

// ---------------------------------------------------------------------------------------------
// Groups

QString ProcessListViewModel::groupKey(const ProcessEntry& process) const {
  if (m_groupMode == GroupMode::ancestor) return GroupKey::ancestor(process, m_byPid);
  if (process.path) {
    const int at = process.path->indexOf(QLatin1String(".app/"));
    if (at >= 0) return QStringLiteral("bundle:") + process.path->left(at) + QStringLiteral(".app");
  }
  return QStringLiteral("name:") + process.name;
}

QString ProcessListViewModel::portGroupKey(const PortEntry& port) const {
  const auto it = m_byPid.constFind(port.pid);
  if (it != m_byPid.cend()) return groupKey(*it);
  return QStringLiteral("name:") + port.processName;
}

namespace {
template <typename Row, typename KeyFn>
std::pair<QStringList, QHash<QString, QList<Row>>> bucket(const QList<Row>& rows, KeyFn keyOf) {
  QStringList order;
  QHash<QString, QList<Row>> members;
  for (const Row& row : rows) {
    const QString key = keyOf(row);
    auto it = members.find(key);
    if (it == members.end()) {
      order.append(key);
      it = members.insert(key, {});
    }
    it->append(row);
  }
  return {order, members};
}

bool isAggregateSortKey(ProcessSortKey key) {
  return key == ProcessSortKey::name || key == ProcessSortKey::cpu || key == ProcessSortKey::rss ||
         key == ProcessSortKey::startTime;
}
}  // namespace

QList<ProcessGroup> ProcessListViewModel::groups(const QList<ProcessEntry>& rows) const {
  const auto [order, members] = bucket(rows, [this](const ProcessEntry& e) { return groupKey(e); });
  QList<ProcessGroup> result;
  result.reserve(order.size());
  for (const QString& key : order) result.append(ProcessGroup(key, members.value(key)));
  if (!m_sortOrder.isEmpty() && isAggregateSortKey(m_sortOrder.first().key)) {
    const auto by = m_sortOrder.first();
    std::stable_sort(result.begin(), result.end(), [&](const ProcessGroup& a, const ProcessGroup& b) {
      return compareRows(a.aggregate, b.aggregate, by) < 0;
    });
  } else {
    std::stable_sort(result.begin(), result.end(), [](const ProcessGroup& a, const ProcessGroup& b) {
      return compareLocalizedCaseInsensitive(a.title, b.title) < 0;
    });
  }
  return result;
}

QList<PortGroup> ProcessListViewModel::portGroups(const QList<PortEntry>& rows) const {
  // Connections per (pid, local port), over every row.
  QHash<QPair<qint32, quint16>, int> connections;
  for (const PortEntry& row : m_ports)
    if (!row.isListening) ++connections[qMakePair(row.pid, row.localPort)];

  const auto [order, members] = bucket(rows, [this](const PortEntry& e) { return portGroupKey(e); });
  QList<PortGroup> result;
  result.reserve(order.size());
  for (const QString& key : order) {
    PortGroup group;
    group.key = key;
    group.members = members.value(key);
    // Each (pid, port) counts once, so an IPv4 and an IPv6 listener on one port do not double it.
    QSet<QPair<qint32, quint16>> counted;
    for (const PortEntry& m : std::as_const(group.members)) {
      const auto id = qMakePair(m.pid, m.localPort);
      if (!m.isListening || counted.contains(id)) continue;
      counted.insert(id);
      group.connections += connections.value(id);
    }
    if (key.startsWith(QLatin1String("bundle:"))) {
      QString name = key.mid(7).section(QLatin1Char('/'), -1);
      if (name.endsWith(QLatin1String(".app"))) name.chop(4);
      group.title = name;
    } else {
      group.title = key.mid(5);
    }
    const auto rep = m_byPid.constFind(group.members.first().pid);
    if (rep != m_byPid.cend()) group.representative = *rep;
    result.append(group);
  }
  std::stable_sort(result.begin(), result.end(), [](const PortGroup& a, const PortGroup& b) {
    return compareLocalizedCaseInsensitive(a.title, b.title) < 0;
  });
  return result;
}

bool ProcessListViewModel::isGroupExpanded(const QString& key) const {
  if (!SearchQuery::trimmedHorizontally(m_searchText).isEmpty()) return true;
  return m_expandedGroups.contains(key);
}

void ProcessListViewModel::setGroup(const QString& key, bool expanded) {
  if (expanded)
    m_expandedGroups.insert(key);
  else
    m_expandedGroups.remove(key);
  Q_EMIT expandedGroupsChanged();
}

void ProcessListViewModel::setAllGroups(const QStringList& keys, bool expanded) {
  for (const QString& key : keys) {
    if (expanded)
      m_expandedGroups.insert(key);
    else
      m_expandedGroups.remove(key);
  }
  Q_EMIT expandedGroupsChanged();
}

int ProcessListViewModel::portCount(PortFilter filter) const {
  int n = 0;
  for (const PortEntry& row : m_ports)
    if (passesPortFilter(row, filter)) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------------
// Actions

void ProcessListViewModel::requestKill(qint32 pid, bool force) {
  const auto it = m_byPid.constFind(pid);
  if (it == m_byPid.cend()) return;
  if (pid < 2 || pid == m_myPID) {
    setErrorMessage(QStringLiteral("Quorvane refuses to signal %1 (PID %2).").arg(it->name, QString::number(pid)));
    return;
  }
  setPendingKill(KillRequest{QUuid::createUuid(), pid, it->name, force, it->startTime});
}

void ProcessListViewModel::requestKill(const ProcessIdentity& process, bool force) {
  if (listed(process)) requestKill(process.pid, force);
}

void ProcessListViewModel::confirmKill(const KillRequest& request) {
  setPendingKill(std::nullopt);
  if (request.pid < 2 || request.pid == m_myPID) return;
  const int error = m_services.sendSignal(request.pid, request.force ? SIGKILL : SIGTERM, request.startTime);
  if (error != 0) {
    QString text = QStringLiteral("Could not %1 %2 (PID %3): %4.")
                       .arg(request.force ? QStringLiteral("force quit") : QStringLiteral("terminate"), request.name,
                            QString::number(request.pid), QString::fromLocal8Bit(std::strerror(error)));
    if (error == EPERM) text += QStringLiteral(" The process belongs to another user; root privileges are required.");
    setErrorMessage(text);
    return;
  }
  scheduleAfter(m_services.actionDelayMs, [this] { refresh(); });
}

void ProcessListViewModel::scheduleAfter(int ms, std::function<void()> work) {
  QTimer::singleShot(ms, Qt::PreciseTimer, this, std::move(work));
}

void ProcessListViewModel::confirmElevation() {
  auto relaunch = m_services.relaunchAsRoot;
  // The prompt runs off the GUI thread so the window keeps drawing while it is up.
  QtConcurrent::run(QThreadPool::globalInstance(), [relaunch] { return relaunch(); })
      .then(QCoreApplication::instance(), guarded(this, [this](const ElevationResult& result) {
        switch (result.kind) {
          case ElevationResult::Kind::launched:
            if (m_services.terminateApplication) m_services.terminateApplication();
            break;
          case ElevationResult::Kind::cancelled:
            break;
          case ElevationResult::Kind::failed:
            setErrorMessage(QStringLiteral("Could not relaunch with root access: ") + result.message);
            break;
        }
      }));
}

void ProcessListViewModel::requestLaunchAction(LaunchItemAction action, const LaunchItem& item) {
  if (item.scope == LaunchItemScope::apple || m_isRunningLaunchAction) return;
  if (action == LaunchItemAction::load) {
    performLaunchAction(action, item);
    return;
  }
  setPendingLaunchAction(LaunchActionRequest{QUuid::createUuid(), item, action});
}

void ProcessListViewModel::performLaunchAction(LaunchItemAction action, const LaunchItem& item) {
  if (item.scope == LaunchItemScope::apple || m_isRunningLaunchAction) return;
  assign(m_isRunningLaunchAction, true, &ProcessListViewModel::isRunningLaunchActionChanged);
  const bool root = m_myUID == 0;
  std::function<PrivilegedResult()> route;
  if (action == LaunchItemAction::remove) {
    route = item.scope != LaunchItemScope::user && !root ? std::function<PrivilegedResult()>([f = m_services.removePrivileged, item] { return f(item); })
                                                          : std::function<PrivilegedResult()>([f = m_services.removeUnprivileged, item] { return f(item); });
  } else {
    auto f = item.kind == LaunchItemKind::daemon && !root ? m_services.runPrivileged : m_services.runUnprivileged;
    route = [f, action, item] { return f(action, item); };
  }
  // Every route, the administrator prompt included, runs off the GUI thread.
  QtConcurrent::run(QThreadPool::globalInstance(), route).then(QCoreApplication::instance(), guarded(this, [this, action, item](const PrivilegedResult& result) {
    assign(m_isRunningLaunchAction, false, &ProcessListViewModel::isRunningLaunchActionChanged);
    switch (result.kind) {
      case PrivilegedResult::Kind::failed:
        setErrorMessage(QStringLiteral("Could not %1 %2: %3").arg(toRaw(action).toLower(), item.label, result.message));
        break;
      case PrivilegedResult::Kind::succeeded:
        if (action == LaunchItemAction::remove && m_launchSelection == item.id()) setLaunchSelection(std::nullopt);
        break;
      case PrivilegedResult::Kind::cancelled:
        break;
    }
    scheduleAfter(m_services.actionDelayMs, [this] { refreshLaunchItems(true); });
  }));
}

void ProcessListViewModel::writeMuted() {
  QVariantList list;
  for (const QString& id : std::as_const(m_mutedFindings)) list.append(id);
  Prefs::set(list, kMutedKey, m_defaults);
}

void ProcessListViewModel::mute(const QString& findingId) {
  QSet<QString> muted = m_mutedFindings;
  muted.insert(findingId);
  assign(m_mutedFindings, muted, &ProcessListViewModel::mutedFindingsChanged);
  if (m_findingSelection == findingId) setFindingSelection(std::nullopt);
  writeMuted();
}

void ProcessListViewModel::unmute(const QString& findingId) {
  QSet<QString> muted = m_mutedFindings;
  muted.remove(findingId);
  assign(m_mutedFindings, muted, &ProcessListViewModel::mutedFindingsChanged);
  writeMuted();
}

void ProcessListViewModel::unmuteAll() {
  assign(m_mutedFindings, QSet<QString>(), &ProcessListViewModel::mutedFindingsChanged);
  writeMuted();
}

// ---------------------------------------------------------------------------------------------
// Selection, details and launch items

std::optional<Finding> ProcessListViewModel::selectedFinding() const {
  if (!m_findingSelection) return std::nullopt;
  for (const Finding& f : m_findings)
    if (f.id() == *m_findingSelection) return f;
  return std::nullopt;
}

std::optional<LaunchItem> ProcessListViewModel::selectedLaunchItem() const {
  if (!m_launchSelection) return std::nullopt;
  for (const LaunchItem& item : m_launchItems)
    if (item.id() == *m_launchSelection) return item;
  return std::nullopt;
}

std::optional<PortEntry> ProcessListViewModel::selectedPort() const {
  if (!m_portSelection) return std::nullopt;
  for (const PortEntry& row : m_ports)
    if (row.id() == *m_portSelection) return row;
  return std::nullopt;
}

QList<ProcessEntry> ProcessListViewModel::parentChain(qint32 pid) const {
  QList<ProcessEntry> chain;
  auto it = m_byPid.constFind(pid);
  QSet<qint32> visited;
  while (it != m_byPid.cend()) {
    if (visited.contains(it->pid)) break;
    visited.insert(it->pid);
    chain.append(*it);
    if (it->pid == 0 || it->pid == 1) break;
    it = m_byPid.constFind(it->ppid);
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

QList<PortEntry> ProcessListViewModel::peers(const PortEntry& row) const {
  QList<PortEntry> out;
  for (const PortEntry& p : m_ports)
    if (p.pid == row.pid && p.localPort == row.localPort && !p.isListening) out.append(p);
  return out;
}

void ProcessListViewModel::loadDetail(bool clearing) {
  const quint64 generation = ++m_detailGeneration;  // cancels the load in flight
  if (clearing) setDetail(std::nullopt);
  const std::optional<ProcessEntry> selected = selectedEntry();
  if (!selected) {
    assign(m_isLoadingDetail, false, &ProcessListViewModel::isLoadingDetailChanged);
    return;
  }
  assign(m_isLoadingDetail, true, &ProcessListViewModel::isLoadingDetailChanged);
  std::optional<QString> parentName;
  const auto parent = m_byPid.constFind(selected->ppid);
  if (parent != m_byPid.cend()) parentName = parent->name;
  const ProcessEntry entry = *selected;
  const ProcessIdentity process = entry.identity();
  auto load = m_services.loadDetail;
  QtConcurrent::run(QThreadPool::globalInstance(), [load, entry, parentName] { return load(entry, parentName); })
      .then(QCoreApplication::instance(), guarded(this, [this, generation, process](ProcessDetail detail) {
        if (generation != m_detailGeneration || m_selection != process) return;
        detail.pid = process.pid;
        detail.startTime = process.startTime;
        setDetail(detail);
        assign(m_isLoadingDetail, false, &ProcessListViewModel::isLoadingDetailChanged);
      }));
}

QList<LaunchItem> ProcessListViewModel::withCachedSignatures(QList<LaunchItem> items) const {
  for (LaunchItem& item : items)
    if (item.program && item.program->startsWith(QLatin1Char('/'))) item.signature = cachedSignature(*item.program);
  return items;
}

void ProcessListViewModel::refreshLaunchItems(bool force, std::function<void()> done) {
  if (m_isRefreshingLaunch) {
    // A forced rescan is remembered and runs when this one ends, rather than lost.
    if (force) m_launchRefreshPending = true;
    if (done) done();
    return;
  }
  runLaunchRefresh(force, std::move(done));
}

void ProcessListViewModel::runLaunchRefresh(bool force, std::function<void()> done) {
  m_isRefreshingLaunch = true;
  const qint64 nowMs = m_services.steadyMs();
  const bool rescan = force || m_launchDefinitions.isEmpty() || !m_launchDefinitionsAt ||
                      nowMs - *m_launchDefinitionsAt > kLaunchDefinitionsMs;
  auto definitions = m_services.launchDefinitions;
  auto live = m_services.launchLiveState;
  const QList<LaunchItem> kept = m_launchDefinitions;
  QtConcurrent::run(QThreadPool::globalInstance(),
                    [definitions, live, kept, rescan] {
                      QList<LaunchItem> found = rescan ? definitions() : kept;
                      LaunchItemScanner::LiveState state = live(found);
                      return std::make_pair(std::move(found), std::move(state));
                    })
      .then(QCoreApplication::instance(), guarded(this, [this, rescan, done = std::move(done)](
                      const std::pair<QList<LaunchItem>, LaunchItemScanner::LiveState>& result) {
        if (rescan) {
          m_launchDefinitions = result.first;
          m_launchDefinitionsAt = m_services.steadyMs();
        }
        QList<LaunchItem> merged = LaunchItemScanner::merge(result.first, result.second);
        assign(m_launchManagerAnswered, result.second.anyAnswered(), &ProcessListViewModel::launchManagerAnsweredChanged);
        setLaunchItems(withCachedSignatures(merged));
        resolveLaunchSignatures();
        m_isRefreshingLaunch = false;
        if (done) done();
        if (m_launchRefreshPending) {
          m_launchRefreshPending = false;
          runLaunchRefresh(true, {});
        }
      }));
}

void ProcessListViewModel::resolveLaunchSignatures() {
  QStringList missing;
  for (const LaunchItem& item : std::as_const(m_launchItems)) {
    if (!item.program || !item.program->startsWith(QLatin1Char('/'))) continue;
    if (!m_signatureCache.contains(*item.program) && !missing.contains(*item.program)) missing.append(*item.program);
  }
  if (missing.isEmpty()) return;
  auto read = m_services.readSignature;
  auto identify = m_services.fileIdentity;
  QtConcurrent::run(utilityPool(),
                    [read, identify, missing] {
                      QList<std::tuple<QString, SignatureInfo, std::optional<FileIdentity>>> out;
                      for (const QString& path : missing)
                        out.append({path, read(path), identify ? identify(path) : std::nullopt});
                      return out;
                    })
      .then(QCoreApplication::instance(), guarded(this, [this](const QList<std::tuple<QString, SignatureInfo, std::optional<FileIdentity>>>& read) {
        const qint64 nowMs = m_services.steadyMs();
        for (const auto& [path, signature, identity] : read)
          m_signatureCache.insert(path, CachedSignature{signature, identity, nowMs});
        setLaunchItems(withCachedSignatures(m_launchItems));
      }));
}

// ---------------------------------------------------------------------------------------------
// Menu-bar summaries

MenuBarLabelState ProcessListViewModel::menuBarLabel() const {
  int critical = 0;
  int inFilter = 0;
  for (const Finding& f : m_findings) {
    if (m_mutedFindings.contains(f.id())) continue;
    const Severity level = severity(f.rule);
    if (level == Severity::critical) ++critical;
    if (m_severityFilter.contains(level)) ++inFilter;
  }
  const double use = m_memory.physical > 0 ? double(m_memory.appMemory + m_memory.wired + m_memory.compressed) /
                                                 double(m_memory.physical) * 100.0
                                           : 0.0;
  return MenuBarLabelState::choose(m_menuBarLabelStyle, m_cpu.user + m_cpu.system, use, critical, inFilter);
}

QString ProcessListViewModel::sampleSpanLabel() const {
  if (m_interval == RefreshInterval::paused) return QStringLiteral("paused");
  return QString::number(static_cast<int>(40 * toRaw(m_interval))) + QLatin1Char('s');
}

QList<Finding> ProcessListViewModel::findingPreview() const {
  QList<Finding> kept;
  for (const Finding& f : unmutedFindings())
    if (m_severityFilter.contains(severity(f.rule))) kept.append(f);
  kept = TriageRules::sorted(kept);
  return kept.mid(0, 3);
}
