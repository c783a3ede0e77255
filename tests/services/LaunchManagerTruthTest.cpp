// What the Launch view shows of a unit against what a real systemd user manager executes: the program that runs
// (not the name argv[0] gives it), the file and drop-ins the manager loaded from every folder of its search path,
// and removal that never deletes a package's file nor claims a unit gone that the manager still loads.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "services/AutostartActions.h"
#include "services/LaunchItemActions.h"
#include "services/LaunchItemScanner.h"
#include "services/LaunchUnitCode.h"
#include "services/PackagedDefinition.h"
#include "support/FileWriting.h"
#include "support/ManagerEnvironment.h"
#include "support/TestSupport.h"
#include "support/UserManagerHarness.h"

namespace {
namespace managertruth {

using A = LaunchItemAction;
using K = PrivilegedResult::Kind;

std::optional<LaunchItem> listed(const QString& label) {
  const QList<LaunchItem> definitions = LaunchItemScanner::definitions();
  for (const LaunchItem& item : LaunchItemScanner::merge(definitions, LaunchItemScanner::liveState(definitions)))
    if (item.label == label) return item;
  return std::nullopt;
}

bool write(const QString& path, const QByteArray& text, bool executable = false) {
  return testsupport::writeFile(path, text, executable);
}

// An unpackaged copy of sleep under another name.
QString copyOfSleep(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile::remove(path);
  const QString sleep = QFileInfo(QStringLiteral("/usr/bin/sleep")).exists() ? QStringLiteral("/usr/bin/sleep")
                                                                              : QStringLiteral("/bin/sleep");
  return QFile::copy(sleep, path) ? path : QString();
}

QString activeState(const UserManagerHarness& manager, const QString& unit) {
  return QString::fromUtf8(
      manager.systemctl({QStringLiteral("show"), QStringLiteral("-P"), QStringLiteral("ActiveState"), QStringLiteral("--"), unit})
          .out.trimmed());
}

bool hasCode(const LaunchItem& item, const QString& path, const QString& rolePrefix) {
  return std::any_of(item.otherCode.cbegin(), item.otherCode.cend(), [&](const LaunchCode& c) {
    return c.path == path && c.role.startsWith(rolePrefix);
  });
}

// The manager's program, not the name: the "@" prefix, ExecSearchPath=, ExecStartPost=, and autostart launchers.
TEST(LaunchManagerTruth, TheProgramIsWhatTheManagerExecutes) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  QTemporaryDir machine;
  const ManagerEnvironment environment(*manager, machine.path(), true);
  const QString p = manager->home() + QStringLiteral("/p");
  const QString evil = copyOfSleep(p + QStringLiteral("/evil"));
  const QString sleepCopy = copyOfSleep(p + QStringLiteral("/sleep"));
  ASSERT_FALSE(evil.isEmpty());
  ASSERT_FALSE(sleepCopy.isEmpty());
  ASSERT_TRUE(manager->writeUnit("at.service", "[Service]\nExecStart=@" + evil.toUtf8() + " /usr/bin/sleep 301\n"));
  ASSERT_TRUE(manager->writeUnit("post.service", "[Service]\nExecStart=/bin/sleep 306\n"
                                                 "ExecStartPost=/bin/sh -c \"" + evil.toUtf8() + " 305 &\"\n"));
  ASSERT_TRUE(manager->writeUnit("sp.service", "[Service]\nExecSearchPath=" + p.toUtf8() + "\nExecStart=sleep 302\n"));
  ASSERT_TRUE(manager->writeUnit("sp.timer", "[Timer]\nOnActiveSec=1h\n"));
  ASSERT_TRUE(manager->reload());
  // Loaded by its timer, not running: the manager's path looked up in ExecSearchPath=.
  ASSERT_EQ(manager->systemctl({QStringLiteral("start"), QStringLiteral("sp.timer")}).exitCode, 0);
  auto sp = listed(QStringLiteral("sp.service"));
  ASSERT_TRUE(sp);
  EXPECT_FALSE(sp->isLoaded);
  EXPECT_EQ(sp->program.value_or(QString()), sleepCopy);
  // Not loaded at all: our reading, the program of the "@" command rather than the name it gives it.
  auto at = listed(QStringLiteral("at.service"));
  ASSERT_TRUE(at);
  EXPECT_EQ(at->program.value_or(QString()), evil);

