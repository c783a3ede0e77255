// Findings: the rules over the current lists, the first-seen history, notifications and the
// tray's summaries of them.
#include "viewmodels/ProcessListViewModel.h"

#include <QThreadPool>
#include <QtConcurrent>

#include "platform/Guarded.h"
#include "services/TriageRules.h"

namespace {

bool isAppleOwn(const ProcessEntry& process) {
  return process.signature && (process.signature->isPlatformBinary || process.signature->kind == SigningKind::apple);
}

}  // namespace

void ProcessListViewModel::rebuildFindings() {
  const QDateTime now = m_services.now();

  // The rules read the lists, the jobs, a few files' dates and the clock through the jobs' ages
  // alone. When all of that reads as before they find what they found before, so they are not
  // run again; CPU and memory figures, which change on every refresh, are read by none.
  const bool sameProcesses = m_findingInputs && TriageRules::readSame(m_processes, m_findingInputs->processes);
  QHash<qint32, LaunchJobInfo> jobs;
  if (sameProcesses && m_findingInputs->jobGeneration == m_jobCacheGeneration) {
    jobs = m_findingInputs->jobs;
  } else {
    for (const ProcessEntry& entry : std::as_const(m_processes)) {
      // A process's unit comes from its control group, so the cache is by process identity. A
      // refresh resolves its processes with its scan; others (a list set directly) are read here.
      auto cached = m_jobCache.constFind(entry.identity());
      if (cached == m_jobCache.cend()) {
        cached = m_jobCache.insert(entry.identity(), RefreshPreparation::resolveJob(entry, m_plistDates, m_services));
        ++m_jobCacheGeneration;
      }
      if (*cached) jobs.insert(entry.pid, **cached);
    }
  }

  int jobCount = 0;
  for (auto it = jobs.cbegin(); it != jobs.cend(); ++it) {
    const auto process = m_byPid.constFind(it.key());
    if (process != m_byPid.cend() && isAppleOwn(*process)) continue;
    ++jobCount;
  }
  assign(m_launchJobCount, jobCount, &ProcessListViewModel::launchJobCountChanged);

  FindingInputs inputs{{}, m_ports, jobs, m_jobCacheGeneration, {}, TriageRules::executableDates(m_processes),
                       TriageRules::volatilePrefixes(), {}};
  for (auto it = jobs.cbegin(); it != jobs.cend(); ++it)
    if (it->modified) inputs.jobAges.insert(it.key(), TriageRules::jobAgeDays(*it, now));
  const bool same = sameProcesses && inputs.ports == m_findingInputs->ports && inputs.jobs == m_findingInputs->jobs &&
                    inputs.jobAges == m_findingInputs->jobAges &&
                    inputs.executableDates == m_findingInputs->executableDates &&
                    inputs.prefixes == m_findingInputs->prefixes;
  if (same) {
    m_findingInputs->jobGeneration = m_jobCacheGeneration;
  } else {
    inputs.found =
        TriageRules::evaluate(m_processes, m_ports, jobs, now, m_myPID, inputs.executableDates, m_findingMemo);
    inputs.processes = m_processes;
    m_findingInputs = std::move(inputs);
  }
  QList<Finding> found = m_findingInputs->found;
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
        setErrorMessage(text, {*reason});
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
