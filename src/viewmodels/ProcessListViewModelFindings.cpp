// Findings: the rules over the current lists, the first-seen history, notifications and the
// tray's summaries of them.
#include "viewmodels/ProcessListViewModel.h"

#include <QThreadPool>
#include <QtConcurrent>

#include "platform/Guarded.h"
#include "services/TriageRules.h"

namespace {

constexpr qint64 kJobCacheMs = 60'000;

bool isAppleOwn(const ProcessEntry& process) {
  return process.signature && (process.signature->isPlatformBinary || process.signature->kind == SigningKind::apple);
}

}  // namespace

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
        text += QStringLiteral(" Notifications need the desktop's notification service and permission in your desktop's settings.");
        setErrorMessage(text);
      }));
}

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
