#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtConcurrent>
#include <functional>
#include <optional>

#include "models/AppIdentity.h"
#include "models/CPUSnapshot.h"
#include "models/DiskSnapshot.h"
#include "models/Finding.h"
#include "models/FindingHistory.h"
#include "models/GroupMode.h"
#include "models/LaunchItem.h"
#include "models/MemorySnapshot.h"
#include "models/MenuBarLabel.h"
#include "models/PortEntry.h"
#include "models/PortGroup.h"
#include "models/ProcessDetail.h"
#include "models/ProcessEntry.h"
#include "models/ProcessGroup.h"
#include "models/ProcessSamples.h"
#include "models/ProcessSearchDiagnosis.h"
#include "models/SearchQuery.h"
#include "models/Severity.h"
#include "services/TriageRules.h"
#include "viewmodels/ProcessListServices.h"
#include "viewmodels/RefreshPreparation.h"
#include "viewmodels/SortOrders.h"
#include "viewmodels/StoreTypes.h"

class QThreadPool;

// The one observable model of the monitor: every list, selection, filter and setting, the
// refresh loop, and the confirmed actions. Lives on the GUI thread.
//
// Each observed field has a getter, a setter and a …Changed signal. Writing an equal value
// stores it silently, except for detail, memory, cpu, disk, pendingLaunchAction and pendingKill,
// which notify on every write.
class ProcessListViewModel : public QObject {
  Q_OBJECT

 public:
  static constexpr int kHistoryLimit = 120;
  static constexpr double kDiskScaleFloor = 10485760.0;

  explicit ProcessListViewModel(ProcessListServices services, QObject* parent = nullptr);
  ~ProcessListViewModel() override;

