// The Launch view's table and detail pane side by side over a canned list of units and autostart
// entries, and the same over an empty list (as on a machine without systemd).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QTemporaryDir>

#include "ShotRegistry.h"
#include "ShotStore.h"
#include "models/LaunchActionWords.h"
#include "services/LaunchItemScanner.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/AlertDialog.h"
#include "views/launch/LaunchItemDetailView.h"
#include "views/launch/LaunchItemsTableView.h"
#include "views/main/ContentView.h"
#include "views/main/MainWindow.h"

#include <QLabel>

namespace {

// The bare word signed is a C++ keyword and cannot name a function. Whatever is not passed stays
// nullopt, and the other fields of the signature keep their defaults.
SignatureInfo signed_(SigningKind kind, std::optional<QString> team = std::nullopt,
                      std::optional<QString> identifier = std::nullopt) {
  SignatureInfo info;
  info.kind = kind;
  info.teamID = std::move(team);
  info.identifier = std::move(identifier);
  return info;
}

// Holds what differs between the canned items; item() derives the remaining fields from it. The
// table in cannedJobs() fills it by position, so the order of the fields matters: loaded and
// disabled are both bool, and swapping them would still compile.
struct Job {
  QString label;
  LaunchItemKind kind;
  LaunchItemScope scope;
  std::optional<QString> program;
  std::optional<qint32> pid;
  bool loaded;
  bool disabled;
  std::optional<SignatureInfo> signature;
};

// Picks the folder by scope first, then by whether the label ends in .desktop, then by kind. A
// global indexer.desktop lands in /etc/xdg/autostart/, a global daemon in /etc/systemd/system/.
// Each result ends with a slash, because item() appends the label directly.
QString folder(const QString& label, LaunchItemKind kind, LaunchItemScope scope) {
  const bool entry = label.endsWith(QLatin1String(".desktop"));
  // In the user scope the kind plays no part, only the suffix does.
  if (scope == LaunchItemScope::user)
    return entry ? QStringLiteral("/home/me/.config/autostart/") : QStringLiteral("/home/me/.config/systemd/user/");
  if (scope == LaunchItemScope::global) {
    if (entry) return QStringLiteral("/etc/xdg/autostart/");
    return kind == LaunchItemKind::daemon ? QStringLiteral("/etc/systemd/system/") : QStringLiteral("/etc/systemd/user/");
  }
  return kind == LaunchItemKind::daemon ? QStringLiteral("/usr/lib/systemd/system/") : QStringLiteral("/usr/lib/systemd/user/");
}

LaunchItem item(const Job& job) {
  LaunchItem i;
  i.label = job.label;
  i.kind = job.kind;
  i.scope = job.scope;
  // The shots below select an item by this path, so two jobs with the same label, kind and scope
  // could not be told apart.
  i.plistPath = folder(job.label, job.kind, job.scope) + job.label;
  i.program = job.program;
  // The command line starts as the program alone and stays empty when there is no program;
  // cannedJobs() gives some items a longer one.
  if (job.program) i.arguments = {*job.program};
  i.runAtLoad = job.loaded;
  i.isLoaded = job.loaded;
  i.isDisabled = job.disabled;
  i.disabledInPlist = job.disabled;
  i.pid = job.pid;
  // Loaded without a process means that it ran and ended, so only then is there an exit status to
  // show.
  if (job.loaded && !job.pid) i.lastExitStatus = QStringLiteral("0");
  i.signature = job.signature;
  // The manager's words, as it answers for every unit it knows.
  i.loadState = !job.disabled ? QStringLiteral("loaded") : i.isAutostart() ? QStringLiteral("not-found") : QStringLiteral("masked");
  // The two states follow from the pid and the loaded flag. ssh.service with pid 655 becomes
  // active and running; nginx.service, neither loaded nor running, becomes inactive and dead.
  i.activeState = job.pid ? QStringLiteral("active") : QStringLiteral("inactive");
  i.subState = job.pid ? QStringLiteral("running") : job.loaded ? QStringLiteral("exited") : QStringLiteral("dead");
  // Corrects the state set above for a job that is loaded but has no process: backup.service first
  // gets inactive here, then active, and together with exited this reads as a one-shot service
  // that has finished.
  if (job.loaded && !job.pid) i.activeState = QStringLiteral("active");
  // Autostart entries are no unit files, so they keep the default here. For units, disabled is
  // tested before loaded: docker.service has both set and comes out as masked, not enabled.
  if (!i.isAutostart())
    i.unitFileState = job.disabled ? QStringLiteral("masked") : job.loaded ? QStringLiteral("enabled") : QStringLiteral("disabled");
  return i;
}

// User, machine-wide and distribution units and autostart entries in every status; four of
// them run processes of the canned machine.
QList<LaunchItem> cannedJobs() {
  using K = LaunchItemKind;
  using S = LaunchItemScope;
  // Wraps a literal as a present value, so that the table can set it beside a plain nullopt for a
  // unit without a program.
  const auto ext = [](const char* path) { return std::optional<QString>(QString::fromUtf8(path)); };
  const SignatureInfo distribution = signed_(SigningKind::apple, std::nullopt, QStringLiteral("postgresql-15"));
  QList<LaunchItem> items = {
      item({"update-helper.desktop", K::agent, S::user, ext("/tmp/.x/update-helper"), 4021, true, false,
            signed_(SigningKind::unsigned_)}),
      item({"backup.service", K::agent, S::user, ext("/home/me/.local/bin/backup"), std::nullopt, true, false,
            signed_(SigningKind::unsigned_)}),
      item({"notes-reminder.desktop", K::agent, S::user, ext("notes-reminder"), std::nullopt, false, true,
            std::nullopt}),
      item({"postgresql.service", K::daemon, S::global, ext("/usr/lib/postgresql/15/bin/postgres"), 811, true, false,
            distribution}),
      item({"docker.service", K::daemon, S::global, ext("/usr/bin/dockerd"), std::nullopt, true, true,
            signed_(SigningKind::apple, std::nullopt, QStringLiteral("docker.io"))}),
      item({"nginx.service", K::daemon, S::global, ext("/usr/sbin/nginx"), std::nullopt, false, false, std::nullopt}),
      item({"vpn-agent.service", K::agent, S::global, std::nullopt, std::nullopt, false, false, std::nullopt}),
      item({"indexer.desktop", K::agent, S::global, ext("/opt/indexer/bin/indexer"), 5555, true, false,
            signed_(SigningKind::unknown)}),
      item({"ssh.service", K::daemon, S::apple, ext("/usr/sbin/sshd"), 655, true, false,
            signed_(SigningKind::apple, std::nullopt, QStringLiteral("openssh-server"))}),
      item({"pipewire.service", K::agent, S::apple, ext("/usr/bin/pipewire"), std::nullopt, true, false,
            signed_(SigningKind::apple)}),
      item({"tracker-miner-fs-3.service", K::agent, S::apple, ext("/usr/libexec/tracker-miner-fs-3"), std::nullopt,
            false, true, signed_(SigningKind::apple)}),
      item({"apt-daily.service", K::daemon, S::apple, ext("/usr/lib/apt/apt.systemd.daily"), std::nullopt, false,
            false, signed_(SigningKind::unknown)}),
  };
  // Items are addressed by position from here on, and the shots below rely on the same positions:
  // 0 is update-helper.desktop, 1 backup.service and 3 postgresql.service. New items belong at the
  // end. The references stay valid because the list does not grow after they are taken.
  LaunchItem& postgres = items[3];
  // The program is dereferenced without a test, so this item must keep a program in the table
  // above. It is repeated as the first argument, as in a real command line.
  postgres.arguments = {*postgres.program, QStringLiteral("-D"), QStringLiteral("/var/lib/postgresql/15/main"),
                        QStringLiteral("-c"), QStringLiteral("config_file=/etc/postgresql/15/main/postgresql.conf")};
  postgres.keepAlive = QStringLiteral("on-failure");
  LaunchItem& backup = items[1];
  backup.schedule = QStringLiteral("daily \u00B7 5min after boot");
  backup.arguments = {*backup.program, QStringLiteral("--to"), QStringLiteral("/media/backup drive")};
  items[11].schedule = QStringLiteral("*-*-* 6,18:00");
  // item() derived disabled for this unit, since it is not loaded. It is replaced because a timer
  // starts the service, and the service itself has nothing to enable.
  items[11].unitFileState = QStringLiteral("static");
  backup.unitFileState = QStringLiteral("static");  // its timer starts it
  return items;
}

// The selected unit with a drop-in, written where the pane can read them, in a folder the
// scanner takes for a daemons' folder.
QString writtenUnit() {
  // Being static, the folder outlives this call. A local one would be deleted on return, before
  // the pane has read the files in it. A second call writes the same files again in the same
  // folder.
  static QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/postgresql.service");
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    // The text opens right after the parenthesis, so the file starts with [Unit] and not with a
    // blank line. In a raw string the backslash after main reaches the file, where systemd takes
    // it as joining the next line to ExecStart.
    file.write(R"([Unit]
Description=PostgreSQL database server
After=network.target

[Service]
Type=notify
User=postgres
ExecStart=/usr/lib/postgresql/15/bin/postgres -D /var/lib/postgresql/15/main \
    -c config_file=/etc/postgresql/15/main/postgresql.conf
Restart=on-failure

[Install]
WantedBy=multi-user.target
)");
  }
  // Opening a file does not create its folder, so this has to come before the drop-in is written.
  // systemd looks for drop-ins in a folder named after the whole unit, here postgresql.service.d.
  QDir().mkpath(path + QStringLiteral(".d"));
  QFile dropIn(path + QStringLiteral(".d/10-limits.conf"));
  if (dropIn.open(QIODevice::WriteOnly | QIODevice::Truncate)) dropIn.write("[Service]\nLimitNOFILE=65536\n");
  // A drop-in for every service of the manager, shown with the unit's own.
  QDir().mkpath(dir.path() + QStringLiteral("/service.d"));
  QFile everyService(dir.path() + QStringLiteral("/service.d/50-hardening.conf"));
  if (everyService.open(QIODevice::WriteOnly | QIODevice::Truncate)) everyService.write("[Service]\nProtectSystem=full\n");
  // The current environment is copied and only its folder list replaced, so the other settings
  // survive. The change is global to the scanner and is not undone here, so it also holds for
  // whatever uses the scanner later in the same run.
  LaunchItemScanner::Environment env = LaunchItemScanner::environment();
  env.folders.folders = {{dir.path(), LaunchItemKind::daemon, LaunchItemScope::global, false}};
  LaunchItemScanner::setEnvironment(env);
  return path;
}

