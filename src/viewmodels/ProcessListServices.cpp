/*
 * Fills the set of functions through which its users reach the system. live() binds them to the
 * real scanners, readers and actions, while inert() gives empty results, refuses actions and saves
 * nothing. Both use the real clocks, user id and process id. Neither sets every member: live()
 * leaves isApplicationActive at its default, and inert() does so for several, among them
 * attachScripts and launchWatch.
 */
#include "viewmodels/ProcessListServices.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CPUStats.h"
#include "platform/CodeSignatureReader.h"
#include "platform/DiskStats.h"
#include "platform/HeapRelease.h"
#include "platform/MemoryStats.h"
#include "platform/Notifications.h"
#include "platform/SteadyClock.h"
#include "services/ProcessSignals.h"
#include "platform/UserDefaults.h"
#include "services/FindingHistoryStore.h"
#include "services/LaunchItemActions.h"
#include "services/LaunchItemScanner.h"
#include "services/LaunchJobLookup.h"
#include "services/LaunchOriginResolver.h"
#include "services/ProcessDetailLoader.h"
#include "services/ProcessScanner.h"
#include "services/ProcessScripts.h"
#include "services/AppResolver.h"
#include "services/SystemActions.h"

namespace {

// Gives a reason at every call, so notifications count as unavailable, and drops any finding
// posted.
struct SilentNotifier : Notifier {
  std::optional<QString> unavailableReason() override { return QStringLiteral("Notifications are off here."); }
  void postNewFinding(const Finding&) override {}
};

// The shared notifier, held without owning it.
std::shared_ptr<Notifier> sharedNotifier() { return std::shared_ptr<Notifier>(&Notifications::shared(), [](Notifier*) {}); }

}  // namespace

// Moves the lists out of the scan, which is spent afterwards. The values are passed by position,
// so their order must follow the fields of ScanResult.
ScanResult ScanResult::of(ProcessScanner::Result&& scan) {
  return ScanResult{std::move(scan.processes), std::move(scan.sockets), std::move(scan.deletedExecutables),
                    scan.threads, std::move(scan.hiddenSockets), std::move(scan.controlGroups)};
}

ProcessListServices ProcessListServices::live() {
  ProcessListServices s;
  s.scan = [] { return ScanResult::of(ProcessScanner::scan()); };
  s.readSignature = [](const QString& path) { return CodeSignatureReader::read(path); };
  // Unlike readSignature, this passes the pid along with the path, and hands `image` on to the
  // reader.
  s.readProcessSignature = [](const ProcessEntry& entry, std::optional<ImageIdentity>* image) {
    return CodeSignatureReader::read(entry.pid, entry.path, CodeSignatureReader::Roots{}, image);
  };
  s.fileIdentity = [](const QString& path) { return FileIdentity::of(path); };
  // The shared pointer lives in the lambda, so copies of the services work on one ProcessScripts
  // and whatever it holds between scans.
  s.attachScripts = [scripts = std::make_shared<ProcessScripts>()](QList<ProcessEntry>& processes) {
    scripts->attach(processes, true);
  };
  s.loadDetail = [](const ProcessEntry& entry, const std::optional<QString>& parentName) {
    return ProcessDetailLoader::load(entry, parentName);
  };
  s.launchDefinitions = [] { return LaunchItemScanner::definitions(); };
  s.launchLiveState = [](const QList<LaunchItem>& definitions) { return LaunchItemScanner::liveState(definitions); };
  s.launchLiveUpdate = [](const QList<LaunchItem>& definitions, const LaunchItemScanner::LiveState& previous,
                          const LaunchItemScanner::LaunchChanges& changes) {
    return LaunchItemScanner::liveState(definitions, previous, changes);
  };
  // Each call makes a new watch, owned by the caller, over the directories as they are at that
  // moment.
  s.launchWatch = [] { return std::make_unique<LaunchManagerWatch>(LaunchItemScanner::directories()); };
  s.launchFacts = [](const LaunchItem& item) { return LaunchUnitFacts::ask(item); };
  s.runUnprivileged = [](LaunchItemAction action, const LaunchItem& item) {
    return LaunchItemActions::runUnprivileged(action, item);
  };
  s.runPrivileged = [](LaunchItemAction action, const LaunchItem& item) {
    return LaunchItemActions::runPrivileged(action, item);
  };
  s.removeUnprivileged = [](const LaunchItem& item) { return LaunchItemActions::removeUnprivileged(item); };
  s.removePrivileged = [](const LaunchItem& item) { return LaunchItemActions::removePrivileged(item); };
  s.relaunchAsRoot = [] { return SystemActions::relaunchAsRoot(); };
  s.releaseFreedMemory = [] { HeapRelease::releaseFree(); };
  s.sampleMemory = [] { return MemoryStats::sample(); };
  s.sampleCPU = [](qint64 threads) { return CPUStats::sampleLoad(threads); };
  s.sampleDisk = [] { return DiskStats::sample(); };
  s.jobForProcess = [](const ProcessEntry& entry) -> std::optional<LaunchJobInfo> {
    return LaunchJobLookup::job(LaunchOriginResolver::shared(), entry.pid, entry.uid);
  };
  // The batch form of jobForProcess, using the same shared resolver. It also passes on the control
  // groups the scan has already found.
  s.jobsForProcesses = [](const QList<ProcessEntry>& entries, const QHash<qint32, QString>& controlGroups) {
    QList<LaunchJobLookup::Process> processes;
    processes.reserve(entries.size());
    for (const ProcessEntry& entry : entries) {
      // A process without a known group gets nullopt, not an empty string: with a group for pid 10
      // only, pid 11 is passed on as unknown.
      const auto group = controlGroups.constFind(entry.pid);
      processes << LaunchJobLookup::Process{
          entry.pid, entry.uid, group != controlGroups.cend() ? std::optional<QString>(*group) : std::nullopt};
    }
    return LaunchJobLookup::jobs(LaunchOriginResolver::shared(), processes);
  };
  s.applicationOf = [](const ProcessEntry& entry) { return AppResolver::shared().of(entry); };
  s.modificationDate = [](const QString& path) -> std::optional<QDateTime> {
    const QFileInfo info(path);
    // A missing file and an unreadable date both give no value, so callers have one case to
    // handle.
    if (!info.exists()) return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid()) return std::nullopt;
    return modified.toUTC();
  };
  // The start time goes along because the system reuses pids, so the number alone does not
  // identify a process.
  s.sendSignal = [](qint32 pid, int signal, const QDateTime& startTime) {
    return ProcessSignals::send(pid, signal, startTime);
  };
  // Asks the event loop to end; code after the call still runs.
  s.terminateApplication = [] { QCoreApplication::quit(); };
  // The wall clock is for dates and can jump when the system time is set; steadyMs is for
  // measuring spans.
  s.now = [] { return QDateTime::currentDateTimeUtc(); };
  s.steadyMs = steadyMilliseconds;
  s.notifier = sharedNotifier();
  s.loadHistory = [] { return FindingHistoryStore::load(); };
  s.saveHistory = [](const FindingHistory& history) { FindingHistoryStore::save(history); };
  s.defaults = &UserDefaults::standard();
  // The real user id, which can differ from the effective one.
  s.uid = static_cast<quint32>(::getuid());
  s.pid = static_cast<qint32>(::getpid());
  return s;
}

