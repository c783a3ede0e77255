// The derived lists the views show: searched, filtered, sorted and grouped rows, and the
// selected rows.
#include "viewmodels/ProcessListViewModel.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

#include "models/GroupKey.h"
#include "models/Loopback.h"
#include "platform/HomeFolder.h"

namespace {

// Orders two strings by the user's locale, ignoring case, and gives a negative, zero or positive
// result like compareRows. The collator is built on the first call in each thread and kept,
// because making one is far dearer than a comparison and a sort makes many. A default locale set
// after that first call has no effect on it.
int compareLocalizedCaseInsensitive(const QString& a, const QString& b) {
  static thread_local QCollator collator = [] {
    QCollator c{QLocale()};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return collator.compare(a, b);
}

}  // namespace

// Gathers what the query's terms may look up besides the row itself. The exposed pids are filled
// in only when the query asks for them, so a context has to be used with the query it was built
// for.
SearchContext ProcessListViewModel::searchContext(const SearchQuery& query) const {
  SearchContext context;
  context.byPid = m_byPid;
  // Read once: the home folder does not change while the application runs.
  static const QString home = realHomeDirectory();
  context.home = home;
  if (query.needsExposure()) {
    // One listening socket on a non-loopback address is enough to expose a process; further ones
    // add nothing to the set.
    for (const PortEntry& row : m_ports)
      if (row.isListening && !isLoopback(row.localAddress)) context.exposedPids.insert(row.pid);
  }
  return context;
}

// Keeps the rows that pass the current search text, in their given order. With no terms the rows
// come back as they are, before a context is built.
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
  // Filtered and sorted in place, then each shown process copied once: a process line is large,
  // and a refresh works the list out again.
  const SearchQuery query = SearchQuery::parse(m_searchText);
  // Left empty when there is nothing to search for, which also switches off the search test in the
  // loop below.
  const std::optional<SearchContext> context =
      query.terms.isEmpty() ? std::nullopt : std::optional<SearchContext>(searchContext(query));
  // These point into m_processes, so that list must not change before the rows are copied out at
  // the end.
  QList<const ProcessEntry*> shown;
  shown.reserve(m_processes.size());
  for (const ProcessEntry& e : m_processes) {
    if (m_onlyMine && e.uid != m_myUID) continue;
    if (m_onlyListening && e.listeningPorts.isEmpty()) continue;
    if (context && !query.passes(e, *context)) continue;
    shown.append(&e);
  }
  sortRows(shown, m_sortOrder);
  QList<ProcessEntry> rows;
  rows.reserve(shown.size());
  for (const ProcessEntry* e : std::as_const(shown)) rows.append(*e);
  return rows;
}

// Puts one process through the same tests as visibleProcesses, so a condition added to either must
// be added to both. A pid that is not listed is not shown.
bool ProcessListViewModel::showsProcess(qint32 pid) const {
  const auto it = m_byPid.constFind(pid);
  if (it == m_byPid.cend()) return false;
  if (m_onlyMine && it->uid != m_myUID) return false;
  if (m_onlyListening && it->listeningPorts.isEmpty()) return false;
  return !searched(QList<ProcessEntry>{*it}).isEmpty();
}

// A pid that is not listed still goes through, with an identity whose second part is left at its
// default.
void ProcessListViewModel::revealProcess(qint32 pid) {
  const auto it = m_byPid.constFind(pid);
  revealProcess(it == m_byPid.cend() ? ProcessIdentity{pid, {}} : it->identity());
}

// Makes the process visible before selecting it: first the mode, then the search text and filters
// if they hide it, and the selection last. Filters that already let it through are left alone.
void ProcessListViewModel::revealProcess(const ProcessIdentity& process) {
  setMode(AppMode::processes);
  if (!showsProcess(process.pid)) {
    // All three together, whichever of them hid the process.
    setSearchText(QString());
    setOnlyMine(false);
    setOnlyListening(false);
  }
  setSelectedProcess(process);
}

