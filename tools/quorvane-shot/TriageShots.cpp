// The Triage view beside the finding pane, over a canned machine with findings of every severity.
#include <QSplitter>
#include <functional>

#include "ShotRegistry.h"
#include "ShotStore.h"
#include "services/Format.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/main/MainWindow.h"
#include "views/triage/FindingDetailView.h"
#include "views/triage/TriageView.h"

namespace {

// Builds one finding, with its age counted back from the given refresh time instead of the real
// clock.
Finding make(FindingRule rule, const QString& name, const QString& path, QList<qint32> pids, const QString& subtitle,
             QList<Evidence> evidence, std::optional<qint64> seenSecondsAgo, const QDateTime& refreshed) {
  Finding f;
  f.rule = rule;
  // The key depends on the path alone, so the two update-helper findings share one and differ by
  // their rule.
  f.key = QStringLiteral("path:") + path;
  f.processName = name;
  f.path = path;
  f.pids = std::move(pids);
  f.subtitle = subtitle;
  f.evidence = std::move(evidence);
  // An age of 100 puts the first sighting 100 seconds before the refresh. With no age given,
  // firstSeen is left as constructed.
  if (seenSecondsAgo) f.firstSeen = refreshed.addSecs(-*seenSecondsAgo);
  return f;
}

// The pids, paths and ports are written to match the canned processes, so a change there has to be
// repeated here, in the subtitles and the evidence as well. The order matters too: the shots
// select the first finding or the last, and the last one gets a timestamp below.
QList<Finding> cannedFindings(const QDateTime& refreshed) {
  const QString helper = QStringLiteral("/tmp/.x/update-helper");
  const QString notFromPackage = QStringLiteral("Not from a package");
  // That is 2,400 seconds before the refresh. The youngest firefox process, 2188, started 3,100
  // seconds before the canned clock's base, so all four were running by then. The finding's own
  // age of 35 minutes puts its first sighting five minutes after the write.
  const QDateTime written = refreshed.addSecs(-40 * 60);  // after the firefox processes started
  QList<Finding> list = {
      make(FindingRule::unsignedExposed, QStringLiteral("update-helper"), helper, {4021},
           QStringLiteral("update-helper · *:4444 · PID 4021"),
           {{QStringLiteral("Package"), notFromPackage},
            {QStringLiteral("Listening on"), QStringLiteral("TCP *:4444")},
            {QStringLiteral("User"), QStringLiteral("me")}},
           100, refreshed),
      make(FindingRule::signatureUnverified, QStringLiteral("vim"), QStringLiteral("/usr/bin/vim"), {3260},
           QStringLiteral("vim · PID 3260"),
           {{QStringLiteral("Reported"), QStringLiteral("The file differs from the one its package vim installed.")},
            {QStringLiteral("Package"), QStringLiteral("vim 2:9.0.1378-2")},
            {QStringLiteral("User"), QStringLiteral("me")}},
           2 * 86400, refreshed),
      make(FindingRule::debugPortExposed, QStringLiteral("node"), QStringLiteral("/usr/bin/node"), {3044},
           QStringLiteral("node · *:9229 · PID 3044"),
           {{QStringLiteral("Debug port"), QStringLiteral("9229")},
            {QStringLiteral("Bound to"), QStringLiteral("*:9229")},
            {QStringLiteral("Protocol"), QStringLiteral("TCP")},
            {QStringLiteral("User"), QStringLiteral("me")}},
           14 * 60, refreshed),
      make(FindingRule::volatileLocation, QStringLiteral("update-helper"), helper, {4021},
           QStringLiteral("update-helper · PID 4021"),
           {{QStringLiteral("Location"), QStringLiteral("/tmp")},
            {QStringLiteral("Package"), notFromPackage},
            {QStringLiteral("User"), QStringLiteral("me")}},
           40, refreshed),
      make(FindingRule::rootInbound, QStringLiteral("node_exporter"), QStringLiteral("/usr/local/bin/node_exporter"),
           {1010}, QStringLiteral("node_exporter · *:9100 · PID 1010"),
           {{QStringLiteral("User"), QStringLiteral("root (0)")},
            {QStringLiteral("Listening on"), QStringLiteral("TCP *:9100")},
            {QStringLiteral("Package"), notFromPackage}},
           9 * 86400, refreshed),
      make(FindingRule::adhocSigned, QStringLiteral("rclone"), QStringLiteral("/usr/local/bin/rclone"), {3400},
           QStringLiteral("rclone · PID 3400"),
           {{QStringLiteral("Package"), notFromPackage}, {QStringLiteral("User"), QStringLiteral("me")}},
           5 * 3600, refreshed),
      make(FindingRule::binaryReplacedWhileRunning, QStringLiteral("firefox"), QStringLiteral("/usr/lib/firefox/firefox"),
           {2110, 2131, 2150, 2188}, QStringLiteral("firefox · 4 processes · PIDs 2110, 2131, 2150, …"),
           {{QStringLiteral("Reported"), QStringLiteral("The running executable was replaced or deleted after it started.")},
            {QStringLiteral("Executable Written"), Format::dateTime(written)},
            {QStringLiteral("Package"), QStringLiteral("Unknown")},
            {QStringLiteral("User"), QStringLiteral("me")}},
           35 * 60, refreshed),
  };
  // The replaced-binary finding is reached by position, so it must stay at the end of the list. It
  // carries the same time as its evidence row, and the two cannot drift apart.
  list.last().timestamp = written;
  list.last().timestampLabel = QStringLiteral("Executable written");
  return list;
}

// The canned machine, paused, with the given findings in place of the rules' own.
ProcessListViewModel* triageStore(const std::function<void(ProcessListViewModel&)>& prepare) {
  // The store has no owner yet, so whoever calls this must give it a parent. It has already
  // finished its refreshes, which is why the callback can take lastRefresh() as the base for the
  // findings' ages.
  ProcessListViewModel* store = ShotStore::fixture(nullptr);
  // Paused before the loop turns, so no refresh replaces the canned findings.
  store->setInterval(RefreshInterval::paused);
  store->setMode(AppMode::triage);
  // Runs last, once the store is paused and in triage mode, so what it sets is what the views are
  // built on.
  prepare(*store);
  return store;
}

// Builds both views on the one store, so that the list and the pane show the same findings and
// selection, then takes the store over.
QWidget* triageWindow(ProcessListViewModel* store) {
  auto* split = new QSplitter(Qt::Horizontal);
  split->setHandleWidth(1);
  split->setChildrenCollapsible(false);
  split->addWidget(new TriageView(*store));
  auto* pane = new FindingDetailView(*store);
  pane->setMinimumWidth(340);
  pane->setMaximumWidth(720);
  split->addWidget(pane);
  // Extra width goes to the list, while the finding pane keeps near its 400 within the limits of
  // 340 and 720.
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  split->setSizes({800, 400});
  // The splitter becomes the owner here, so deleting the returned widget also deletes the store.
  store->setParent(split);
  return split;
}

// Adds four views during static initialisation. Each callback builds a fresh store when it is
// called, so the shots do not share findings or a selection through one store object.
[[maybe_unused]] const bool registered = [] {
  ShotRegistry::add({QStringLiteral("triage"),
                     QStringLiteral("the Triage view and finding pane: findings of every severity, the unpackaged listener selected"), [] {
                       return triageWindow(triageStore([](ProcessListViewModel& s) {
                         // Ages are based on the store's own last refresh, which follows the
                         // canned clock. The real time would give different ages on every run.
                         const QList<Finding> findings = cannedFindings(s.lastRefresh());
                         s.setFindings(findings);
                         // A toggle would take low out of the filter if it were already there, so
                         // it is tested first. Either way the low findings end up included.
                         if (!s.severityFilter().contains(Severity::low)) s.toggleSeverity(Severity::low);
                         // The first finding is the update-helper listening on port 4444. The
                         // selection goes by id, taken from the same list the store was just
                         // given.
                         s.setFindingSelection(findings.first().id());
                       }));
                     }});
  ShotRegistry::add({QStringLiteral("triage-binary"),
                     QStringLiteral("the Triage view and finding pane: firefox replaced by an upgrade while its four processes ran, selected"), [] {
                       return triageWindow(triageStore([](ProcessListViewModel& s) {
                         const QList<Finding> findings = cannedFindings(s.lastRefresh());
                         s.setFindings(findings);
                         if (!s.severityFilter().contains(Severity::low)) s.toggleSeverity(Severity::low);
                         // The last finding is the firefox one, the only one with a timestamp and
                         // with more than one pid.
                         s.setFindingSelection(findings.last().id());
                       }));
                     }});
  ShotRegistry::add({QStringLiteral("main-triage"),
                     QStringLiteral("the main window in the Triage view, findings of every severity, the unpackaged listener selected"), [] {
                       ProcessListViewModel* store = triageStore([](ProcessListViewModel& s) {
                         const QList<Finding> findings = cannedFindings(s.lastRefresh());
                         s.setFindings(findings);
                         if (!s.severityFilter().contains(Severity::low)) s.toggleSeverity(Severity::low);
                         s.setFindingSelection(findings.first().id());
                       });
                       // The main window is built on the prepared store in place of the splitter,
                       // and likewise becomes its owner, since triageStore() leaves it without
                       // one.
                       auto* window = new MainWindow(*store);
                       store->setParent(window);
                       return window;
                     }});
  ShotRegistry::add({QStringLiteral("triage-empty"),
                     QStringLiteral("the Triage view and finding pane with every finding muted"), [] {
                       return triageWindow(triageStore([](ProcessListViewModel& s) {
                         // The machine's findings, all muted: the tiles still count what they see.
                         const QList<Finding> findings = cannedFindings(s.lastRefresh());
                         s.setFindings(findings);
                         // The loop walks the local list, so whatever muting does to the store's
                         // own findings cannot disturb it.
                         for (const Finding& f : findings) s.mute(f.id());
                         // Clears the selection, so the pane is drawn with no finding chosen.
                         s.setFindingSelection(std::nullopt);
                       }));
                     }});
  return true;
}();

}  // namespace