  // --- Observed fields ---
  const QList<ProcessEntry>& processes() const { return m_processes; }
  const QHash<qint32, ProcessEntry>& byPid() const { return m_byPid; }
  // Counts the changes of byPid() in anything but CPU and memory figures: a view that shows
  // neither need not work anything out again on a byPidChanged() that leaves it alone.
  quint64 byPidShapeGeneration() const { return m_byPidShapeGeneration; }
  const QList<PortEntry>& ports() const { return m_ports; }
  int inaccessibleCount() const { return m_inaccessibleCount; }
  const QList<Finding>& findings() const { return m_findings; }
  int launchJobCount() const { return m_launchJobCount; }
  const QSet<QString>& mutedFindings() const { return m_mutedFindings; }
  const QSet<Severity>& severityFilter() const { return m_severityFilter; }
  QDateTime lastRefresh() const { return m_lastRefresh; }
  const std::optional<ProcessDetail>& detail() const { return m_detail; }
  bool isLoadingDetail() const { return m_isLoadingDetail; }
  const MemorySnapshot& memory() const { return m_memory; }
  const QList<double>& memoryHistory() const { return m_memoryHistory; }
  const CPUSnapshot& cpu() const { return m_cpu; }
  const QList<double>& cpuHistory() const { return m_cpuHistory; }
  const DiskSnapshot& disk() const { return m_disk; }
  const QList<double>& diskHistory() const { return m_diskHistory; }
  const QList<LaunchItem>& launchItems() const { return m_launchItems; }
  bool isRunningLaunchAction() const { return m_isRunningLaunchAction; }
  // Whether a service manager answered the last launch refresh (true until one was made).
  bool launchManagerAnswered() const { return m_launchManagerAnswered; }
  // Which manager does not answer and what that makes of the states shown; empty while they answer. Told by
  // launchManagerAnsweredChanged too.
  QString launchManagerNote() const { return m_launchManagerNote; }
  // Whether a launch-item refresh is under way.
  bool isRefreshingLaunch() const { return m_isRefreshingLaunch; }
  StatsTab statsTab() const { return m_statsTab; }
  AppMode mode() const { return m_mode; }
  GroupMode groupMode() const { return m_groupMode; }
  const QSet<QString>& expandedGroups() const { return m_expandedGroups; }
  const QString& searchText() const { return m_searchText; }
  int searchFocusRequest() const { return m_searchFocusRequest; }
  bool onlyMine() const { return m_onlyMine; }
  bool onlyListening() const { return m_onlyListening; }
  RefreshInterval interval() const { return m_interval; }
  const ProcessSortOrder& sortOrder() const { return m_sortOrder; }
  // The selected pid; selectedProcess() says which process held it when it was selected.
  std::optional<qint32> selection() const {
    return m_selection ? std::optional<qint32>(m_selection->pid) : std::nullopt;
  }
  const std::optional<ProcessIdentity>& selectedProcess() const { return m_selection; }
  // The listed process the selection names; absent once it has exited, also when another
  // process has taken its pid since.
  std::optional<ProcessEntry> selectedEntry() const;
  bool isSelected(const ProcessEntry& entry) const { return m_selection == entry.identity(); }
  // The loaded detail when it was read from `process`, else absent.
  std::optional<ProcessDetail> detailOf(const ProcessIdentity& process) const;
  PortFilter portFilter() const { return m_portFilter; }
  bool showMenuBarExtra() const { return m_showMenuBarExtra; }
  MenuBarLabelStyle menuBarLabelStyle() const { return m_menuBarLabelStyle; }
  bool notifyOnMedium() const { return m_notifyOnMedium; }
  bool notifyOnlyInBackground() const { return m_notifyOnlyInBackground; }
  bool notifyOnCritical() const { return m_notifyOnCritical; }
  const PortSortOrder& portSortOrder() const { return m_portSortOrder; }
  const std::optional<QString>& portSelection() const { return m_portSelection; }
  const std::optional<QString>& findingSelection() const { return m_findingSelection; }
  bool showAppleLaunchItems() const { return m_showAppleLaunchItems; }
  const LaunchSortOrder& launchSortOrder() const { return m_launchSortOrder; }
  const std::optional<QString>& launchSelection() const { return m_launchSelection; }
  const std::optional<LaunchActionRequest>& pendingLaunchAction() const { return m_pendingLaunchAction; }
  const std::optional<KillRequest>& pendingKill() const { return m_pendingKill; }
  const std::optional<QString>& errorMessage() const { return m_errorMessage; }
  // The parts of the failure text written by others (names, labels, paths, system errors), so
  // that a view can draw them isolated.
  const QStringList& errorOutside() const { return m_errorOutside; }
  // The message is what a tool warned of after an action that succeeded, not a failure.
  bool errorIsWarning() const { return m_errorIsWarning; }

  void setProcessesField(const QList<ProcessEntry>& value);
  void setFindings(const QList<Finding>& value);
  void setLaunchItems(const QList<LaunchItem>& value);
  void setDetail(const std::optional<ProcessDetail>& value);
  void setStatsTab(StatsTab value);
  void setMode(AppMode value);
  void setGroupMode(GroupMode value);
  void setExpandedGroups(const QSet<QString>& value);
  void setSearchText(const QString& value);
  void setSearchFocusRequest(int value);
  void requestSearchFocus() { setSearchFocusRequest(m_searchFocusRequest + 1); }
  void setOnlyMine(bool value);
  void setOnlyListening(bool value);
  void setInterval(RefreshInterval value);
  void setSortOrder(const ProcessSortOrder& value);
  // Selects whichever process holds the pid now (or an unlisted pid, shown as exited).
  void setSelection(std::optional<qint32> value);
  void setSelectedProcess(const std::optional<ProcessIdentity>& value);
  // A jump from another view: the Processes view with the process selected, clearing first the
  // search and the process filters when they hide it (else the table would drop the selection).
  void revealProcess(qint32 pid);
  void revealProcess(const ProcessIdentity& process);
  // Deselects the port alone; the process selection it made stays.
  void dropPortSelection();
  void setPortFilter(PortFilter value);
  void setShowMenuBarExtra(bool value);
  void setMenuBarLabelStyle(MenuBarLabelStyle value);
  void setNotifyOnMedium(bool value);
  void setNotifyOnlyInBackground(bool value);
  void setNotifyOnCritical(bool value);
  void setPortSortOrder(const PortSortOrder& value);
  void setPortSelection(const std::optional<QString>& value);
  void setFindingSelection(const std::optional<QString>& value);
  void setShowAppleLaunchItems(bool value);
  void setLaunchSortOrder(const LaunchSortOrder& value);
  void setLaunchSelection(const std::optional<QString>& value);
  void setPendingLaunchAction(const std::optional<LaunchActionRequest>& value);
  void setPendingKill(const std::optional<KillRequest>& value);
  void setErrorMessage(const std::optional<QString>& value, const QStringList& outside = {});
  void setWarningMessage(const QString& value, const QStringList& outside = {});