namespace {
// Established means any row that is not listening, whatever its state. Localhost takes listeners
// and connections alike, so the filters overlap and their counts need not add up to the total.
bool passesPortFilter(const PortEntry& row, PortFilter filter) {
  switch (filter) {
    case PortFilter::all: return true;
    case PortFilter::listening: return row.isListening;
    case PortFilter::established: return !row.isListening;
    case PortFilter::localhost: return isLoopback(row.localAddress);
  }
  // Reached only by a value outside the enumerators; such a filter hides nothing.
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

// Goes through mute, severity and search in turn and leaves the rows in the order of m_findings;
// unlike the other lists, this one is not sorted here.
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

// Works the diagnosis out once and returns the stored result while the key stays equal.
// setProcesses raises the generation even for an equal list, so a result lasts no longer than
// until the next refresh.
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

// ---------------------------------------------------------------------------------------------
// Groups

std::optional<AppRef> ProcessListViewModel::application(const ProcessEntry& process) const {
  if (!m_services.applicationOf) return std::nullopt;
  const ProcessIdentity identity = process.identity();
  // Keyed by pid and start time, so a pid taken again by another process is looked up afresh. A
  // process found to have no application is stored too, as an empty value, and is not asked about
  // again.
  auto it = m_applications.constFind(identity);
  if (it == m_applications.cend()) {
    // Processes come and go: what the listed ones no longer use is let go of now and then.
    if (m_applications.size() > 2 * m_byPid.size() + 256) {
      for (auto old = m_applications.begin(); old != m_applications.end();) {
        const auto listed = m_byPid.constFind(old.key().pid);
        old = listed != m_byPid.cend() && listed->startTime == old.key().startTime ? std::next(old)
                                                                                   : m_applications.erase(old);
      }
    }
    std::optional<AppRef> app = m_services.applicationOf(process);
    // groupTitle and groupIcon have only the key to go by, so the application is also kept under
    // it.
    if (app) m_applicationRefs.insert(app->key, *app);
    it = m_applications.insert(identity, std::move(app));
  }
  return *it;
}

// Finds a title only for applications that application() has already met, so the group keys must
// be worked out before the titles are asked for. Otherwise the title is made from the key.
QString ProcessListViewModel::groupTitle(const QString& key) const {
  const auto it = m_applicationRefs.constFind(key);
  return it != m_applicationRefs.cend() && !it->title.isEmpty() ? it->title : ProcessGroup::titleForKey(key);
}

QString ProcessListViewModel::groupIcon(const QString& key) const {
  const auto it = m_applicationRefs.constFind(key);
  return it != m_applicationRefs.cend() ? it->icon : QString();
}

QString ProcessListViewModel::groupKey(const ProcessEntry& process) const {
  const GroupKey::AppKeyOf appKeyOf = [this](const ProcessEntry& p) -> std::optional<QString> {
    const std::optional<AppRef> app = application(p);
    return app ? std::optional(app->key) : std::nullopt;
  };
  if (m_groupMode == GroupMode::ancestor) return GroupKey::ancestor(process, m_byPid, appKeyOf);
  return GroupKey::app(process, appKeyOf);
}

// A port takes the group of its process, so both lists group alike. When the owner is not listed,
// the name stands in: "name:sshd" for a row of sshd.
QString ProcessListViewModel::portGroupKey(const PortEntry& port) const {
  const auto it = m_byPid.constFind(port.pid);
  if (it != m_byPid.cend()) return groupKey(*it);
  return QStringLiteral("name:") + port.processName;
}

namespace {
// Splits rows by key and also returns the keys in order of first appearance, since a QHash has no
// order of its own. Rows keyed b, a, b give the order b, a, with two rows under b. A key exists
// only once a row has it, so no group is empty.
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

}  // namespace

QList<ProcessGroup> ProcessListViewModel::groups(const QList<ProcessEntry>& rows) const {
  const auto [order, members] = bucket(rows, [this](const ProcessEntry& e) { return groupKey(e); });
  QList<ProcessGroup> result;
  result.reserve(order.size());
  for (const QString& key : order) {
    ProcessGroup group(key, members.value(key));
    group.title = groupTitle(key);
    // Sorting by name compares the aggregates, so they must carry the title the user sees.
    group.aggregate.name = group.title;
    result.append(std::move(group));
  }
  // Groups sort by their aggregate row under every column (PID: the representative's).
  if (!m_sortOrder.isEmpty()) {
    // Only the first sort column orders the groups. The sort is stable, so equal groups stay in
    // the order their first rows had.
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
    group.title = groupTitle(key);
    // Taking the first member is sound because bucket makes no empty group. If its process is not
    // listed, the representative keeps its default.
    const auto rep = m_byPid.constFind(group.members.first().pid);
    if (rep != m_byPid.cend()) group.representative = *rep;
    result.append(group);
  }
  std::stable_sort(result.begin(), result.end(), [](const PortGroup& a, const PortGroup& b) {
    return compareLocalizedCaseInsensitive(a.title, b.title) < 0;
  });
  return result;
}

// During a search all groups count as open, so matches are not hidden in a folded one. The stored
// set is untouched, and the earlier folding returns when the text is cleared.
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

// Signals once after the whole batch, so views update once rather than per key.
void ProcessListViewModel::setAllGroups(const QStringList& keys, bool expanded) {
  for (const QString& key : keys) {
    if (expanded)
      m_expandedGroups.insert(key);
    else
      m_expandedGroups.remove(key);
  }
  Q_EMIT expandedGroupsChanged();
}

// Counts over all ports, leaving the search text out.
int ProcessListViewModel::portCount(PortFilter filter) const {
  int n = 0;
  for (const PortEntry& row : m_ports)
    if (passesPortFilter(row, filter)) ++n;
  return n;
}

// Looks in the full list, so a selected finding stays available while it is muted or filtered out.
// Once it is gone from the list, the result is empty though the selection is still set.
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

// Climbs from the process through its parents and returns the chain root first: for 900 under 400
// under 1, the result is 1, 400, 900. A parent that is not listed ends the chain early, and an
// unknown pid gives an empty one.
QList<ProcessEntry> ProcessListViewModel::parentChain(qint32 pid) const {
  QList<ProcessEntry> chain;
  auto it = m_byPid.constFind(pid);
  QSet<qint32> visited;
  while (it != m_byPid.cend()) {
    // Parent links that form a loop would otherwise keep this running forever.
    if (visited.contains(it->pid)) break;
    visited.insert(it->pid);
    chain.append(*it);
    if (it->pid == 0 || it->pid == 1) break;
    it = m_byPid.constFind(it->ppid);
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// Finds the connections on the row's own port in the same process. If the row is itself a
// connection, it is among them.
QList<PortEntry> ProcessListViewModel::peers(const PortEntry& row) const {
  QList<PortEntry> out;
  for (const PortEntry& p : m_ports)
    if (p.pid == row.pid && p.localPort == row.localPort && !p.isListening) out.append(p);
  return out;
}