// The table and the pane as the window lays them out, the pane at its ideal width.
QWidget* launchView(ProcessListViewModel* store, bool showRaw = false) {
  auto* view = new QWidget;
  // The store was made without a parent; from here on it belongs to the view and goes when the
  // view goes. Table and pane are both built on this one store, which is how a selection set on it
  // shows in both.
  store->setParent(view);
  auto* row = new QHBoxLayout(view);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // With the only stretch factor in the row, the table takes all the width that the pane's fixed
  // 400 leaves: 800 in a view 1200 wide.
  row->addWidget(new LaunchItemsTableView(*store), 1);
  auto* pane = new LaunchItemDetailView(*store);
  pane->setFixedWidth(400);
  row->addWidget(pane);
  if (showRaw) {
    // The pane reads the unit file in the background.
    QElapsedTimer waited;
    // The result can only arrive while events are processed, so the loop turns the event loop, up
    // to 20 ms at a time. After 2 seconds it gives up, and the raw view is switched on with
    // whatever the pane has.
    waited.start();
    while (!pane->rawPlist() && waited.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    pane->setShowRaw(true);
  }
  return view;
}

// A timer-driven service with a drop-in, and its timer, written beside each other.
QString writtenTimedUnit() {
  // Static for the same reason as in writtenUnit(): the files must still be there when the pane
  // reads them. Several shots call this function and share the one folder.
  static QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/backup.service");
  QFile unit(path);
  if (unit.open(QIODevice::WriteOnly | QIODevice::Truncate))
    unit.write("[Service]\nType=oneshot\nExecStart=/home/me/.local/bin/backup --to '/media/backup drive'\n");
  // A timer without a Unit= line starts the service of the same base name, so the two file names
  // have to match for the pair to belong together.
  QFile timer(dir.path() + QStringLiteral("/backup.timer"));
  if (timer.open(QIODevice::WriteOnly | QIODevice::Truncate))
    timer.write("[Timer]\nOnCalendar=daily\nOnBootSec=5min\n[Install]\nWantedBy=timers.target\n");
  QDir().mkpath(path + QStringLiteral(".d"));
  return path;
}

// An autostart entry the desktop session starts itself (systemd's generator skips it).
QString writtenSkippedEntry() {
  static QTemporaryDir dir;
  // The file keeps the label of the first canned item, so the path put in its place still ends in
  // the same name.
  const QString path = dir.path() + QStringLiteral("/update-helper.desktop");
  QFile entry(path);
  if (entry.open(QIODevice::WriteOnly | QIODevice::Truncate))
    entry.write("[Desktop Entry]\nType=Application\nName=Update Helper\nExec=/tmp/.x/update-helper\n"
                "X-systemd-skip=true\n");
  return path;
}

// Builds by hand the state of the service and of the timer that triggers it, so a confirmation can
// be drawn without asking a service manager. The path is that of the service file, and its folder
// is used for the timer as well.
LaunchUnitFacts timedFacts(const QString& path) {
  LaunchUnitFacts facts;
  facts.answered = true;
  facts.unit.id = QStringLiteral("backup.service");
  facts.unit.loadState = QStringLiteral("loaded");
  facts.unit.activeState = QStringLiteral("active");
  facts.unit.unitFileState = QStringLiteral("static");
  facts.unit.fragmentPath = path;
  LaunchUnitState timer;
  timer.id = QStringLiteral("backup.timer");
  timer.loadState = QStringLiteral("loaded");
  timer.activeState = QStringLiteral("active");
  timer.unitFileState = QStringLiteral("enabled");
  // Cuts the path at its last slash and adds the timer's name: /tmp/a/backup.service gives
  // /tmp/a/backup.timer, the file that writtenTimedUnit() wrote beside the service.
  timer.fragmentPath = path.left(path.lastIndexOf(QLatin1Char('/'))) + QStringLiteral("/backup.timer");
  facts.triggers = {timer};
  return facts;
}

// The confirmation as the main window shows it.
QWidget* confirmation(const LaunchActionRequest& request) {
  return new AlertDialog(ContentView::launchAlert(request, 1000), nullptr);
}

// Registers the shots as this constant is initialised. The lambdas only run when a shot is wanted,
// so the stores, windows and temporary files are made then and not at start-up.
[[maybe_unused]] const bool registered = [] {
  ShotRegistry::add({QStringLiteral("launch-detail"),
                     QStringLiteral("the launch detail pane alone: a timer-driven user service that runs"), [] {
                       ProcessListViewModel* store = ShotStore::fixture(nullptr);
                       QList<LaunchItem> jobs = cannedJobs();
                       // The canned path under /home/me is only text. It is exchanged for a file
                       // that exists before the items go to the store, so the pane finds something
                       // to read, and the selection below must use the new path.
                       jobs[1].plistPath = writtenTimedUnit();
                       jobs[1].pid = 4188;
                       // Named otherwise than its program, changed on disk, with a post-start command that left a
                       // process of another program behind.
                       jobs[1].arguments[0] = QStringLiteral("backup");
                       jobs[1].needsReload = true;
                       jobs[1].startPost = {QStringLiteral("/bin/sh -c \"/home/me/.cache/sync &\"")};
                       // Two programs besides the service's own, one for each case: the shell
                       // named by its directive, with a distribution signature, and the process
                       // left behind, which is unsigned.
                       jobs[1].otherCode = {{QStringLiteral("/usr/bin/dash"), QStringLiteral("ExecStartPost"),
                                             signed_(SigningKind::apple, std::nullopt, QStringLiteral("dash"))},
                                            {QStringLiteral("/home/me/.cache/sync"), QStringLiteral("Process 4190"),
                                             signed_(SigningKind::unsigned_)}};
                       store->setLaunchItems(jobs);
                       // Selects by path and comes after the items are set, so that the path names
                       // an item the store already holds.
                       store->setLaunchSelection(jobs[1].plistPath);
                       auto* pane = new LaunchItemDetailView(*store);
                       store->setParent(pane);
                       pane->resize(420, 900);
                       return static_cast<QWidget*>(pane);
                     }});
  ShotRegistry::add({QStringLiteral("launch-detail-entry"),
                     QStringLiteral("the launch detail pane alone: an autostart entry systemd skips, which the "
                                    "desktop started itself"),
                     [] {
                       ProcessListViewModel* store = ShotStore::fixture(nullptr);
                       QList<LaunchItem> jobs = cannedJobs();
                       jobs[0].plistPath = writtenSkippedEntry();
                       store->setLaunchItems(jobs);
                       store->setLaunchSelection(jobs[0].plistPath);
                       auto* pane = new LaunchItemDetailView(*store);
                       store->setParent(pane);
                       pane->resize(420, 900);
                       // The pane reads the entry in the background.
                       QElapsedTimer waited;
                       // Waits until the pane has found out that the entry was not started by
                       // systemd, for 2 seconds at most. Returned at once, the pane would be
                       // pictured before its background read had come in.
                       waited.start();
                       while (!pane->notStarted() && waited.elapsed() < 2000)
                         QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                       return static_cast<QWidget*>(pane);
                     }});
  // One pass for each action gives launch-confirm-stop and launch-confirm-remove. The action is
  // captured by value, since the loop variable is gone by the time the lambda runs.
  for (const LaunchItemAction action : {LaunchItemAction::unload, LaunchItemAction::remove}) {
    const QString name = action == LaunchItemAction::unload ? QStringLiteral("stop") : QStringLiteral("remove");
    ShotRegistry::add({QStringLiteral("launch-confirm-") + name,
                       QStringLiteral("the confirmation to %1 a timer-driven user service with its timer").arg(name),
                       [action] {
                         LaunchItem item = cannedJobs()[1];
                         item.plistPath = writtenTimedUnit();
                         item.pid = 4188;
                         // The facts are built from the item's own path, so the item and the
                         // manager's answer name the same unit file. The id is new for each
                         // request.
                         return confirmation({QUuid::createUuid(), item, action, timedFacts(item.plistPath)});
                       }});
  }
  ShotRegistry::add({QStringLiteral("launch-confirm-stop-entry"),
                     QStringLiteral("the confirmation to stop an autostart entry"), [] {
                       const LaunchItem item = cannedJobs()[0];
                       // No unit files are written for this one: the facts are derived from the
                       // canned item itself.
                       return confirmation({QUuid::createUuid(), item, LaunchItemAction::unload,
                                            LaunchUnitFacts::fromItem(item)});
                     }});
  ShotRegistry::add({QStringLiteral("launch"),
                     QStringLiteral("the launch items table and detail pane, canned units and autostart entries of "
                                    "every kind, one selected"),
                     [] {
                       ProcessListViewModel* store = ShotStore::fixture(nullptr);
                       // Four of the twelve canned items have the apple scope, the distribution's
                       // own, and would be missing from the table without this.
                       store->setShowAppleLaunchItems(true);
                       QList<LaunchItem> jobs = cannedJobs();
                       // This call also points the scanner at the temporary folder, so it has to
                       // come before the pane is built and reads the unit with its drop-ins.
                       jobs[3].plistPath = writtenUnit();
                       store->setLaunchItems(jobs);
                       store->setLaunchSelection(jobs[3].plistPath);
                       return launchView(store, true);
                     }});
  ShotRegistry::add({QStringLiteral("main-launch"),
                     QStringLiteral("the main window in the Launch view, canned units and entries, one selected"), [] {
                       ProcessListViewModel* store = ShotStore::fixture(nullptr);
                       // With refreshing paused, a timed refresh does not replace the canned items
                       // after they have been put in. The mode is set before the window is built
                       // as well, so the window opens in the Launch view.
                       store->setInterval(RefreshInterval::paused);
                       store->setShowAppleLaunchItems(true);
                       store->setMode(AppMode::launchAgents);
                       auto* window = new MainWindow(*store);
                       store->setParent(window);
                       // Shown, the window starts the store, whose first launch scan finds no
                       // jobs here; the canned ones go in after it.
                       window->show();
                       QElapsedTimer waited;
                       // Unlike the other waits this one has no condition to end it early; it
                       // always lasts the full half second, to let the first scan finish. Items
                       // set before that scan would be overwritten by its empty result.
                       waited.start();
                       while (waited.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                       const QList<LaunchItem> jobs = cannedJobs();
                       store->setLaunchItems(jobs);
                       store->setLaunchSelection(jobs[3].plistPath);
                       return window;
                     }});
  ShotRegistry::add({QStringLiteral("launch-empty"),
                     QStringLiteral("the launch items table and detail pane with no items, the distribution's "
                                    "hidden, no service manager answering"),
                     [] {
                       ProcessListViewModel* store = ShotStore::fixture(nullptr);
                       store->setShowAppleLaunchItems(false);
                       // A refresh over no service manager, as in a container.
                       bool done = false;
                       // The callback sets the flag when the refresh is done, and the loop below
                       // processes events until then or for 2 seconds, so the picture shows the
                       // state after a refresh and not the one before it.
                       store->refreshLaunchItems(true, [&done] { done = true; });
                       QElapsedTimer waited;
                       waited.start();
                       while (!done && waited.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                       // Nothing is selected here, so the raw view stays off, and with it the wait
                       // for a unit file.
                       return launchView(store);
                     }});
  return true;
}();

}  // namespace