  quint32 myUID() const { return m_myUID; }
  // The store's monotonic clock, in milliseconds: a view's own timing follows a test's clock too.
  qint64 steadyMs() const { return m_services.steadyMs(); }
  qint32 myPID() const { return m_myPID; }

  // --- Refresh loop and pipeline ---
  void start();
  // Runs one refresh; `done` runs when it has finished, or at once when another refresh runs.
  void refresh(std::function<void()> done = {});
  bool isLive() const { return m_interval != RefreshInterval::paused; }
  void togglePause();
  RefreshInterval resumeInterval() const { return m_resumeInterval; }
  ProcessSamples samples(qint32 pid) const;
  bool isRefreshing() const { return m_isRefreshing; }
  // The files whose package checks are under way (an image by its process's path or name); empty
  // once every check started has ended and its verdicts are in the lists and the findings.
  QStringList pendingChecks() const;
  // The GUI-thread half of a refresh: stores a finished scan and load sample (steps after the
  // background scan), working out here what a refresh works out beside its scan. Public for the
  // benchmark.
  void applySample(RefreshSample sample);

  // --- Visible lists and search ---
  SearchContext searchContext(const SearchQuery& query) const;
  QList<ProcessEntry> visibleProcesses() const;
  bool showsProcess(qint32 pid) const;
  QList<PortEntry> visiblePorts() const;
  QList<Finding> unmutedFindings() const;
  QList<Finding> visibleFindings() const;
  QList<LaunchItem> visibleLaunchItems() const;
  ProcessSearchDiagnosis processSearchDiagnosis() const;
  void setFilter(ProcessFilter filter, bool on);
  void openPorts(const ProcessSearchDiagnosis::PortStatus& status);
  void toggleSeverity(Severity severity);

  // --- Groups and expansion ---
  QString groupKey(const ProcessEntry& process) const;
  // The process's application, asked of the services once per process.
  std::optional<AppRef> application(const ProcessEntry& process) const;
  // The shown title of a group's key: an application's desktop name, else from the key.
  QString groupTitle(const QString& key) const;
  // An application's icon name from its desktop entry; empty when none.
  QString groupIcon(const QString& key) const;
  QString portGroupKey(const PortEntry& port) const;
  QList<ProcessGroup> groups(const QList<ProcessEntry>& rows) const;
  QList<PortGroup> portGroups(const QList<PortEntry>& rows) const;
  bool isGroupExpanded(const QString& key) const;
  void setGroup(const QString& key, bool expanded);
  void setAllGroups(const QStringList& keys, bool expanded);
  int portCount(PortFilter filter) const;

  // --- Actions ---
  void requestKill(qint32 pid, bool force);
  // Asks about the process shown; ignored once that process is no longer listed.
  void requestKill(const ProcessIdentity& process, bool force);
  void confirmKill(const KillRequest& request);
  void confirmElevation();
  void requestLaunchAction(LaunchItemAction action, const LaunchItem& item);
  void performLaunchAction(LaunchItemAction action, const LaunchItem& item);
  void mute(const QString& findingId);
  void unmute(const QString& findingId);
  void unmuteAll();

