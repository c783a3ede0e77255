/*
 * Checks the scanner against a fixture tree: what it lists and reads, what raw text it returns,
 * what it asks the service managers and how their answers change the items. The main flow is
 * definitions() reading files, liveState() asking systemctl about those items, and merge() joining
 * the two. The fixture class replaces the process-wide environment and points the fake systemctl
 * at recorded answers and a log; a test that needs other conditions sets them on top, and TearDown
 * undoes both. The parser tests at the end call their functions directly and need none of this.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include "services/LaunchItemScanner.h"

namespace {

// The fixture tree of units and autostart entries, uid 1000 on a GNOME desktop, and the fake
// systemctl answering from recorded outputs.
LaunchItemScanner::Environment fixtureEnvironment() {
  const QString root = testsupport::fixture(QStringLiteral("systemd"));
  LaunchItemScanner::Environment env;
  env.home = root + QStringLiteral("/home");
  // Both the user's config folder and the prefix for the system folders lie inside the fixture
  // tree, so the results do not depend on the units installed on the machine.
  env.folders = LaunchFolders::standard(env.home + QStringLiteral("/.config"), root + QStringLiteral("/root"));
  env.uid = 1000;
  env.systemctl = testsupport::fixture(QStringLiteral("tools/systemctl"));
  // OnlyShowIn and NotShowIn are judged against this list, so the expected values for
  // tracker.desktop and not-here.desktop depend on it.
  env.desktops = {QStringLiteral("GNOME")};
  return env;
}

// gtest builds a new object for each test, so each has its own log folder and sees no calls from
// another.
class LaunchItemScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before setEnvironment, or the fixture environment itself would be saved and
    // restored.
    saved = LaunchItemScanner::environment();
    LaunchItemScanner::setEnvironment(fixtureEnvironment());
    // The fake systemctl is a separate process and takes its settings from environment variables.
    // A test may point this one at another folder later, and TearDown still clears it.
    qputenv("FAKE_SYSTEMCTL_ANSWERS", testsupport::fixture(QStringLiteral("systemctl")).toUtf8());
    qputenv("FAKE_SYSTEMCTL_LOG", log.filePath(QStringLiteral("calls")).toUtf8());
  }
  void TearDown() override {
    qunsetenv("FAKE_SYSTEMCTL_ANSWERS");
    qunsetenv("FAKE_SYSTEMCTL_LOG");
    LaunchItemScanner::setEnvironment(saved);
  }
  // Gives one entry per logged systemctl run, with its arguments in brackets. If the log was not
  // written the list is empty, so a test sees a size of 0.
  QStringList calls() const {
    QFile file(log.filePath(QStringLiteral("calls")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  QTemporaryDir log;
  LaunchItemScanner::Environment saved;
};

// ASSERT macros cannot be used in a function that returns a value, so a missing label records a
// failure and yields a default item; the caller's checks then run without touching the end
// iterator.
LaunchItem find(const QList<LaunchItem>& items, const QString& label) {
  const auto it = std::find_if(items.cbegin(), items.cend(), [&](const LaunchItem& i) { return i.label == label; });
  EXPECT_NE(it, items.cend()) << label.toStdString();
  return it == items.cend() ? LaunchItem() : *it;
}

// The slash is already in the prefix, so the relative path starts without one. The fixture tree
// has its own folder called root, hence arguments such as root/etc/systemd/system.
QString root(const QString& relative) {
  return testsupport::fixture(QStringLiteral("systemd/")) + relative;
}

// No manager is asked in this test, so the values checked here come from files alone.
TEST_F(LaunchItemScannerTest, DefinitionsAreTheUnitsAndEntriesSystemdAndTheDesktopWouldUse) {
  const QList<LaunchItem> items = LaunchItemScanner::definitions();
  QStringList labels;
  for (const LaunchItem& item : items) labels << item.label;
  // Folder order (the user manager's search path, then the system manager's), names sorted within a folder. Hidden: the /usr/lib nginx and masked units
  // (overridden in /etc), the global hidden-by-user entry (the user's wins), the alias
  // display-manager.service, timers, targets and files of other kinds.
  EXPECT_EQ(labels, (QStringList{
                        QStringLiteral("my-agent.service"), QStringLiteral("gnome-off.desktop"),
                        QStringLiteral("hidden-by-user.desktop"), QStringLiteral("quoted.desktop"),
                        QStringLiteral("sync.service"), QStringLiteral("not-here.desktop"),
                        QStringLiteral("tracker.desktop"), QStringLiteral("pipewire.service"),
                        QStringLiteral("backup.service"), QStringLiteral("broken.service"),
                        QStringLiteral("continued.service"), QStringLiteral("masked.service"),
                        QStringLiteral("nginx.service"), QStringLiteral("dbus.service"),
                        QStringLiteral("gdm.service"), QStringLiteral("getty@.service"),
                    }));

  const LaunchItem nginx = find(items, QStringLiteral("nginx.service"));
  EXPECT_EQ(nginx.plistPath, root(QStringLiteral("root/etc/systemd/system/nginx.service")));
  EXPECT_EQ(nginx.kind, LaunchItemKind::daemon);
  EXPECT_EQ(nginx.scope, LaunchItemScope::global);
  // 10-exec.conf resets ExecStart and sets one with "@": the program is the first word, the second only its argv[0].
  EXPECT_EQ(nginx.program, QStringLiteral("/usr/sbin/nginx"));
  // Index 0 is the name the process is given, which here differs from the program. In
  // continued.service, where no other name is set, index 0 is the program's path. The quoted
  // "daemon off;" stays one argument.
  EXPECT_EQ(nginx.arguments, (QStringList{QStringLiteral("nginx-master"), QStringLiteral("-g"),
                                          QStringLiteral("daemon off;")}));
  EXPECT_EQ(nginx.keepAlive, QStringLiteral("always"));  // 20-restart.conf comes after the unit's on-failure
  EXPECT_TRUE(nginx.runAtLoad);                          // multi-user.target.wants/nginx.service
  EXPECT_FALSE(nginx.disabledInPlist);
  EXPECT_FALSE(nginx.schedule.has_value());

  const LaunchItem backup = find(items, QStringLiteral("backup.service"));
  // The times come from a timer, which is folded into its service and not listed itself. The two
  // calendar times are joined with a semicolon, and the delay after boot follows a middle dot.
  EXPECT_EQ(backup.schedule, QStringLiteral("daily; Sat *-*-* 03:00 \u00B7 5min after boot"));
  // Being started by a timer does not count as running at load.
  EXPECT_FALSE(backup.runAtLoad);
  EXPECT_FALSE(backup.keepAlive.has_value());

  const LaunchItem masked = find(items, QStringLiteral("masked.service"));
  // The path is that of the mask, while the program further down is taken from the unit beneath
  // it.
  EXPECT_EQ(masked.plistPath, root(QStringLiteral("root/etc/systemd/system/masked.service")));
  EXPECT_TRUE(masked.disabledInPlist);
  EXPECT_TRUE(masked.isDisabled);
  EXPECT_EQ(masked.program, QStringLiteral("/usr/bin/masked-daemon"));  // the definition the mask hides

  const LaunchItem getty = find(items, QStringLiteral("getty@.service"));
  EXPECT_EQ(getty.scope, LaunchItemScope::apple);
  EXPECT_TRUE(getty.runAtLoad);  // an instance is enabled
  // The quoted group stays one argument with a single backslash, and $TERM is left as written
  // because its value is known only when the unit starts.
  EXPECT_EQ(getty.arguments, (QStringList{QStringLiteral("/sbin/agetty"), QStringLiteral("-o"), QStringLiteral("-p -- \\u"),
                                          QStringLiteral("--noclear"), QStringLiteral("-"), QStringLiteral("$TERM")}));

  const LaunchItem broken = find(items, QStringLiteral("broken.service"));  // listed with what could be read
  EXPECT_FALSE(broken.program.has_value());
  EXPECT_TRUE(broken.arguments.isEmpty());

  const LaunchItem continued = find(items, QStringLiteral("continued.service"));
  // A blank inside a word does not split it: "two words" is one argument, and so is --second with
  // its tab.
  EXPECT_EQ(continued.arguments, (QStringList{QStringLiteral("/usr/bin/long-runner"), QStringLiteral("--first"),
                                              QStringLiteral("two words"), QStringLiteral("--second\ttab"),
                                              QStringLiteral("--last")}));
  EXPECT_FALSE(continued.keepAlive.has_value());  // Restart=no

  const LaunchItem agent = find(items, QStringLiteral("my-agent.service"));
  EXPECT_EQ(agent.kind, LaunchItemKind::agent);
  EXPECT_EQ(agent.scope, LaunchItemScope::user);
  EXPECT_TRUE(agent.runAtLoad);
  // keepAlive carries the Restart= word itself, while Restart=no leaves it without a value, as
  // continued.service shows.
  EXPECT_EQ(agent.keepAlive, QStringLiteral("on-abnormal"));
  EXPECT_EQ(agent.program, root(QStringLiteral("home/bin/my-agent")));  // %h is the manager's home

  EXPECT_EQ(find(items, QStringLiteral("sync.service")).scope, LaunchItemScope::global);
  // Kind and scope vary independently: this agent belongs to the user's manager, yet has the same
  // scope as getty@.service.
  EXPECT_EQ(find(items, QStringLiteral("pipewire.service")).kind, LaunchItemKind::agent);
  EXPECT_EQ(find(items, QStringLiteral("pipewire.service")).scope, LaunchItemScope::apple);
}

TEST_F(LaunchItemScannerTest, AutostartEntriesFollowTheDesktopEntryRules) {
  const QList<LaunchItem> items = LaunchItemScanner::definitions();

  const LaunchItem quoted = find(items, QStringLiteral("quoted.desktop"));
  EXPECT_EQ(quoted.kind, LaunchItemKind::agent);
  EXPECT_EQ(quoted.scope, LaunchItemScope::user);
  // Arguments are split by the quoting rules of Exec and not at every space, so the program path
  // and the title keep theirs, and the escaped quotes come out plain.
  EXPECT_EQ(quoted.arguments, (QStringList{QStringLiteral("/opt/My App/bin/app"), QStringLiteral("--title"),
                                           QStringLiteral("say \"hi\""), QStringLiteral("--pct=100%"),
                                           QStringLiteral("--file=%f")}));
  EXPECT_EQ(quoted.program, QStringLiteral("/opt/My App/bin/app"));
  EXPECT_TRUE(quoted.runAtLoad);
  // This name links an entry to its live state: liveState() asks for it and merge() looks the
  // answer up by it. It is the name systemd's autostart generator gives the unit.
  EXPECT_EQ(quoted.unitName(), QStringLiteral("app-quoted@autostart.service"));

  const LaunchItem hidden = find(items, QStringLiteral("hidden-by-user.desktop"));
  // The global entry of the same name is hidden by this one, so the values below come from the
  // user's file.
  EXPECT_EQ(hidden.plistPath, root(QStringLiteral("home/.config/autostart/hidden-by-user.desktop")));
  EXPECT_FALSE(hidden.runAtLoad);
  EXPECT_TRUE(hidden.disabledInPlist);

  struct Case {
    const char* label;
    bool runAtLoad;
    bool disabled;
  };
  // Not being started here differs from being disabled. An entry meant for other desktops expects
  // false, false, while one switched off in its own file expects false, true.
  for (const Case& c : {Case{"tracker.desktop", true, false},    // OnlyShowIn=GNOME;KDE;
                        Case{"not-here.desktop", false, false},  // NotShowIn=GNOME;
                        Case{"gnome-off.desktop", false, true}}) {
    const LaunchItem item = find(items, QString::fromLatin1(c.label));
    EXPECT_EQ(item.runAtLoad, c.runAtLoad) << c.label;
    EXPECT_EQ(item.disabledInPlist, c.disabled) << c.label;
    EXPECT_EQ(item.scope, QString::fromLatin1(c.label) == QLatin1String("gnome-off.desktop") ? LaunchItemScope::user
                                                                                             : LaunchItemScope::global);
  }
}

TEST_F(LaunchItemScannerTest, RawTextIsTheUnitWithEachDropInUnderItsPath) {
  const LaunchItemScanner::RawPlist raw =
      LaunchItemScanner::rawPlistText(root(QStringLiteral("root/etc/systemd/system/nginx.service")));
  ASSERT_TRUE(raw.text.has_value());
  const QString& text = *raw.text;
  const qsizetype unit = text.indexOf(QStringLiteral("Description=A high performance web server\n"));
  const qsizetype first = text.indexOf(QStringLiteral("\n# ") + root(QStringLiteral("root/etc/systemd/system/nginx.service.d/10-exec.conf")));
  const qsizetype second = text.indexOf(QStringLiteral("\n# ") + root(QStringLiteral("root/etc/systemd/system/nginx.service.d/20-restart.conf")));
  // indexOf returns -1 for missing text. With unit at 0 or more and each later position greater
  // than the one before, all three pieces are present and in order.
  EXPECT_GE(unit, 0);
  EXPECT_GT(first, unit);
  EXPECT_GT(second, first);
  EXPECT_FALSE(text.contains(QStringLiteral("not a drop-in")));

  // A masked unit is a link: no text, as for any link.
  EXPECT_FALSE(LaunchItemScanner::rawPlistText(root(QStringLiteral("root/etc/systemd/system/masked.service"))).text);
  // An autostart entry's text begins with the file's own first line, with no path line above it.
  const auto entry = LaunchItemScanner::rawPlistText(root(QStringLiteral("home/.config/autostart/quoted.desktop")));
  ASSERT_TRUE(entry.text.has_value());
  EXPECT_TRUE(entry.text->startsWith(QStringLiteral("[Desktop Entry]\n")));
}

TEST_F(LaunchItemScannerTest, LiveStateIsOneShowPerManagerMergedByKindAndUnit) {
  const QList<LaunchItem> definitions = LaunchItemScanner::definitions();
  const LaunchItemScanner::LiveState state = LaunchItemScanner::liveState(definitions);
  EXPECT_TRUE(state.systemAnswered);
  EXPECT_TRUE(state.userAnswered);

  const QStringList made = calls();
  // All names for one manager go into a single call, so the number of processes does not grow with
  // the number of items. The ASSERT guards the indexing of made below.
  ASSERT_EQ(made.size(), 2);
  // The closing -- ends the options, which matters because a name such as -rf.service is a valid
  // unit name and would otherwise be taken as options. Id is requested because parseShow files
  // each block under it.
  const QString properties =
      QStringLiteral("[--property=Id,LoadState,ActiveState,UnitFileState,MainPID,ExecMainCode,ExecMainStatus,SubState,Result][--]");
  // Daemons to the system manager, templates left out.
  EXPECT_EQ(made[0], QStringLiteral("[show][--no-pager]") + properties +
                         QStringLiteral("[backup.service][broken.service][continued.service][masked.service]"
                                        "[nginx.service][dbus.service][gdm.service]"));
  // Agents to the user's, autostart entries by the unit the desktop makes of them.
  EXPECT_EQ(made[1], QStringLiteral("[--user][show][--no-pager]") + properties +
                         QStringLiteral("[my-agent.service][app-gnome\\x2doff@autostart.service]"
                                        "[app-hidden\\x2dby\\x2duser@autostart.service][app-quoted@autostart.service]"
                                        "[sync.service][app-not\\x2dhere@autostart.service][app-tracker@autostart.service]"
                                        "[pipewire.service]"));

  const QList<LaunchItem> items = LaunchItemScanner::merge(definitions, state);
  ASSERT_EQ(items.size(), definitions.size());
  // merge() must keep the order as well as the count.
  for (qsizetype i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].plistPath, definitions[i].plistPath);

  struct Case {
    const char* label;
    LaunchItemStatus status;
    std::optional<qint32> pid;
    std::optional<QString> lastExit;
    bool isDisabled;
    bool runAtLoad;
  };
  // The live answer can override the file: my-agent.service has runAtLoad true in its definition,
  // but is reported disabled and ends up false. A plain number as last exit is an exit code, while
  // "signal 9" means the process was killed. The template getty@.service is not asked for, so it
  // keeps its runAtLoad from the files and stays unloaded.
  const QList<Case> cases{
      {"nginx.service", LaunchItemStatus::running, 812, std::nullopt, false, true},
      {"backup.service", LaunchItemStatus::unloaded, std::nullopt, QStringLiteral("3"), false, false},
      {"masked.service", LaunchItemStatus::disabled, std::nullopt, std::nullopt, true, false},
      // activating counts as loaded; a disabled file state wins over the wants link
      {"continued.service", LaunchItemStatus::loaded, std::nullopt, QStringLiteral("signal 9"), true, false},
      {"dbus.service", LaunchItemStatus::running, 1, std::nullopt, false, false},
      {"my-agent.service", LaunchItemStatus::disabled, std::nullopt, QStringLiteral("1"), true, false},
      {"tracker.desktop", LaunchItemStatus::running, 4242, std::nullopt, false, true},
      {"pipewire.service", LaunchItemStatus::running, 2001, std::nullopt, false, true},
      {"gdm.service", LaunchItemStatus::unloaded, std::nullopt, std::nullopt, false, false},  // not reported
      {"getty@.service", LaunchItemStatus::unloaded, std::nullopt, std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    // Looked up by label because the rows cover part of the list and follow another order.
    const LaunchItem item = find(items, QString::fromLatin1(c.label));
    EXPECT_EQ(item.status(), c.status) << c.label;
    EXPECT_EQ(item.pid, c.pid) << c.label;
    EXPECT_EQ(item.lastExitStatus, c.lastExit) << c.label;
    EXPECT_EQ(item.isDisabled, c.isDisabled) << c.label;
    EXPECT_EQ(item.runAtLoad, c.runAtLoad) << c.label;
  }
}

TEST_F(LaunchItemScannerTest, NoServiceManagerLeavesEveryItemUnloadedAndSaysSo) {
  QTemporaryDir answers;
  // These keys name the answer files of the system manager's show and of the user's, so both fail
  // alike.
  for (const char* key : {"show", "user-show"}) {
    // Both files are closed when they go out of scope at the end of each pass, so their contents
    // are on disk before the fake systemctl reads them.
    QFile out(answers.filePath(QString::fromLatin1(key) + QStringLiteral(".out")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("System has not been booted with systemd as init system (PID 1). Can't operate.\n"
              "Failed to connect to bus: Host is down\n");
    QFile status(answers.filePath(QString::fromLatin1(key) + QStringLiteral(".status")));
    ASSERT_TRUE(status.open(QIODevice::WriteOnly));
    status.write("1");
  }
  qputenv("FAKE_SYSTEMCTL_ANSWERS", answers.path().toUtf8());
  const QList<LaunchItem> definitions = LaunchItemScanner::definitions();
  const LaunchItemScanner::LiveState state = LaunchItemScanner::liveState(definitions);
  EXPECT_FALSE(state.anyAnswered());
  for (const LaunchItem& item : LaunchItemScanner::merge(definitions, state)) {
    EXPECT_FALSE(item.isLoaded) << item.label.toStdString();
    EXPECT_FALSE(item.pid.has_value());
    // With no answer the file is the only source left, so masked.service stays disabled and a unit
    // that is not disabled in its file stays enabled.
    EXPECT_EQ(item.isDisabled, item.disabledInPlist);
  }

  // No systemctl at all answers nothing either, and nothing fails.
  auto env = fixtureEnvironment();
  // No such file was created, so the process cannot even start; the case above was a process that
  // ran and failed.
  env.systemctl = answers.filePath(QStringLiteral("missing-systemctl"));
  LaunchItemScanner::setEnvironment(env);
  EXPECT_FALSE(LaunchItemScanner::liveState(definitions).anyAnswered());
}

TEST_F(LaunchItemScannerTest, WithoutSystemdAsPidOneSystemctlIsNotRunForTheSystemsUnits) {
  auto env = fixtureEnvironment();
  // Nothing else differs from the fixture environment, and the fake could still answer for the
  // system, so the missing call must be due to this flag.
  env.systemBooted = false;
  LaunchItemScanner::setEnvironment(env);
  const QList<LaunchItem> definitions = LaunchItemScanner::definitions();
  const LaunchItemScanner::LiveState state = LaunchItemScanner::liveState(definitions);
  EXPECT_FALSE(state.systemAnswered);
  // A manager that was not asked is kept apart from one that stalled, so both flags stay false.
  EXPECT_FALSE(state.systemStalled);
  EXPECT_TRUE(state.userAnswered);
  const QStringList asked = calls();
  // A single logged call that begins with --user shows that the system manager was not contacted.
  ASSERT_EQ(asked.size(), 1) << asked.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(asked.first().startsWith(QLatin1String("[--user][show]"))) << asked.first().toStdString();
  // Agents are skipped because the user's manager did answer, so some of them may be loaded.
  for (const LaunchItem& item : LaunchItemScanner::merge(definitions, state))
    if (item.kind == LaunchItemKind::daemon) {
      EXPECT_FALSE(item.isLoaded) << item.label.toStdString();
    }
}

TEST_F(LaunchItemScannerTest, AShowThatHangsIsKilledAndCountsAsNoAnswer) {
  QTemporaryDir answers;
  QFile sleep(answers.filePath(QStringLiteral("show.sleep")));
  ASSERT_TRUE(sleep.open(QIODevice::WriteOnly));
  // The wait is far longer than the 300 ms timeout set below, so the test can finish quickly only
  // if the process is killed.
  sleep.write("30");
  // QFile buffers writes and this object lives to the end of the test, so without the close the
  // fake could find the file still empty and answer at once.
  sleep.close();
  qputenv("FAKE_SYSTEMCTL_ANSWERS", answers.path().toUtf8());
  auto env = fixtureEnvironment();
  env.timeoutMs = 300;
  LaunchItemScanner::setEnvironment(env);
  const LaunchItemScanner::LiveState state = LaunchItemScanner::liveState(LaunchItemScanner::definitions());
  // Each manager's call stands alone: the delay is set for the system's show, and the user's
  // answer still counts.
  EXPECT_FALSE(state.systemAnswered);
  EXPECT_TRUE(state.userAnswered);  // an empty answer is still an answer
}

TEST(LaunchItemScannerParseTest, ShowBlocksAreReadByIdWhateverTheirOrder) {
  // In both named blocks the Id follows another property, so values must be held until the block
  // ends. The extra blank line makes no block of its own, and the line without an equals sign does
  // no harm.
  const auto jobs = LaunchItemScanner::parseShow(QStringLiteral(
      "MainPID=0\nId=a.service\nActiveState=inactive\n\n\nUnitFileState=enabled\nId=b.service\nMainPID=77\n"
      "ActiveState=active\nLoadState=loaded\nExecMainCode=1\nExecMainStatus=0\n\nno equals sign\nMainPID=5\n"));
  ASSERT_EQ(jobs.size(), 2);  // the last block has no Id
  EXPECT_EQ(jobs.value(QStringLiteral("a.service")).activeState, QStringLiteral("inactive"));
  // systemd reports MainPID=0 when there is no main process, so 0 becomes an empty pid and not a
  // process number.
  EXPECT_FALSE(jobs.value(QStringLiteral("a.service")).pid.has_value());
  const auto b = jobs.value(QStringLiteral("b.service"));
  EXPECT_EQ(b.pid, 77);
  EXPECT_EQ(b.unitFileState, QStringLiteral("enabled"));
  // ExecMainCode=1 means the process exited by itself, so the status is its exit code. For a
  // killed process the status is a signal number, which gives texts such as "signal 9".
  EXPECT_EQ(b.lastExitStatus, QStringLiteral("0"));
}

TEST(LaunchItemScannerParseTest, OnlyNamesSystemdTakesAsUnitNamesAreAskedFor) {
  struct Case {
    const char* name;
    bool valid;
  };
  // A leading dash is valid, but a name needs something before its @ and a unit type systemd knows
  // after the last dot. Spaces and non-ASCII letters are refused, though a file may well have them
  // in its name.
  for (const Case& c : {Case{"nginx.service", true}, Case{"app-a\\x2db@autostart.service", true},
                        Case{"getty@tty1.service", true}, Case{"-rf.service", true}, Case{"@x.service", false}, Case{"x.notatype", false}, Case{"has space.service", false},
                        Case{"caf\u00e9.service", false}, Case{"", false}})
    EXPECT_EQ(LaunchItemScanner::isValidUnitName(QString::fromUtf8(c.name)), c.valid) << c.name;
  // systemd allows at most 255 characters in a unit name, so 256 is one too many.
  EXPECT_FALSE(LaunchItemScanner::isValidUnitName(QString(256, QLatin1Char('a'))));
}

}  // namespace
