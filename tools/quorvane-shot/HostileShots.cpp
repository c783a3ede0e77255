// Names written by other programs at their worst: bidi overrides, right-to-left letters, markup,
// "%N" sequences and line breaks, in the process table, inspector, Triage and launch rows.
#include <QHBoxLayout>
#include <QSplitter>

#include "ShotRegistry.h"
#include "ShotStore.h"
#include "platform/StoredFileNotices.h"
#include "viewmodels/ProcessListViewModel.h"
#include "viewmodels/StoredFileNoticesModel.h"
#include "views/launch/LaunchItemDetailView.h"
#include "views/launch/LaunchItemsTableView.h"
#include "views/main/MainWindow.h"
#include "views/triage/FindingDetailView.h"
#include "views/triage/TriageView.h"
#include "views/kit/PlainText.h"

namespace {

const QString kOverride = QStringLiteral("\u202Ehs.live");  // reads "evil.sh" when the override acts

// Makes an accessible process of user 1000 that started ten minutes before the fixed second
// 1'800'000'000. The path is set on every entry, and finding() relies on that.
ProcessEntry hostile(qint32 pid, const QString& name, const QString& path) {
  ProcessEntry e;
  e.pid = pid;
  e.ppid = 1;
  e.uid = 1000;
  e.user = QStringLiteral("me");
  e.name = name;
  e.path = path;
  e.startTime = QDateTime::fromSecsSinceEpoch(1'800'000'000 - 600, Qt::UTC);
  // The last digit of the pid is subtracted, so 17865 gets 90.0 and 17869 gets 86.0. Sorted by
  // falling CPU, the five rows therefore keep the order in which they are listed below.
  e.cpu = 95.0 - pid % 10;  // sorted to the top
  // 20 shifted left by 20 bits is 20 MiB, or 20,971,520 bytes.
  e.rss = 20ull << 20;
  e.isAccessible = true;
  return e;
}

// One entry for each kind of trouble: an override, Hebrew letters, a "%3" that QString::arg()
// would take for a placeholder, HTML tags with an entity, and a line break with a zero-width
// space. The shots below select the first by its pid, 17865, and the Triage shot picks entries by
// index, so neither the order nor that pid can change alone.
QList<ProcessEntry> hostileProcesses() {
  return {
      hostile(17865, kOverride, QStringLiteral("/tmp/\u202Ehs.live")),
      hostile(17866, QStringLiteral("\u05E2\u05D5\u05D1\u05D3-1"), QStringLiteral("/opt/\u05E2\u05D5\u05D1\u05D3/bin")),
      hostile(17867, QStringLiteral("worker%3"), QStringLiteral("/usr/bin/worker%3")),
      hostile(17868, QStringLiteral("<b>bold</b>&amp;"), QStringLiteral("/usr/bin/markup")),
      hostile(17869, QStringLiteral("two\nlines\u200B"), QStringLiteral("/usr/bin/two")),
  };
}

// Builds a finding about one process, with its name and path taken over unescaped so that the
// views have to cope with them.
Finding finding(FindingRule rule, const ProcessEntry& e, const QString& detail) {
  Finding f;
  f.rule = rule;
  // The path is dereferenced without a check, so the entry must have one.
  f.key = QStringLiteral("path:") + *e.path;
  f.processName = e.name;
  f.path = e.path;
  f.pids = {e.pid};
  // Joined with + and not with arg(): a name such as "worker%3" put in by one arg() call would
  // offer its "%3" to the next one as a placeholder.
  f.subtitle = e.name + QStringLiteral(" \u00B7 ") + detail + QStringLiteral(" \u00B7 PID ") + QString::number(e.pid);
  // As the rules write it: the pane adds the executable's row itself.
  f.evidence = {{rule == FindingRule::volatileLocation ? QStringLiteral("Location") : QStringLiteral("Listening on"), detail},
                {QStringLiteral("User"), e.user}};
  return f;
}

// A job with a pid counts as loaded and one without a pid as not loaded, so the two fields cannot
// disagree. The label is also the end of plistPath, which carries its override or "%3" into the
// path and gives jobs with different labels different paths.
LaunchItem job(const QString& label, const QString& program, std::optional<qint32> pid) {
  LaunchItem i;
  i.label = label;
  i.plistPath = QStringLiteral("/home/me/.config/systemd/user/") + label;
  i.program = program;
  // The program is repeated as the first argument, as in an argv, and the second argument begins
  // with an override of its own.
  i.arguments = {program, QStringLiteral("\u202E-c")};
  i.isLoaded = pid.has_value();
  i.pid = pid;
  return i;
}

// Each builder below makes its store first, because the views take it by reference, and then hands
// it to the finished top widget with setParent(), so that deleting the widget frees the store as
// well.
[[maybe_unused]] const bool registered = [] {
  ShotRegistry::add({QStringLiteral("hostile-main"),
                     QStringLiteral("the main window with bidi, markup and %N process names, the override one selected"),
                     [] {
                       ProcessListViewModel* store = ShotStore::fixture(nullptr, 24, hostileProcesses());
                       // The pid of the entry named kOverride in hostileProcesses().
                       store->setSelection(17865);
                       auto* main = new MainWindow(*store);
                       store->setParent(main);
                       return static_cast<QWidget*>(main);
                     }});
  ShotRegistry::add({QStringLiteral("hostile-notices"),
                     QStringLiteral("the main window telling of a settings file moved aside, chats kept in memory only "
                                    "and a read-only folder, a path with an override among them"),
                     [] {
                       // The notices are shared by the whole program, so those recorded earlier
                       // are dropped to leave exactly the three below.
                       StoredFileNotices::clear();
                       StoredFileNotices::record(QStringLiteral(
                           "The settings file /home/me/.config/Quorvane/Quorvane.json is not valid JSON and was kept "
                           "as /home/me/.config/Quorvane/Quorvane.json.bad; the settings start afresh"));
                       StoredFileNotices::record(QStringLiteral(
                           "Chats are kept in memory only: another Quorvane process is using /home/me/.local/share/Quorvane/Chats"));
                       // The override sits in the middle of the path here, so the rest of the
                       // sentence after it is at risk of being drawn backwards too.
                       StoredFileNotices::record(
                           QStringLiteral("/home/me/dotfiles/\u202Eevil/Quorvane is read-only, so nothing is saved there"));
                       // The shared model is brought up to date after the last record and before
                       // the window is built.
                       StoredFileNoticesModel::shared().sync();
                       ProcessListViewModel* store = ShotStore::fixture(nullptr, 24, hostileProcesses());
                       auto* main = new MainWindow(*store);
                       store->setParent(main);
                       return static_cast<QWidget*>(main);
                     }});
  ShotRegistry::add({QStringLiteral("hostile-triage"),
                     QStringLiteral("the Triage view with findings of bidi and markup names, the override one selected"),
                     [] {
                       ProcessListViewModel* store = ShotStore::fixture(nullptr, 2, hostileProcesses());
                       // Paused before the findings are set by hand, so that no timed refresh
                       // comes between them and the picture.
                       store->setInterval(RefreshInterval::paused);
                       store->setMode(AppMode::triage);
                       const QList<ProcessEntry> processes = hostileProcesses();
                       // The first four processes get one finding each and the fifth gets none.
                       // Only the second uses volatileLocation, so its evidence row is headed
                       // "Location" where the other three say "Listening on".
                       const QList<Finding> findings = {
                           finding(FindingRule::unsignedExposed, processes[0], QStringLiteral("*:4444")),
                           finding(FindingRule::volatileLocation, processes[1], QStringLiteral("/opt")),
                           finding(FindingRule::exposedListener, processes[2], QStringLiteral("*:8080")),
                           finding(FindingRule::rootInbound, processes[3], QStringLiteral("*:80")),
                       };
                       store->setFindings(findings);
                       // The selection goes by the finding's id, so it is taken from the same list
                       // that was just given to the store.
                       store->setFindingSelection(findings.first().id());
                       auto* split = new QSplitter(Qt::Horizontal);
                       split->addWidget(new TriageView(*store));
                       auto* pane = new FindingDetailView(*store);
                       pane->setMinimumWidth(360);
                       split->addWidget(pane);
                       // QSplitter shares out its real width in the proportion 760 to 420, while
                       // the minimum of 360 set above keeps the pane readable in a narrow window.
                       split->setSizes({760, 420});
                       store->setParent(split);
                       return static_cast<QWidget*>(split);
                     }});
  ShotRegistry::add({QStringLiteral("hostile-launch"),
                     QStringLiteral("the launch table and pane with bidi labels and programs, the override one selected"),
                     [] {
                       // The hostile processes are not passed in here; the awkward text comes from
                       // the jobs.
                       ProcessListViewModel* store = ShotStore::fixture(nullptr, 2);
                       const QList<LaunchItem> jobs = {
                           job(QStringLiteral("com.\u202Elive.hs"), QStringLiteral("/tmp/\u202Ehs.live"), 17865),
                           job(QStringLiteral("org.\u05E2\u05D5\u05D1\u05D3.agent"), QStringLiteral("/opt/\u05E2/bin"), std::nullopt),
                           job(QStringLiteral("net.worker%3"), QStringLiteral("/usr/bin/worker%3"), std::nullopt),
                       };
                       store->setLaunchItems(jobs);
                       // Launch items are selected by plistPath, not by label or pid, since two of
                       // the three jobs have no pid.
                       store->setLaunchSelection(jobs.first().plistPath);
                       auto* view = new QWidget;
                       store->setParent(view);
                       auto* row = new QHBoxLayout(view);
                       row->setContentsMargins(0, 0, 0, 0);
                       // With stretch 1 the table takes the width that the fixed pane leaves:
                       // about 800 of 1200 pixels, less the layout's spacing.
                       row->addWidget(new LaunchItemsTableView(*store), 1);
                       auto* pane = new LaunchItemDetailView(*store);
                       pane->setFixedWidth(400);
                       row->addWidget(pane);
                       return view;
                     }});
  return true;
}();

}  // namespace
