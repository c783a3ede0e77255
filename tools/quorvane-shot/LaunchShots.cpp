// The Launch Agents view's table and detail pane side by side over a canned list of jobs, and
// the same over an empty list (as on a machine without launchd).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QTemporaryDir>

#include "ShotRegistry.h"
#include "ShotStore.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/launch/LaunchItemDetailView.h"
#include "views/launch/LaunchItemsTableView.h"
#include "views/main/MainWindow.h"

namespace {

SignatureInfo signed_(SigningKind kind, std::optional<QString> team = std::nullopt,
                      std::optional<QString> identifier = std::nullopt) {
  SignatureInfo info;
  info.kind = kind;
  info.teamID = std::move(team);
  info.identifier = std::move(identifier);
  return info;
}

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

QString folder(LaunchItemKind kind, LaunchItemScope scope) {
  const QString base = scope == LaunchItemScope::user     ? QStringLiteral("/home/me/Library")
                       : scope == LaunchItemScope::global ? QStringLiteral("/Library")
                                                          : QStringLiteral("/System/Library");
  return base + (kind == LaunchItemKind::daemon ? QStringLiteral("/LaunchDaemons/") : QStringLiteral("/LaunchAgents/"));
}

LaunchItem item(const Job& job) {
  LaunchItem i;
  i.label = job.label;
  i.kind = job.kind;
  i.scope = job.scope;
  i.plistPath = folder(job.kind, job.scope) + job.label + QStringLiteral(".plist");
  i.program = job.program;
  if (job.program) i.arguments = {*job.program};
  i.runAtLoad = job.loaded;
  i.isLoaded = job.loaded;
  i.isDisabled = job.disabled;
  i.disabledInPlist = job.disabled;
  i.pid = job.pid;
  if (job.loaded && !job.pid) i.lastExitStatus = QStringLiteral("0");
  i.signature = job.signature;
  return i;
}

// User, global and Apple jobs in every status; three of them run processes of the canned machine.
QList<LaunchItem> cannedJobs() {
  using K = LaunchItemKind;
  using S = LaunchItemScope;
  const auto ext = [](const char* path) { return std::optional<QString>(QString::fromUtf8(path)); };
  QList<LaunchItem> items = {
      item({"com.updater.helper", K::agent, S::user, ext("/tmp/.x/update-helper"), 4021, true, false,
            signed_(SigningKind::unsigned_)}),
      item({"org.example.backup", K::agent, S::user, ext("/home/me/.local/bin/backup"), std::nullopt, true, false,
            signed_(SigningKind::adhoc, std::nullopt, QStringLiteral("backup"))}),
      item({"com.example.notes.reminder", K::agent, S::user, ext("notes-reminder"), std::nullopt, false, true,
            std::nullopt}),
      item({"org.postgresql.postgres", K::daemon, S::global, ext("/usr/lib/postgresql/15/bin/postgres"), 811, true,
            false, signed_(SigningKind::developerID, QStringLiteral("PG8QZ4M2LK"), QStringLiteral("org.postgresql.postgres"))}),
      item({"com.docker.vmnetd", K::daemon, S::global, ext("/usr/bin/dockerd"), std::nullopt, true, true,
            signed_(SigningKind::appStore, QStringLiteral("9BNSXJN65R"))}),
      item({"org.nginx.nginx", K::daemon, S::global, ext("/usr/sbin/nginx"), std::nullopt, false, false,
            std::nullopt}),
      item({"com.example.vpn.agent", K::agent, S::global, std::nullopt, std::nullopt, false, false, std::nullopt}),
      item({"com.example.indexer", K::agent, S::global, ext("/opt/indexer/bin/indexer"), 5555, true, false,
            signed_(SigningKind::development, QStringLiteral("Z7XK2P9Q4A"))}),
      item({"com.apple.sshd", K::daemon, S::apple, ext("/usr/sbin/sshd"), 655, true, false,
            signed_(SigningKind::apple, std::nullopt, QStringLiteral("com.apple.sshd"))}),
      item({"com.apple.Spotlight", K::agent, S::apple, ext("/System/Library/CoreServices/Spotlight"), std::nullopt,
            true, false, signed_(SigningKind::apple)}),
      item({"com.apple.ReportCrash", K::agent, S::apple, ext("/System/Library/CoreServices/ReportCrash"),
            std::nullopt, false, true, signed_(SigningKind::apple)}),
      item({"com.apple.softwareupdated", K::daemon, S::apple, ext("/System/Library/PrivateFrameworks/su/softwareupdated"),
            std::nullopt, false, false, signed_(SigningKind::unknown)}),
  };
  LaunchItem& postgres = items[3];
  postgres.arguments = {*postgres.program, QStringLiteral("-D"), QStringLiteral("/var/lib/postgresql/15/main"),
                        QStringLiteral("-c"), QStringLiteral("config_file=/etc/postgresql/15/main/postgresql.conf")};
  postgres.keepAlive = QStringLiteral("Always");
  LaunchItem& backup = items[1];
  backup.schedule = QStringLiteral("Hour 3 Minute 30");
  backup.arguments = {*backup.program, QStringLiteral("--to"), QStringLiteral("/media/backup drive")};
  return items;
}

// The selected job's property list, written where the pane can read it.
QString writtenPlist() {
  static QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/org.postgresql.postgres.plist");
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>Label</key><string>org.postgresql.postgres</string>
<key>ProgramArguments</key><array><string>/usr/lib/postgresql/15/bin/postgres</string><string>-D</string>
<string>/var/lib/postgresql/15/main</string><string>-c</string>
<string>config_file=/etc/postgresql/15/main/postgresql.conf</string></array>
<key>RunAtLoad</key><true/><key>KeepAlive</key><true/><key>UserName</key><string>postgres</string>
</dict></plist>
)");
  }
  return path;
}