  // --- Selection, details and launch items ---
  std::optional<Finding> selectedFinding() const;
  // The listed process of a finding's first pid; absent for a finding without pids.
  std::optional<ProcessEntry> findingOwner(const Finding& finding) const;
  // The listed process that is `process`; absent once it has gone or its pid was taken.
  std::optional<ProcessEntry> listed(const ProcessIdentity& process) const;
  std::optional<LaunchItem> selectedLaunchItem() const;
  std::optional<PortEntry> selectedPort() const;
  QList<ProcessEntry> parentChain(qint32 pid) const;
  QList<PortEntry> peers(const PortEntry& row) const;
  void loadDetail(bool clearing);
  void refreshLaunchItems(bool force, std::function<void()> done = {});

  // --- Menu-bar summaries ---
  MenuBarLabelState menuBarLabel() const;
  QString sampleSpanLabel() const;
  QList<Finding> findingPreview() const;

 Q_SIGNALS:
  void processesChanged();
  void byPidChanged();
  void portsChanged();
  void inaccessibleCountChanged();
  void findingsChanged();
  void launchJobCountChanged();
  void mutedFindingsChanged();
  void severityFilterChanged();
  void lastRefreshChanged();
  void detailChanged();
  void isLoadingDetailChanged();
  void memoryChanged();
  void memoryHistoryChanged();
  void cpuChanged();
  void cpuHistoryChanged();
  void diskChanged();
  void diskHistoryChanged();
  void launchItemsChanged();
  void isRunningLaunchActionChanged();
  void launchManagerAnsweredChanged();
  void statsTabChanged();
  void modeChanged();
  void groupModeChanged();
  void expandedGroupsChanged();
  void searchTextChanged();
  void searchFocusRequestChanged();
  void onlyMineChanged();
  void onlyListeningChanged();
  void intervalChanged();
  void sortOrderChanged();
  void selectionChanged();
  void portFilterChanged();
  void showMenuBarExtraChanged();
  void menuBarLabelStyleChanged();
  void notifyOnMediumChanged();
  void notifyOnlyInBackgroundChanged();
  void notifyOnCriticalChanged();
  void portSortOrderChanged();
  void portSelectionChanged();
  void findingSelectionChanged();
  void showAppleLaunchItemsChanged();
  void launchSortOrderChanged();
  void launchSelectionChanged();
  void pendingLaunchActionChanged();
  void pendingKillChanged();
  void errorMessageChanged();
  // A launch-item action's outcome, before the rescan that follows it.
  void launchActionFinished(LaunchItemAction action, const LaunchItem& item, const PrivilegedResult& result);
  // One refresh has stored its scan and findings (after lastRefreshChanged).
  void refreshed();
  // The last package check under way has ended (pendingChecks() is empty).
  void checksFinished();

 private:
  template <typename T, typename Signal>
  bool assign(T& field, const T& value, Signal signal) {
    if (field == value) return false;
    field = value;
    Q_EMIT(this->*signal)();
    return true;
  }

  void startLoop();
  void loopIteration(quint64 generation);
  // What a refresh's background task starts from; takes what the store let go of with it.
  RefreshBasis takeBasis();
  void apply(RefreshSample sample, RefreshPrepared prepared);
  void setProcesses(const QList<ProcessEntry>& list);
  void setPorts(std::shared_ptr<const PortTable> table);
  void storeJobs(const RefreshPrepared& prepared);
  void sampleStats(const MemorySnapshot& memory, const CPUSnapshot& cpu, const DiskSnapshot& disk);
  void sampleProcessHistory();
  // `identities`: of the listed executables, read with the scan; absent ones are read here.
  void resolveSignatures(const QHash<QString, std::optional<FileIdentity>>& identities = {});
  // Reads the signatures of these files and of these processes' images on the utility pool,
  // caches them, then calls `done`.
  void readSignatures(const QStringList& paths, const QList<ProcessEntry>& processes, std::function<void()> done);
  void applySignatures(const QList<QPair<QString, SignatureInfo>>& read);
  std::optional<SignatureInfo> cachedSignature(const QString& path) const;
  // The cached signature of the process's file, or the replaced-image verdict for its pid.
  std::optional<SignatureInfo> processSignature(const ProcessEntry& entry) const;
  void rebuildFindings();
  void requestNotificationAuthorization();
  void writeMuted();
  void scheduleAfter(int ms, std::function<void()> work);
  void runLaunchRefresh(bool force, std::function<void()> done);
  // The watch while the Launch view is shown, none otherwise.
  void watchLaunch();
  void resolveLaunchSignatures();
  // Whether any item's signature changed; only those are written.
  bool applyCachedSignatures(QList<LaunchItem>& items) const;
  void applyCachedSignatures(LaunchItem& item) const;
  // The manager's latest answer merged into the items, touching only those whose answer or definition changed.
  void mergeLaunchItems(const QList<LaunchItem>& definitions, const LaunchItemScanner::LiveState& state,
                        const QList<LaunchItem>& lastDefinitions,
                        const std::optional<LaunchItemScanner::LiveState>& lastState);
  template <typename Row>
  QList<Row> searched(const QList<Row>& rows) const;