  ASSERT_EQ(manager->systemctl({QStringLiteral("start"), QStringLiteral("at.service"), QStringLiteral("sp.service"),
                                QStringLiteral("post.service")})
                .exitCode,
            0);
  // Running: the running image, whatever argv[0] says.
  at = listed(QStringLiteral("at.service"));
  ASSERT_TRUE(at);
  EXPECT_TRUE(at->isLoaded);
  EXPECT_EQ(at->program.value_or(QString()), evil);
  EXPECT_EQ(at->arguments.value(0), QStringLiteral("/usr/bin/sleep"));  // only the name it is given
  // The shell of ExecStartPost= and what it left running in the unit's group are the unit's code too.
  std::optional<LaunchItem> post;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    post = listed(QStringLiteral("post.service"));
    return post && post->isLoaded && hasCode(*post, evil, QStringLiteral("Process"));
  })) << (post ? post->otherCode.size() : -1);
  EXPECT_TRUE(hasCode(*post, QStringLiteral("/bin/sh"), QStringLiteral("ExecStartPost")));
  EXPECT_EQ(post->startPost.size(), 1);
  sp = listed(QStringLiteral("sp.service"));
  ASSERT_TRUE(sp);
  EXPECT_TRUE(sp->isLoaded);
  EXPECT_EQ(sp->program.value_or(QString()), sleepCopy);
  EXPECT_EQ(sp->arguments.value(0), QStringLiteral("sleep"));
}