// The table and the pane as the window lays them out, the pane at its ideal width.
QWidget* launchView(ProcessListViewModel* store, bool showRaw = false) {
  auto* view = new QWidget;
  store->setParent(view);
  auto* row = new QHBoxLayout(view);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(new LaunchItemsTableView(*store), 1);
  auto* pane = new LaunchItemDetailView(*store);
  pane->setFixedWidth(400);
  row->addWidget(pane);
  if (showRaw) {
    // The pane reads the property list in the background.
    QElapsedTimer waited;
    waited.start();
    while (!pane->rawPlist() && waited.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    pane->setShowRaw(true);
  }
  return view;
}

[[maybe_unused]] const bool registered = [] {
  ShotRegistry::add({QStringLiteral("launch"),
                     QStringLiteral("the launch items table and detail pane, canned jobs of every kind, one selected"),
                     [] {
                       ProcessListViewModel* store = ShotStore::fixture(nullptr);
                       store->setShowAppleLaunchItems(true);
                       QList<LaunchItem> jobs = cannedJobs();
                       jobs[3].plistPath = writtenPlist();
                       store->setLaunchItems(jobs);
                       store->setLaunchSelection(jobs[3].plistPath);
                       return launchView(store, true);
                     }});
  ShotRegistry::add({QStringLiteral("main-launch"),
                     QStringLiteral("the main window in the Launch Agents view, canned jobs, one selected"), [] {
                       ProcessListViewModel* store = ShotStore::fixture(nullptr);
                       store->setInterval(RefreshInterval::paused);
                       store->setShowAppleLaunchItems(true);
                       store->setMode(AppMode::launchAgents);
                       auto* window = new MainWindow(*store);
                       store->setParent(window);
                       // Shown, the window starts the store, whose first launch scan finds no
                       // jobs here; the canned ones go in after it.
                       window->show();
                       QElapsedTimer waited;
                       waited.start();
                       while (waited.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                       const QList<LaunchItem> jobs = cannedJobs();
                       store->setLaunchItems(jobs);
                       store->setLaunchSelection(jobs[3].plistPath);
                       return window;
                     }});
  ShotRegistry::add({QStringLiteral("launch-empty"),
                     QStringLiteral("the launch items table and detail pane with no jobs, Apple's hidden"), [] {
                       ProcessListViewModel* store = ShotStore::fixture(nullptr);
                       store->setShowAppleLaunchItems(false);
                       return launchView(store);
                     }});
  return true;
}();

}  // namespace
