#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "models/AppIdentity.h"
#include "models/CPUSnapshot.h"
#include "models/DiskSnapshot.h"
#include "models/ElevationResult.h"
#include "models/FindingHistory.h"
#include "models/HiddenSocket.h"
#include "models/LaunchItem.h"
#include "models/LaunchJobInfo.h"
#include "models/MemorySnapshot.h"
#include "models/PrivilegedResult.h"
#include "models/ProcessDetail.h"
#include "models/ProcessEntry.h"
#include "models/SignatureInfo.h"
#include "models/SocketInfo.h"
#include "services/LaunchItemScanner.h"
#include "services/LaunchManagerWatch.h"
#include "services/LaunchUnitFacts.h"
#include "platform/FileIdentity.h"
#include "platform/Notifier.h"

class UserDefaults;

namespace ProcessScanner {
struct Result;
}

// One scan of the machine: processes in scanner order and their sockets.
struct ScanResult {
  QList<ProcessEntry> processes;
  QHash<qint32, QList<SocketInfo>> sockets;
  QSet<qint32> replacedExecutables;  // pids whose running image is no longer the file at their path
  qint64 threads = 0;                 // the threads of the listed processes
  QList<HiddenSocket> hiddenSockets;  // sockets no listed process was seen holding
  QHash<qint32, QString> controlGroups;  // of processes new to the scan, by pid; others are read when asked for

  // What a scan of the machine found.
  static ScanResult of(ProcessScanner::Result&& scan);
};

// A scan together with the load samples taken right after it.
struct RefreshSample {
  ScanResult scan;
  MemorySnapshot memory;
  CPUSnapshot cpu;
  DiskSnapshot disk;
};


// Everything the store asks of the machine, so tests drive it with canned scans, fake runners
// and an injected clock. `live()` gives the real services.
struct ProcessListServices {
  // Run on a background thread.
  std::function<ScanResult()> scan;
  std::function<SignatureInfo(const QString& path)> readSignature;
  // The signature of the image a process runs, judged in its own root; `image` receives the
  // identity of the image read (none: it could not be opened). Unset: read by path.
  std::function<SignatureInfo(const ProcessEntry& entry, std::optional<ImageIdentity>* image)> readProcessSignature;
  std::function<std::optional<FileIdentity>(const QString& path)> fileIdentity;
  // Gives each interpreter among the processes the script it runs (ProcessScripts::attach), a
  // process seen for the first time at the next refresh. Unset: none is read.
  std::function<void(QList<ProcessEntry>& processes)> attachScripts;
  std::function<ProcessDetail(const ProcessEntry& entry, const std::optional<QString>& parentName)> loadDetail;
  std::function<QList<LaunchItem>()> launchDefinitions;
  // The service managers' view of the given definitions.
  std::function<LaunchItemScanner::LiveState(const QList<LaunchItem>& definitions)> launchLiveState;
  // The same after the changes a watch told of, asking only what changed; unset: launchLiveState every time.
  std::function<LaunchItemScanner::LiveState(const QList<LaunchItem>& definitions,
                                             const LaunchItemScanner::LiveState& previous,
                                             const LaunchItemScanner::LaunchChanges& changes)>
      launchLiveUpdate;
  // Run on the GUI thread while the Launch view is shown: what tells of changes to the managers and the unit
  // folders. Unset (or a manager it does not watch): the live state is asked at every refresh.
  std::function<std::unique_ptr<LaunchManagerWatch>()> launchWatch;
  // What the manager says of a unit and its triggers (blocking); unset: the item's own fields.
  std::function<LaunchUnitFacts(const LaunchItem& item)> launchFacts;
  std::function<PrivilegedResult(LaunchItemAction action, const LaunchItem& item)> runUnprivileged;
  std::function<PrivilegedResult(const LaunchItem& item)> removeUnprivileged;
  // These two may show the administrator prompt; they too run off the GUI thread.
  std::function<PrivilegedResult(LaunchItemAction action, const LaunchItem& item)> runPrivileged;
  std::function<PrivilegedResult(const LaunchItem& item)> removePrivileged;
  std::function<ElevationResult()> relaunchAsRoot;

  // Run on the refresh's background task once the lists of a burst of processes are freed.
  std::function<void()> releaseFreedMemory;

  // Run right after the scan, on the same background thread.
  std::function<MemorySnapshot()> sampleMemory;
  std::function<CPUSnapshot(qint64 threads)> sampleCPU;
  std::function<DiskSnapshot()> sampleDisk;

  // Run with the scan on its background thread, and on the GUI thread for a process a refresh
  // did not bring. The service unit a process belongs to (from its control group), when a
  // manager started it; the date of a unit's definition file.
  std::function<std::optional<LaunchJobInfo>(const ProcessEntry& entry)> jobForProcess;
  // The same for many processes at once, by pid (each manager asked once for them all), with the
  // control group files the scan read, by pid (the others are read here); when unset,
  // jobForProcess is asked for each.
  std::function<QHash<qint32, LaunchJobInfo>(const QList<ProcessEntry>& entries,
                                             const QHash<qint32, QString>& controlGroups)>
      jobsForProcesses;
  // The application a process belongs to (its desktop unit, its application folder); none
  // groups it by name. Run on the GUI thread, once per process, while grouped.
  std::function<std::optional<AppRef>(const ProcessEntry& entry)> applicationOf;
  std::function<std::optional<QDateTime>(const QString& path)> modificationDate;

  // Run on the GUI thread; cheap.
  // 0 on success, else the error number. The start time, when given, must still match.
  std::function<int(qint32 pid, int signal, const QDateTime& startTime)> sendSignal;
  std::function<bool()> isApplicationActive;
  std::function<void()> terminateApplication;
  std::function<QDateTime()> now;     // wall clock, for what is shown and stored
  std::function<qint64()> steadyMs;   // monotonic, for cache ages

  std::shared_ptr<Notifier> notifier;
  std::function<FindingHistory()> loadHistory;
  std::function<void(const FindingHistory&)> saveHistory;

  UserDefaults* defaults = nullptr;
  quint32 uid = 0;
  qint32 pid = 0;

  // Delays the store waits before a rescan or a refresh (ms); tests shorten them.
  int actionDelayMs = 400;

  static ProcessListServices live();
  // Services that touch nothing: an empty machine, actions that refuse, notifications off, the
  // given settings store. Tests, shots and benchmarks start here and replace what they need.
  static ProcessListServices inert(UserDefaults* defaults);
};