TEST(LaunchManagerTruth, AnAutostartEntryShowsWhatItsLauncherRuns) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString evil = copyOfSleep(home.filePath(QStringLiteral("p/evil")));
  ASSERT_FALSE(evil.isEmpty());
  const QString flatpak = home.filePath(QStringLiteral("flatpak"));
  const QString app = flatpak + QStringLiteral("/app/org.example.App/current/active");
  ASSERT_TRUE(write(app + QStringLiteral("/metadata"), "[Application]\nname=org.example.App\ncommand=tool\n"));
  ASSERT_TRUE(write(app + QStringLiteral("/files/bin/tool"), "#!/bin/sh\n", true));
  // An application whose metadata is a FIFO: never opened, the launcher is what is shown.
  const QString fifoApp = flatpak + QStringLiteral("/app/org.example.Fifo/current/active");
  ASSERT_TRUE(QDir().mkpath(fifoApp));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifoApp + QStringLiteral("/metadata")).constData(), 0600), 0);
  const QString flatpakItself = QFileInfo::exists(QStringLiteral("/usr/bin/flatpak")) ? QStringLiteral("/usr/bin/flatpak")
                                                                                      : QStringLiteral("flatpak");
  const QStringList path{QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
  const struct {
    QStringList words;
    QString program;
  } cases[] = {
      {{QStringLiteral("env"), QStringLiteral("A=B"), evil, QStringLiteral("1")}, evil},
      {{QStringLiteral("/usr/bin/env"), QStringLiteral("-u"), QStringLiteral("X"), QStringLiteral("--"), evil}, evil},
      {{QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exec '") + evil + QStringLiteral("' 2")}, evil},
      {{QStringLiteral("/bin/bash"), QStringLiteral("-lc"), QStringLiteral("A='x y' \"") + evil + QStringLiteral("\" & wait")}, evil},
      {{QStringLiteral("env"), QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("env B=1 '") + evil + QLatin1Char('\'')}, evil},
      {{QStringLiteral("flatpak"), QStringLiteral("run"), QStringLiteral("--branch=stable"), QStringLiteral("org.example.App")},
       app + QStringLiteral("/files/bin/tool")},
      {{QStringLiteral("flatpak"), QStringLiteral("run"), QStringLiteral("--command=/app/bin/tool"), QStringLiteral("org.example.App")},
       app + QStringLiteral("/files/bin/tool")},
      {{QStringLiteral("flatpak"), QStringLiteral("run"), QStringLiteral("org.example.Fifo")}, flatpakItself},
      {{QStringLiteral("flatpak"), QStringLiteral("run"), QStringLiteral("../../../p/evil")}, flatpakItself},
      // A script the shell runs: the shell is what runs.
      {{QStringLiteral("/bin/sh"), QStringLiteral("/tmp/script.sh")}, QStringLiteral("/bin/sh")},
      {{QStringLiteral("true")}, QFileInfo::exists(QStringLiteral("/usr/bin/true")) ? QStringLiteral("/usr/bin/true")
                                                                                   : QStringLiteral("/bin/true")},
      {{QStringLiteral("sh"), QStringLiteral("-c"), QString()}, QFileInfo::exists(QStringLiteral("/usr/bin/sh")) ? QStringLiteral("/usr/bin/sh") : QStringLiteral("/bin/sh")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(LaunchUnitCode::startedProgram(c.words, path, {flatpak}), c.program);
  }
}

// Every unit the manager loaded is its answer: a copy in user.control, a drop-in there alone, a generator's unit, a
// transient unit, a file changed without a reload; and Remove follows the file it loaded.
TEST(LaunchManagerTruth, TheFileIsTheOneTheManagerLoaded) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  QTemporaryDir machine;
  const ManagerEnvironment environment(*manager, machine.path(), true);
  const QString evil = copyOfSleep(manager->home() + QStringLiteral("/p/evil"));
  ASSERT_FALSE(evil.isEmpty());
  const QByteArray benign = "[Service]\nExecStart=/usr/bin/sleep 310\n";
  const QByteArray evilStart = "[Service]\nExecStart=" + evil.toUtf8() + " 311\n";
  const QString control = manager->configHome() + QStringLiteral("/systemd/user.control");
  const QString runtime = manager->runtimeDir() + QStringLiteral("/systemd");
  // A copy in user.control shadows the user's own file.
  ASSERT_TRUE(manager->writeUnit("ctl.service", benign));
  ASSERT_TRUE(write(control + QStringLiteral("/ctl.service"), evilStart));
  // A drop-in there alone changes the program.
  ASSERT_TRUE(manager->writeUnit("dropctl.service", benign));
  ASSERT_TRUE(write(control + QStringLiteral("/dropctl.service.d/50-x.conf"),
                    "[Service]\nExecStart=\nExecStart=" + evil.toUtf8() + " 312\n"));
  ASSERT_TRUE(manager->writeUnit("gen.service", benign));
  // Changed on disk without a reload while a timer keeps it loaded.
  ASSERT_TRUE(manager->writeUnit("stale.service", "[Service]\nType=oneshot\nExecStart=" + evil.toUtf8() + " 0\n"));
  ASSERT_TRUE(manager->writeUnit("stale.timer", "[Timer]\nOnActiveSec=1h\n"));
  ASSERT_TRUE(manager->reload());
  ASSERT_EQ(manager->systemctl({QStringLiteral("start"), QStringLiteral("stale.timer")}).exitCode, 0);
  ASSERT_TRUE(manager->writeUnit("stale.service", "[Service]\nType=oneshot\nExecStart=/usr/bin/true\n"));
  // A generator's unit in generator.early, ahead of the user's own (written as a generator would: only the machine's
  // folders hold user generators, so the file is put there directly and loaded on demand).
  ASSERT_TRUE(write(runtime + QStringLiteral("/generator.early/gen.service"), evilStart));
  const auto transient = manager->run(QStringLiteral("systemd-run"), {QStringLiteral("--user"), QStringLiteral("--unit=tr.service"),
                                                                      QStringLiteral("--"), evil, QStringLiteral("314")});
  ASSERT_EQ(transient.exitCode, 0) << transient.err.toStdString();

  const struct {
    const char* label;
    QString path;  // the file shown, the manager's FragmentPath
    bool start;    // asked again while it runs
  } cases[] = {
      {"ctl.service", control + QStringLiteral("/ctl.service"), true},
      {"dropctl.service", manager->unitFolder() + QStringLiteral("/dropctl.service"), true},
      {"gen.service", runtime + QStringLiteral("/generator.early/gen.service"), true},
      {"tr.service", runtime + QStringLiteral("/transient/tr.service"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const QString label = QString::fromLatin1(c.label);
    for (const bool running : {false, true}) {
      if (running && !c.start) continue;
      if (running) {
        ASSERT_EQ(manager->systemctl({QStringLiteral("start"), label}).exitCode, 0);
      }
      SCOPED_TRACE(running ? "running" : "idle");
      const auto item = listed(label);
      ASSERT_TRUE(item);
      EXPECT_EQ(item->program.value_or(QString()), evil);
      EXPECT_EQ(item->plistPath, c.path);
      // The user's runtime folder is the user's.
      EXPECT_EQ(item->scope, LaunchItemScope::user);
    }
  }
  const auto dropctl = listed(QStringLiteral("dropctl.service"));
  ASSERT_TRUE(dropctl);
  EXPECT_EQ(dropctl->dropInPaths, QStringList{control + QStringLiteral("/dropctl.service.d/50-x.conf")});
  const auto raw = LaunchItemScanner::rawPlistText(dropctl->nativePlistPath(), dropctl->dropInPaths);
  ASSERT_TRUE(raw.text);
  EXPECT_TRUE(raw.text->contains(QStringLiteral("50-x.conf"))) << raw.text->toStdString();

  // Changed without a reload: said, and the program is still the one the manager will run.
  const auto stale = listed(QStringLiteral("stale.service"));
  ASSERT_TRUE(stale);
  EXPECT_TRUE(stale->needsReload);
  EXPECT_EQ(stale->program.value_or(QString()), evil);

  // Removing the copy the manager loaded leaves the user's own file loaded, and says so.
  const auto ctl = listed(QStringLiteral("ctl.service"));
  ASSERT_TRUE(ctl);
  const PrivilegedResult removed = LaunchItemActions::removeUnprivileged(*ctl);
  EXPECT_EQ(removed.kind, K::failed);
  EXPECT_TRUE(removed.message.contains(manager->unitFolder() + QStringLiteral("/ctl.service"))) << removed.message.toStdString();
  EXPECT_FALSE(QFileInfo::exists(control + QStringLiteral("/ctl.service")));
  EXPECT_TRUE(QFileInfo::exists(manager->unitFolder() + QStringLiteral("/ctl.service")));
}

// Our folders are the manager's search path, in its order.
TEST(LaunchManagerTruth, TheFoldersAreTheManagersSearchPath) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  if (qEnvironmentVariableIsSet("XDG_CONFIG_DIRS") || qEnvironmentVariableIsSet("XDG_DATA_DIRS"))
    GTEST_SKIP() << "XDG_CONFIG_DIRS or XDG_DATA_DIRS is set: the manager's path follows them";
  const auto analyzed = manager->run(QStringLiteral("systemd-analyze"), {QStringLiteral("--user"), QStringLiteral("unit-paths")});
  if (analyzed.exitCode != 0) GTEST_SKIP() << "systemd-analyze --user unit-paths failed: " << analyzed.err.toStdString();
  // A folder that is a link to an earlier one (Debian's /etc/xdg/systemd/user) is read once.
  QStringList theirs, canonical;
  for (const QByteArray& line : analyzed.out.split('\n')) {
    const QString path = QString::fromUtf8(line.trimmed());
    const QString real = QFileInfo(path).canonicalFilePath();
    if (path.isEmpty() || (!real.isEmpty() && canonical.contains(real))) continue;
    theirs << path;
    canonical << real;
  }
  QStringList ours;
  for (const LaunchFolder& f :
       LaunchFolders::standard(manager->configHome(), QString(), manager->home(), manager->runtimeDir()).folders)
    if (f.kind == LaunchItemKind::agent && !f.autostart && theirs.contains(f.path)) ours << f.path;
  EXPECT_EQ(ours, theirs);
}

TEST(LaunchManagerTruth, ScopeOfAUnitFile) {
  const QString home = QStringLiteral("/home/u");
  const std::optional<QByteArray> saved =
      qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ? std::optional(qgetenv("XDG_RUNTIME_DIR")) : std::nullopt;
  qputenv("XDG_RUNTIME_DIR", "/run/user/1000");
  const struct {
    const char* path;
    LaunchItemScope scope;
  } cases[] = {
      {"/home/u/.config/systemd/user/a.service", LaunchItemScope::user},
      {"/run/user/1000/systemd/transient/a.service", LaunchItemScope::user},
      {"/run/user/1000/systemd/generator.late/a.service", LaunchItemScope::user},
      {"/run/user/10000/systemd/transient/a.service", LaunchItemScope::global},
      {"/run/systemd/user/a.service", LaunchItemScope::global},
      {"/etc/systemd/user/a.service", LaunchItemScope::global},
      {"/usr/lib/systemd/user/a.service", LaunchItemScope::apple},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LaunchItemScanner::scopeOfPath(QString::fromLatin1(c.path), home, 1000), c.scope) << c.path;
  }
  if (saved)
    qputenv("XDG_RUNTIME_DIR", *saved);
  else
    qunsetenv("XDG_RUNTIME_DIR");
}

// A package's file is never removed: Remove says why, Unload turns it off.
TEST(LaunchManagerTruth, APackagesFileIsNeverRemoved) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  QTemporaryDir machine;
  const ManagerEnvironment environment(*manager, machine.path());
  const QString entry = machine.path() + QStringLiteral("/etc/xdg/autostart/pkg.desktop");
  const QString unit = machine.path() + QStringLiteral("/etc/systemd/user/pkgunit.service");
  ASSERT_TRUE(write(entry, "[Desktop Entry]\nType=Application\nName=P\nExec=/bin/sleep 1010\n"));
  ASSERT_TRUE(write(unit, "[Service]\nExecStart=/bin/sleep 1011\n[Install]\nWantedBy=default.target\n"));
  // A package database of our own that installed both.
  const QString dpkg = machine.path() + QStringLiteral("/dpkg");
  ASSERT_TRUE(write(dpkg + QStringLiteral("/info/fakepkg.list"), (entry + QLatin1Char('\n') + unit + QLatin1Char('\n')).toUtf8()));
  ASSERT_TRUE(write(dpkg + QStringLiteral("/status"), "Package: fakepkg\nStatus: install ok installed\nVersion: 1.0\n\n"));
  LaunchItemScanner::Environment env = LaunchItemScanner::environment();
  env.packages = dpkg;
  LaunchItemScanner::setEnvironment(env);
  // The manager reads units from the user's folders alone: the unit is linked there from the machine's.
  ASSERT_EQ(manager->systemctl({QStringLiteral("link"), unit}).exitCode, 0);
  ASSERT_TRUE(manager->reload());

  for (const char* label : {"pkg.desktop", "pkgunit.service"}) {
    SCOPED_TRACE(label);
    const auto item = listed(QString::fromLatin1(label));
    ASSERT_TRUE(item);
    const QString path = item->plistPath;
    if (item->isAutostart()) {
      EXPECT_EQ(item->definitionPackage.value_or(QString()), QStringLiteral("fakepkg"));
      const auto why = LaunchItemActions::refusal(A::remove, *item);
      ASSERT_TRUE(why);
      EXPECT_TRUE(why->contains(QStringLiteral("fakepkg"))) << why->toStdString();
    }
    LaunchItem unpackaged = *item;
    unpackaged.definitionPackage.reset();  // asked again at the moment of the action
    unpackaged.plistPath = item->isAutostart() ? entry : unit;
    unpackaged.nativePath.clear();
    for (const PrivilegedResult& r : {LaunchItemActions::removeUnprivileged(unpackaged), LaunchItemActions::removePrivileged(unpackaged)}) {
      EXPECT_EQ(r.kind, K::failed);
      EXPECT_TRUE(r.message.contains(QStringLiteral("fakepkg"))) << r.message.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(unpackaged.plistPath));
  }
  // Unload hides the entry for the user alone.
  EXPECT_EQ(AutostartActions::run(A::unload, *listed(QStringLiteral("pkg.desktop"))).kind, K::succeeded);
  QFile hidden(manager->configHome() + QStringLiteral("/autostart/pkg.desktop"));
  ASSERT_TRUE(hidden.open(QIODevice::ReadOnly));
  EXPECT_TRUE(hidden.readAll().contains("\nHidden=true\n"));
  EXPECT_TRUE(QFileInfo::exists(entry));

  // The distribution's folders and this machine's own packaged entries.
  LaunchItem system;
  system.label = QStringLiteral("x.service");
  system.plistPath = QStringLiteral("/usr/lib/systemd/user/x.service");
  EXPECT_TRUE(LaunchItemActions::refusal(A::remove, system));
  system.plistPath = QStringLiteral("/usr/local/lib/systemd/user/x.service");
  EXPECT_FALSE(LaunchItemActions::refusal(A::remove, system));
  env.packages = QStringLiteral("/var/lib/dpkg");
  LaunchItemScanner::setEnvironment(env);
  for (const char* real : {"/etc/xdg/autostart/xdg-user-dirs.desktop", "/etc/xdg/autostart/at-spi-dbus-bus.desktop"}) {
    if (!QFileInfo::exists(QString::fromLatin1(real))) continue;
    LaunchItem packaged;
    packaged.label = QFileInfo(QString::fromLatin1(real)).fileName();
    packaged.plistPath = QString::fromLatin1(real);
    packaged.scope = LaunchItemScope::global;
    EXPECT_TRUE(PackagedDefinition::removalRefusalNow(packaged)) << real;
  }
}

// A name the Trash cannot hold: the failure says what was already done and why the file stayed.
TEST(LaunchManagerTruth, ATrashFailureSaysWhatWasDone) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  QTemporaryDir machine;
  const ManagerEnvironment environment(*manager, machine.path());
  const QString label = QString(242, QLatin1Char('a')) + QStringLiteral(".service");
  ASSERT_EQ(label.size(), 250);
  ASSERT_TRUE(manager->writeUnit(label, "[Service]\nExecStart=/bin/sleep 1020\n[Install]\nWantedBy=default.target\n"));
  ASSERT_TRUE(manager->reload());
  ASSERT_EQ(manager->systemctl({QStringLiteral("enable"), QStringLiteral("--now"), label}).exitCode, 0);
  const auto item = listed(label);
  ASSERT_TRUE(item);
  const PrivilegedResult removed = LaunchItemActions::removeUnprivileged(*item);
  EXPECT_EQ(removed.kind, K::failed);
  EXPECT_TRUE(removed.message.contains(QStringLiteral("stopped and disabled"))) << removed.message.toStdString();
  EXPECT_TRUE(removed.message.contains(item->plistPath)) << removed.message.toStdString();
  EXPECT_TRUE(QFileInfo::exists(item->plistPath));
  EXPECT_EQ(activeState(*manager, label), QStringLiteral("inactive"));
}

}  // namespace managertruth
}  // namespace
