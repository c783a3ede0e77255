// The main window on code whose provenance is not the distribution's: a third party's package, a
// local package, a program run from memory, a container's process and a Flatpak app, in the
// Triage view (their findings, made by the rules) and the Processes view (the package check).
#include <QTemporaryDir>
#include <atomic>
#include <memory>

#include "ShotMachine.h"
#include "ShotRegistry.h"
#include "ShotStore.h"
#include "platform/CodeSignatureReader.h"
#include "platform/UserDefaults.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/main/MainWindow.h"

namespace {

// One settings folder for all the shots of this file, so what one shot stores can still be there
// for the next. The folder is declared before the defaults and so outlives them.
UserDefaults& privateDefaults() {
  static QTemporaryDir dir;
  static UserDefaults defaults(QStringLiteral("provenance-shot"), dir.path());
  return defaults;
}

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// One row describes a process and yields two shots, one for each view. The text is kept as plain C
// strings and turned into QString where it is used.
struct Subject {
  const char* key;
  const char* what;
  qint32 pid;
  const char* name;
  const char* path;
  quint32 uid;
  quint16 port;  // on every interface; 0: none
  bool hardeningFinding = false;  // the Triage shot selects the hardening finding, else the most severe
};

// The pids must be unique and differ from the three base processes in scan(). The paths tie each
// row to a branch of verdict(), so a changed path needs the same change there, or the row falls
// through to the distribution's table.
const Subject kSubjects[] = {
    {"third-party", "a vendor's package built without PIE or full RELRO, listening as root", 5301, "example-agent",
     "/usr/bin/example-agent", 0, 7070, true},
    {"local", "a package installed from a file, listening", 5302, "localtool", "/usr/bin/localtool", 1000, 8800},
    {"memfd", "a program run from a memfd", 5303, "demo", "/memfd:demo", 1000, 0},
    {"container", "a container's server whose packages cannot be read, as root", 5304, "nginx", "/usr/sbin/nginx", 0,
     8080},
    {"flatpak", "a Flatpak app from flathub, listening", 5305, "example-app",
     "/var/lib/flatpak/app/org.example.App/x86_64/stable/2f1e0c7d/files/bin/example-app", 1000, 27036},
};

// Answers for the subjects first and leaves the rest to the shared table. The order matters for
// /usr/sbin/nginx: packageVerdict knows that path as the distribution's nginx-core, but here it is
// the container's server, whose packages can't be read.
SignatureInfo verdict(const QString& path) {
  if (path == QLatin1String("/usr/bin/example-agent")) {
    SignatureInfo s;
    s.kind = SigningKind::developerID;
    s.identifier = QStringLiteral("example-agent");
    s.packageVersion = QStringLiteral("2.4.1-1");
    s.teamID = QStringLiteral("Example Vendor");
    // Dereferences the optional, so teamID has to be assigned before this line.
    s.authorities = {*s.teamID};
    // Names what the build lacks. Unlike the local package and the Flatpak app, this verdict
    // doesn't set hardenedRuntime, in line with the hardening finding that its shot selects.
    s.missingProtections = {QStringLiteral("PIE"), QStringLiteral("full RELRO")};
    return s;
  }
  if (path == QLatin1String("/usr/bin/localtool")) {
    SignatureInfo s;
    s.kind = SigningKind::development;
    s.identifier = QStringLiteral("localtool");
    s.packageVersion = QStringLiteral("0.3-1");
    s.hardenedRuntime = true;
    return s;
  }
  if (path == QLatin1String("/memfd:demo")) return CodeSignatureReader::memoryImage();
  if (path == QLatin1String("/usr/sbin/nginx")) return CodeSignatureReader::unreadableRoot();
  // Matched by prefix, because the full path carries the architecture, branch and commit of the
  // installed app.
  if (path.startsWith(QLatin1String("/var/lib/flatpak/"))) {
    SignatureInfo s;
    s.kind = SigningKind::appStore;
    s.store = QStringLiteral("Flatpak");
    s.identifier = QStringLiteral("org.example.App");
    s.packageVersion = QStringLiteral("stable");
    s.teamID = QStringLiteral("flathub");
    s.authorities = {*s.teamID};
    s.hardenedRuntime = true;
    return s;
  }
  return ShotMachine::packageVerdict(path);
}

ProcessEntry entry(qint32 pid, qint32 ppid, const QString& name, const QString& path, quint32 uid, qint64 age) {
  ProcessEntry e;
  e.pid = pid;
  e.ppid = ppid;
  e.uid = uid;
  e.user = ShotMachine::userName(uid);
  e.name = name;
  e.path = path;
  e.startTime = kNow.addSecs(-age);
  e.cpu = 0.3;
  e.rss = 36ull << 20;
  e.isAccessible = true;
  return e;
}

// Builds the list anew on each call: three base processes, then one for each subject. It is a pure
// function of kSubjects, so the table and the detail can both call it and agree.
ScanResult scan() {
  ScanResult result;
  result.processes = {entry(1, 0, QStringLiteral("systemd"), QStringLiteral("/usr/lib/systemd/systemd"), 0, 864000),
                      entry(1390, 1, QStringLiteral("gnome-shell"), QStringLiteral("/usr/bin/gnome-shell"), 1000, 7100),
                      entry(3211, 1390, QStringLiteral("bash"), QStringLiteral("/usr/bin/bash"), 1000, 4100)};
  for (const Subject& s : kSubjects) {
    // Root's subjects hang under systemd and the user's under the bash shell 3211, both in the
    // base list. At 3600 seconds they are younger than that shell, which is 4100 seconds old.
    ProcessEntry e = entry(s.pid, s.uid == 0 ? 1 : 3211, QString::fromLatin1(s.name), QString::fromLatin1(s.path),
                           s.uid, 3600);
    // The port goes into the process entry and into the socket table, and the two must agree. The
    // memfd program has port 0 and gets neither.
    if (s.port) {
      e.listeningPorts = {{QStringLiteral("TCP"), s.port}};
      result.sockets[s.pid] = {ShotMachine::listen(3, QStringLiteral("TCP"), QStringLiteral("0.0.0.0"), s.port)};
    }
    result.processes.append(e);
  }
  return result;
}

ProcessListViewModel* store() {
  // Counts scans and serves as the clock. It is shared because both lambdas outlive this function,
  // and atomic so that a scan on another thread can advance it while the clock is read.
  auto tick = std::make_shared<std::atomic<int>>(0);
  ProcessListServices s = ProcessListServices::inert(&privateDefaults());
  s.scan = [tick] {
    tick->fetch_add(1);
    return scan();
  };
  s.readSignature = verdict;
  s.loadDetail = [](const ProcessEntry& e, const std::optional<QString>& parent) {
    ProcessDetail d;
    d.pid = e.pid;
    d.arguments = QStringList{e.path.value_or(e.name)};
    d.workingDirectory = QStringLiteral("/");
    d.threadCount = 3;
    d.cpuTime = 1.5;
    // Calls the free function, not the service above, so loading a detail doesn't advance the
    // clock.
    d.sockets = scan().sockets.value(e.pid);
    d.openFileCount = 5;
    d.signature = verdict(e.path.value_or(QString()));
    d.launchOrigin = LaunchOrigin::parent(parent.value_or(QStringLiteral("bash")), e.ppid);
    return d;
  };
  // Each scan moves time on by one second, so after three scans the clock reads kNow plus 3 and
  // successive samples are never at the same instant.
  s.now = [tick] { return kNow.addSecs(tick->load()); };
  s.uid = 1000;
  s.pid = 99999;
  auto* model = new ProcessListViewModel(std::move(s));
  model->setInterval(RefreshInterval::paused);
  ShotStore::refreshTimes(*model, 3);
  return model;
}

// Sets the mode and the selection, scans once more, and only then builds the window, so the window
// opens on a settled store.
QWidget* window(const Subject& subject, bool triage) {
  ProcessListViewModel* model = store();
  if (triage) {
    model->setMode(AppMode::triage);
    // The toggle flips the state, so it is called only when low findings are filtered out. Without
    // the test a second shot could switch them off again.
    if (!model->severityFilter().contains(Severity::low)) model->toggleSeverity(Severity::low);
    // Takes the first finding that concerns the subject, which is the most severe one only as long
    // as findings() lists the severe ones first. For the third-party package it passes over other
    // rules until it meets noHardenedRuntime. If nothing matches, this loop selects nothing.
    for (const Finding& f : model->findings())
      if (f.pids.contains(subject.pid) && (!subject.hardeningFinding || f.rule == FindingRule::noHardenedRuntime)) {
        model->setFindingSelection(f.id());
        break;
      }
  } else {
    model->setSelection(subject.pid);
  }
  ShotStore::refreshTimes(*model, 1);
  auto* main = new MainWindow(*model);
  model->setParent(main);
  return main;
}

[[maybe_unused]] const bool registered = [] {
  // Registers two shots for each row, such as provenance-triage-memfd and
  // provenance-processes-memfd. The builders capture the row by reference and run after the loop
  // has ended, which works because kSubjects has static storage.
  for (const Subject& subject : kSubjects) {
    const QString key = QString::fromLatin1(subject.key);
    ShotRegistry::add({QStringLiteral("provenance-triage-") + key,
                       QStringLiteral("the Triage view on ") + QString::fromLatin1(subject.what) +
                           (subject.hardeningFinding ? QStringLiteral(", its hardening finding selected")
                                                   : QStringLiteral(", its most severe finding selected")),
                       [&subject] { return window(subject, true); }});
    ShotRegistry::add({QStringLiteral("provenance-processes-") + key,
                       QStringLiteral("the Processes view on ") + QString::fromLatin1(subject.what) +
                           QStringLiteral(", selected"),
                       [&subject] { return window(subject, false); }});
  }
  return true;
}();

}  // namespace