  ProcessListServices m_services;
  // The same services for the refresh's background task, which may outlive the store.
  std::shared_ptr<const ProcessListServices> m_sharedServices;
  UserDefaults& m_defaults;

  // Observed.
  QList<ProcessEntry> m_processes;
  QHash<qint32, ProcessEntry> m_byPid;
  QList<PortEntry> m_ports;
  // Applications of the processes seen, and the titles of their keys.
  mutable QHash<ProcessIdentity, std::optional<AppRef>> m_applications;
  mutable QHash<QString, AppRef> m_applicationRefs;
  int m_inaccessibleCount = 0;
  QList<Finding> m_findings;
  int m_launchJobCount = 0;
  QSet<QString> m_mutedFindings;
  QSet<Severity> m_severityFilter{Severity::critical, Severity::medium};
  QDateTime m_lastRefresh;
  std::optional<ProcessDetail> m_detail;
  bool m_isLoadingDetail = false;
  MemorySnapshot m_memory;
  QList<double> m_memoryHistory;
  CPUSnapshot m_cpu;
  QList<double> m_cpuHistory;
  DiskSnapshot m_disk;
  QList<double> m_diskHistory;
  QList<LaunchItem> m_launchItems;
  bool m_isRunningLaunchAction = false;
  bool m_launchManagerAnswered = true;
  QString m_launchManagerNote;
  StatsTab m_statsTab = StatsTab::memory;
  AppMode m_mode = AppMode::processes;
  GroupMode m_groupMode = GroupMode::none;
  QSet<QString> m_expandedGroups;
  QString m_searchText;
  int m_searchFocusRequest = 0;
  bool m_onlyMine = false;
  bool m_onlyListening = false;
  RefreshInterval m_interval = RefreshInterval::two;
  ProcessSortOrder m_sortOrder{{ProcessSortKey::cpu, SortOrder::reverse}};
  std::optional<ProcessIdentity> m_selection;
  PortFilter m_portFilter = PortFilter::listening;
  bool m_showMenuBarExtra = true;
  MenuBarLabelStyle m_menuBarLabelStyle = MenuBarLabelStyle::cpu;
  bool m_notifyOnMedium = false;
  bool m_notifyOnlyInBackground = true;
  bool m_notifyOnCritical = false;
  PortSortOrder m_portSortOrder{{PortSortKey::localPort, SortOrder::forward}};
  std::optional<QString> m_portSelection;
  std::optional<QString> m_findingSelection;
  bool m_showAppleLaunchItems = false;
  LaunchSortOrder m_launchSortOrder{{LaunchSortKey::label, SortOrder::forward}};
  std::optional<QString> m_launchSelection;
  std::optional<LaunchActionRequest> m_pendingLaunchAction;
  std::optional<KillRequest> m_pendingKill;
  std::optional<QString> m_errorMessage;
  QStringList m_errorOutside;
  bool m_errorIsWarning = false;