ProcessListServices ProcessListServices::inert(UserDefaults* defaults) {
  ProcessListServices s;
  s.scan = [] { return ScanResult{}; };
  s.readSignature = [](const QString&) { return SignatureInfo::unknown(); };
  s.fileIdentity = [](const QString&) { return std::optional<FileIdentity>(); };
  // The detail carries the pid of the entry asked for, so it can still be matched to it; the other
  // fields keep their defaults.
  s.loadDetail = [](const ProcessEntry& entry, const std::optional<QString>&) {
    ProcessDetail detail;
    detail.pid = entry.pid;
    return detail;
  };
  s.launchDefinitions = [] { return QList<LaunchItem>(); };
  s.launchLiveState = [](const QList<LaunchItem>&) { return LaunchItemScanner::LiveState{}; };
  // The lambda takes any arguments, so one refusal fits all four actions despite their different
  // parameters.
  const auto refuse = [](auto&&...) { return PrivilegedResult::failed(QStringLiteral("Not available here.")); };
  s.runUnprivileged = refuse;
  s.runPrivileged = refuse;
  s.removeUnprivileged = refuse;
  s.removePrivileged = refuse;
  // Answers as if the user had declined the prompt, not as a failure.
  s.relaunchAsRoot = [] { return ElevationResult::cancelled(); };
  s.sampleMemory = [] { return MemorySnapshot{}; };
  s.sampleCPU = [](qint64) { return CPUSnapshot{}; };
  s.sampleDisk = [] { return DiskSnapshot{}; };
  s.jobForProcess = [](const ProcessEntry&) { return std::optional<LaunchJobInfo>(); };
  s.modificationDate = [](const QString&) { return std::optional<QDateTime>(); };
  // Sends nothing and returns the error number for an operation not permitted.
  s.sendSignal = [](qint32, int, const QDateTime&) { return EPERM; };
  s.isApplicationActive = [] { return false; };
  s.terminateApplication = [] {};
  s.now = [] { return QDateTime::currentDateTimeUtc(); };
  // Time passes as usual even here, so intervals measured through these services are real ones.
  s.steadyMs = steadyMilliseconds;
  s.notifier = std::make_shared<SilentNotifier>();
  // History starts empty and saving discards it, so nothing stored is read or overwritten.
  s.loadHistory = [] { return FindingHistory(); };
  s.saveHistory = [](const FindingHistory&) {};
  // Keeps the bare pointer it is given, so the defaults must outlive any use through these
  // services.
  s.defaults = defaults;
  s.uid = static_cast<quint32>(::getuid());
  s.pid = static_cast<qint32>(::getpid());
  return s;
}
