/*
 * Restores the monitor's saved settings at construction, then takes changes to its fields, tells
 * observers and keeps the lasting ones in the user defaults. The usual path is a setter calling
 * assign, which stores and signals only a value that differs; settings are then written under
 * their key. Some changes lead to others: the interval starts the loop, a port selects its
 * process, a process selection loads its detail, and entering the Launch view refreshes its items.
 * The signal goes out inside assign, so a directly connected handler runs before the write and the
 * follow-on work. Processes are selected by pid and start time, since a pid alone can pass to
 * another process.
 */
#include "viewmodels/ProcessListViewModel.h"

#include "platform/UserDefaults.h"
#include "services/Prefs.h"

namespace {

// Names under which the settings are stored: after a rename the constructor no longer finds what
// was saved and falls back to the default.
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

}  // namespace

// The initializers depend on the order the members are declared in: `services` is moved from
// first, so the shared copy and the defaults are taken from m_services. The shared copy is a
// snapshot, which later edits of m_services would not reach. The settings store is held by
// reference and must outlive this object. `now` is called unchecked and must be set, while
// loadHistory may be unset.
ProcessListViewModel::ProcessListViewModel(ProcessListServices services, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_sharedServices(std::make_shared<const ProcessListServices>(m_services)),
      m_defaults(m_services.defaults ? *m_services.defaults : UserDefaults::standard()) {
  // 1. Initial values.
  m_lastRefresh = m_services.now();
  m_signatureCache.readsImages = bool(m_services.readProcessSignature);
  // 2. The finding history.
  if (m_services.loadHistory) m_history = m_services.loadHistory();
  // 3. Who we are.
  m_myUID = m_services.uid;
  m_myPID = m_services.pid;

  // 5. Muted findings: only well-formed ids survive.
  {
    // One entry that is not a text discards the whole list; a malformed text is dropped alone.
    // What follows the first '#' decides: "rule#path:/usr/bin/tool" is kept, "rule#42" and "rule"
    // are not.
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
    // Without a usable list the filter keeps its member default, critical and medium. An empty
    // list is usable and gives an empty filter, so no severity is then chosen.
    const QVariant stored = m_defaults.object(kSeverityKey);
    if (stored.typeId() == QMetaType::QVariantList) {
      const QVariantList list = stored.toList();
      bool allIntegers = true;
      for (const QVariant& v : list) allIntegers = allIntegers && v.typeId() == QMetaType::LongLong;
      if (allIntegers) {
        QSet<Severity> filter;
        for (const QVariant& v : list) {
          const qlonglong n = v.toLongLong();
          // Checked while still 64 bits wide: narrowed first, 4294967296 would become 0 and pass
          // for a valid severity. Numbers out of range are skipped singly, so [0, 7] keeps just 0.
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
    // A missing, mistyped or unknown value becomes the memory tab, and the setter then writes that
    // over what was stored.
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
  // A stored true differs from the member's false, so the setter also asks for notification
  // authorization during construction; a stored false changes nothing and writes nothing.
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
  // Must come after setInterval, which for a changed, running interval has just written the resume
  // key read here.
  if (m_resumeInterval == RefreshInterval::paused) m_resumeInterval = RefreshInterval::two;
}

ProcessListViewModel::~ProcessListViewModel() = default;

// ---------------------------------------------------------------------------------------------
// Setters

void ProcessListViewModel::setProcessesField(const QList<ProcessEntry>& value) {
  // Replaces the list alone: m_byPid is not rebuilt here, so lookups by pid still answer from the
  // earlier map.
  assign(m_processes, value, &ProcessListViewModel::processesChanged);
}

void ProcessListViewModel::setFindings(const QList<Finding>& value) {
  assign(m_findings, value, &ProcessListViewModel::findingsChanged);
}

void ProcessListViewModel::setLaunchItems(const QList<LaunchItem>& value) {
  m_launchItemsMerged = false;  // not the merge of the last answer: the next one merges every item
  assign(m_launchItems, value, &ProcessListViewModel::launchItemsChanged);
}

void ProcessListViewModel::setDetail(const std::optional<ProcessDetail>& value) {
  m_detail = value;
  Q_EMIT detailChanged();
}

void ProcessListViewModel::setStatsTab(StatsTab value) {
  assign(m_statsTab, value, &ProcessListViewModel::statsTabChanged);
  // Written even when the value is unchanged; that is how the constructor replaces an unreadable
  // stored value that fell back to the default.
  Prefs::set(toRaw(value), kStatsTabKey, m_defaults);
}

void ProcessListViewModel::setMode(AppMode value) {
  // Read before assign overwrites the field; the test below needs it to tell entering the Launch
  // view from being in it already.
  const AppMode previous = m_mode;
  assign(m_mode, value, &ProcessListViewModel::modeChanged);
  Prefs::set(toRaw(value), kModeKey, m_defaults);
  // Queued on the event loop, so the caller and the handlers of modeChanged finish first; with
  // `this` as context the call is dropped if the store is destroyed before then. Nothing is asked
  // before the store has started.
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
  // An equal value raises no signal, which is why requestSearchFocus counts up by one: each
  // request differs from the last.
  assign(m_searchFocusRequest, value, &ProcessListViewModel::searchFocusRequestChanged);
}

void ProcessListViewModel::setOnlyMine(bool value) { assign(m_onlyMine, value, &ProcessListViewModel::onlyMineChanged); }

void ProcessListViewModel::setOnlyListening(bool value) {
  assign(m_onlyListening, value, &ProcessListViewModel::onlyListeningChanged);
}

void ProcessListViewModel::setInterval(RefreshInterval value) {
  // An unchanged interval returns before startLoop. Two is also the member's initial value, so
  // restoring a stored two starts no loop.
  if (!assign(m_interval, value, &ProcessListViewModel::intervalChanged)) return;
  // Pausing leaves the resume interval as it was: going from five to paused keeps five to return
  // to.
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
  // An unlisted pid gets an empty start time. selection() still returns the pid, but listed()
  // finds no match in a later process that has a start time.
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
  // Guards against a reused pid: if pid 500 started at 10:00 was selected and a new 500 started at
  // 10:05, the start times differ and the old one counts as gone.
  if (it == m_byPid.cend() || it->startTime != process.startTime) return std::nullopt;
  return *it;
}

std::optional<ProcessEntry> ProcessListViewModel::findingOwner(const Finding& finding) const {
  // Of several pids just the first is looked up; the others are not tried when it is no longer
  // listed.
  if (finding.pids.isEmpty()) return std::nullopt;
  const auto it = m_byPid.constFind(finding.pids.first());
  if (it == m_byPid.cend()) return std::nullopt;
  return *it;
}

std::optional<ProcessDetail> ProcessListViewModel::detailOf(const ProcessIdentity& process) const {
  // Detail and selection are separate fields, so this check keeps one process's detail from being
  // shown for another.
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
  // Authorization is asked for only when the flag goes from off to on, not when a view sets the
  // same value again.
  if (!assign(m_notifyOnCritical, value, &ProcessListViewModel::notifyOnCriticalChanged)) return;
  Prefs::set(value, kNotifyCriticalKey, m_defaults);
  if (value) requestNotificationAuthorization();
}

void ProcessListViewModel::setPortSortOrder(const PortSortOrder& value) {
  assign(m_portSortOrder, value, &ProcessListViewModel::portSortOrderChanged);
}

void ProcessListViewModel::dropPortSelection() {
  // Bypasses setPortSelection, which would clear the process too. The empty optional is spelled
  // out because assign deduces one type from both arguments and std::nullopt would not match.
  assign(m_portSelection, std::optional<QString>(), &ProcessListViewModel::portSelectionChanged);
}

void ProcessListViewModel::setPortSelection(const std::optional<QString>& value) {
  if (!assign(m_portSelection, value, &ProcessListViewModel::portSelectionChanged)) return;
  std::optional<qint32> pid;
  if (value) {
    // as_const keeps the loop from detaching, and so copying, a list whose data is shared.
    for (const PortEntry& row : std::as_const(m_ports)) {
      if (row.id() == *value) {
        // A socket no listed process holds selects no process.
        if (row.hasProcess()) pid = row.pid;
        break;
      }
    }
  }
  // Runs with no pid as well: clearing the port, an id no longer listed, or a socket without a
  // process all clear the process selection.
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

void ProcessListViewModel::setErrorMessage(const std::optional<QString>& value, const QStringList& outside) {
  // Set before assign emits, so a handler of errorMessageChanged reads the parts and the warning
  // flag that belong to the new text.
  m_errorOutside = value ? outside : QStringList();
  m_errorIsWarning = false;
  assign(m_errorMessage, value, &ProcessListViewModel::errorMessageChanged);
}

void ProcessListViewModel::setWarningMessage(const QString& value, const QStringList& outside) {
  // Compares the flag and the parts as well as the text, so a failure followed by a warning of the
  // same wording still notifies; assign would compare the text alone.
  if (m_errorMessage == value && m_errorIsWarning && m_errorOutside == outside) return;
  m_errorIsWarning = true;
  m_errorOutside = outside;
  m_errorMessage = value;
  Q_EMIT errorMessageChanged();
}

void ProcessListViewModel::toggleSeverity(Severity severity) {
  // Edited as a copy: assign compares old with new, and a change made in the field itself would
  // look equal and raise no signal. The muting methods below do the same.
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

void ProcessListViewModel::writeMuted() {
  QVariantList list;
  // Entries go in as texts, the one type the constructor accepts here. Their order is that of the
  // set and carries no meaning.
  for (const QString& id : std::as_const(m_mutedFindings)) list.append(id);
  Prefs::set(list, kMutedKey, m_defaults);
}

void ProcessListViewModel::mute(const QString& findingId) {
  QSet<QString> muted = m_mutedFindings;
  // The form of the id is not checked here. One without "path:" or "name:" after its first '#'
  // stays muted for this run, but the constructor drops it at the next start.
  muted.insert(findingId);
  assign(m_mutedFindings, muted, &ProcessListViewModel::mutedFindingsChanged);
  // Only the selection of this very finding is cleared, and unmuting does not bring it back.
  if (m_findingSelection == findingId) setFindingSelection(std::nullopt);
  writeMuted();
}

void ProcessListViewModel::unmute(const QString& findingId) {
  QSet<QString> muted = m_mutedFindings;
  // Removing an id that is not muted leaves the set equal: no signal, though the list is still
  // written.
  muted.remove(findingId);
  assign(m_mutedFindings, muted, &ProcessListViewModel::mutedFindingsChanged);
  writeMuted();
}

void ProcessListViewModel::unmuteAll() {
  assign(m_mutedFindings, QSet<QString>(), &ProcessListViewModel::mutedFindingsChanged);
  writeMuted();
}