  // Private state.
  RefreshInterval m_resumeInterval = RefreshInterval::two;
  quint64 m_loopGeneration = 0;
  bool m_loopRunning = false;
  bool m_hasStarted = false;
  quint64 m_detailGeneration = 0;
  bool m_signatureTaskRunning = false;
  QMap<quint64, QStringList> m_pendingChecks;  // by read, in the order they started
  quint64 m_checkReads = 0;
  bool m_isRefreshing = false;
  SignatureCache m_signatureCache;
  quint64 m_signatureGeneration = 0;  // counts the changes of m_signatureCache
  QSet<qint32> m_replacedExecutables;  // of the last scan
  QList<double> m_diskThroughput;
  JobCache m_jobCache;
  DefinitionDates m_plistDates;
  std::optional<qint64> m_jobCacheAt;  // steady milliseconds
  quint64 m_jobCacheGeneration = 0;    // counts the changes of m_jobCache
  std::shared_ptr<const PortTable> m_portTable;  // the last scan's
  // What the last evaluation of the rules read and found; an equal reading finds the same.
  struct FindingInputs {
    QList<ProcessEntry> processes;
    QList<PortEntry> ports;
    QHash<qint32, LaunchJobInfo> jobs;
    quint64 jobGeneration = 0;  // of the job cache the jobs were read from
    QHash<qint32, std::optional<qint64>> jobAges;
    QHash<QString, std::optional<QDateTime>> executableDates;
    QStringList prefixes;
    QList<Finding> found;
  };
  std::optional<FindingInputs> m_findingInputs;
  TriageRules::Memo m_findingMemo;
  // What the store let go of since the last refresh started (old lists), so their memory is
  // given back on the next refresh's background task rather than on the GUI thread.
  struct Retired {
    QList<ProcessEntry> processes;
    QList<PortEntry> ports;
    std::shared_ptr<const PortTable> table;
  };
  std::shared_ptr<Retired> m_retired = std::make_shared<Retired>();
  // The most processes listed since memory was last handed back, the refreshes since the list
  // fell under half of that, and whether the next refresh hands it back.
  static constexpr qsizetype kReleaseAfterPeak = 1000;
  static constexpr int kQuietRefreshes = 10;
  static constexpr qint64 kReleaseGapMs = 60'000;
  qsizetype m_processPeak = 0;
  int m_quietRefreshes = 0;
  std::optional<qint64> m_releasedAtMs;  // steady milliseconds of the last hand-back
  bool m_releaseMemory = false;
  FindingHistory m_history;
  ProcessSampleHistory m_processSamples;
  quint64 m_processGeneration = 0;
  quint64 m_byPidShapeGeneration = 0;
  struct DiagnosisKey {
    quint64 generation = 0;
    QString text;
    ProcessFilters filters;
    bool operator==(const DiagnosisKey&) const = default;
  };
  mutable std::optional<std::pair<DiagnosisKey, ProcessSearchDiagnosis>> m_diagnosisCache;
  QList<LaunchItem> m_launchDefinitions;
  std::optional<qint64> m_launchDefinitionsAt;  // steady milliseconds
  bool m_isRefreshingLaunch = false;
  bool m_launchRefreshPending = false;  // a forced rescan that arrived while one ran
  QList<std::function<void()>> m_launchPendingDone;  // its callers, told when it has run
  bool m_launchChangesPending = false;  // a change told while a refresh ran
  std::unique_ptr<LaunchManagerWatch> m_launchWatch;
  std::optional<LaunchItemScanner::LiveState> m_launchLive;  // the last answer, kept for the next change
  quint64 m_launchSignatureGeneration = 0;  // that of the signatures the launch items carry
  bool m_launchItemsMerged = false;          // the items are the merge of m_launchDefinitions and m_launchLive
  std::function<void()> m_pendingLaunchDone;
  bool m_baselineDone = false;  // the first complete rebuild is never notified
  bool m_firstScanDone = false;
  quint32 m_myUID = 0;
  qint32 m_myPID = 0;
};
