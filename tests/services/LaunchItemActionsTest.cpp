#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/BlockingDropIns.h"
#include "services/LaunchItemActions.h"
#include "services/LaunchItemScanner.h"
#include "services/SystemActions.h"

namespace {

using R = PrivilegedResult;
using L = QList<QStringList>;

// A file that cannot be opened reads as empty bytes, the same as an empty file. Tests that must
// tell the two apart also ask QFile::exists; the log readers rely on it, so a log not yet written
// counts as no calls.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT returns from this helper alone, so after a failed open the calling test carries on,
// already marked as failed. Opening for writing truncates what was there, and the QFile closes on
// return, so a program started next sees the whole content.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// One inner list is the arguments of one systemctl call, without the program's own path; a list of
// them is the calls in the order they run.
QStringList words(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* w : list) out << QString::fromUtf8(w);
  return out;
}

// A home with a Trash, folders of units, the fake systemctl answering from `answers` and the
// fake pkexec running lines as the caller.
class LaunchItemActionsTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body. The two folders must exist before job()
  // writes units into them.
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(jobs()));
    ASSERT_TRUE(QDir().mkpath(agents()));
    // Both the home and the system root handed to LaunchFolders lie under `root`, so the daemon
    // and agent folders that the tests fill are the ones this environment names, and the machine's
    // own units stay out of it.
    LaunchItemScanner::Environment env;
    env.home = root.filePath(QStringLiteral("home"));
    env.folders = LaunchFolders::standard(env.home + QStringLiteral("/.config"), root.path());
    env.uid = 1000;
    env.systemctl = testsupport::fixture(QStringLiteral("tools/systemctl"));
    // Taken before the replacement is set; the other way round, TearDown would put the test's own
    // environment back and later tests would inherit paths of a deleted folder.
    saved = LaunchItemScanner::environment();
    LaunchItemScanner::setEnvironment(env);
    SystemActions::Environment system;
    system.pkexec = testsupport::fixture(QStringLiteral("tools/pkexec"));
    SystemActions::setEnvironment(system);
    qputenv("FAKE_SYSTEMCTL_ANSWERS", answers.path().toUtf8());
    // Kept before it is overwritten. Trash::userTrash() follows XDG_DATA_HOME, so without the new
    // value the removals below would fill the Trash of whoever runs the tests.
    savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(env.home + QStringLiteral("/.local/share")));
    qputenv("FAKE_SYSTEMCTL_LOG", root.filePath(QStringLiteral("systemctl.log")).toUtf8());
    qputenv("FAKE_PKEXEC_LOG", root.filePath(QStringLiteral("pkexec.log")).toUtf8());
  }
  void TearDown() override {
    // qgetenv gives a null array for an unset variable and a non-null one for an empty value.
    // Testing isNull rather than isEmpty restores each of the two as it was.
    if (savedDataHome.isNull())
      qunsetenv("XDG_DATA_HOME");
    else
      qputenv("XDG_DATA_HOME", savedDataHome);
    // The system actions go back to a default-constructed environment, not to a saved one; the
    // scanner gets its earlier one back.
    SystemActions::setEnvironment({});
    LaunchItemScanner::setEnvironment(saved);
    for (const char* name : {"FAKE_SYSTEMCTL_ANSWERS", "FAKE_SYSTEMCTL_LOG", "FAKE_PKEXEC_LOG", "FAKE_PKEXEC_STATUS",
                             "FAKE_PKEXEC_BEFORE"})
      qunsetenv(name);
  }

  // These two paths are written out again rather than asked of LaunchFolders, so they must stay in
  // step with the home and root that SetUp passes to it.
  QString jobs() const { return root.filePath(QStringLiteral("etc/systemd/system")); }
  QString agents() const { return root.filePath(QStringLiteral("home/.config/systemd/user")); }
  // Read from the environment in force at the time of the call, so expected command lines follow a
  // test that changes the path.
  QString systemctl() const { return LaunchItemScanner::environment().systemctl; }
  QString trashFiles() const { return Trash::filesDirectory(Trash::userTrash()); }
  QString trashInfo() const { return Trash::infoDirectory(Trash::userTrash()); }

  // The fake systemctl answers `key` ("stop", "user-start", …) with this output and status.
  void answer(const char* key, const QByteArray& output, int status) {
    // An answer stays in force until the same key is written again or the test ends. A key
    // starting with `user-` answers calls made with --user, and the bare verb answers the system
    // manager's, so a failing `stop` leaves `--user stop` alone.
    writeFile(answers.filePath(QLatin1String(key) + QStringLiteral(".out")), output);
    writeFile(answers.filePath(QLatin1String(key) + QStringLiteral(".status")), QByteArray::number(status));
  }
  // The calls that act, without the questions (`show`) asked before acting.
  QString systemctlCalls() const {
    // The log grows over the whole test: a second expectation either counts the earlier calls too
    // or comes after the log was deleted. Each argument is logged in its own brackets, which shows
    // where one ends and the next begins.
    QStringList kept;
    for (const QString& line : QString::fromUtf8(fileBytes(root.filePath(QStringLiteral("systemctl.log")))).split('\n'))
      if (!line.isEmpty() && !line.contains(QStringLiteral("[show]"))) kept << line + QLatin1Char('\n');
    return kept.join(QString());
  }
  QStringList pkexecArguments() const {
    // Each argument ends with a NUL, so the split leaves one empty piece at the end: "a\0b\0"
    // gives a, b and "", and removeLast drops the last. A missing log splits into a single empty
    // piece and so becomes an empty list, which is how a test sees that pkexec was not run.
    QStringList args = QString::fromUtf8(fileBytes(root.filePath(QStringLiteral("pkexec.log")))).split(QChar(u'\0'));
    args.removeLast();
    return args;
  }

  // A unit file written into the daemons' (or the user's agents') folder.
  LaunchItem job(const QString& name, LaunchItemKind kind, bool loaded, const QByteArray& bytes = "[Service]\n") {
    // Calling this again with the same name writes the file anew, which is how tests bring back a
    // unit that an earlier step removed. Any kind other than daemon goes to the user's folder with
    // user scope, so path, kind and scope agree. runAtLoad is left at its default for the test to
    // set.
    const QString path = (kind == LaunchItemKind::daemon ? jobs() : agents()) + QLatin1Char('/') + name;
    writeFile(path, bytes);
    LaunchItem item;
    item.label = name;
    item.plistPath = path;
    item.kind = kind;
    item.scope = kind == LaunchItemKind::daemon ? LaunchItemScope::global : LaunchItemScope::user;
    item.isLoaded = loaded;
    return item;
  }

  // gtest builds a new fixture object for each test, so both folders start out empty, and they are
  // deleted with the object, after TearDown has run.
  QTemporaryDir root;
  QTemporaryDir answers;
  // Holds the scanner's environment from before SetUp until TearDown puts it back.
  LaunchItemScanner::Environment saved;
  QByteArray savedDataHome;
};

// Describes a unit without writing a file, for tests that look at command lists and refusals
// alone. `enabled` goes into runAtLoad, the flag that decides whether an enable or disable is
// needed when the manager has not been asked.
LaunchItem item(const char* label, LaunchItemKind kind, bool loaded, bool enabled) {
  LaunchItem i;
  i.label = QString::fromUtf8(label);
  i.plistPath = QStringLiteral("/etc/x/") + i.label;
  i.kind = kind;
  i.isLoaded = loaded;
  i.runAtLoad = enabled;
  return i;
}

// Covers commands() without facts from the manager, where the item's own flags decide. Load
// starts, and enables if runAtLoad is false; unload stops, and disables if runAtLoad is true;
// remove stops what is loaded and disables whatever runAtLoad says.
TEST_F(LaunchItemActionsTest, CommandLists) {
  using A = LaunchItemAction;
  const auto K = LaunchItemKind::agent;
  const auto D = LaunchItemKind::daemon;
  struct Case {
    const char* what;
    A action;
    LaunchItem item;
    L commands;
  };
  // In each list the running state is changed before the enablement. The `--` matters for a name
  // such as -w.service, which systemctl would otherwise read as an option. The last two cases
  // expect an empty list, meaning that there is nothing to run.
  const QList<Case> cases{
      {"load an agent that is not enabled", A::load, item("a.service", K, false, false),
       {words({"--user", "start", "--", "a.service"}), words({"--user", "enable", "--", "a.service"})}},
      {"load an enabled daemon", A::load, item("d.service", D, false, true), {words({"start", "--", "d.service"})}},
      {"unload an enabled daemon", A::unload, item("d.service", D, true, true),
       {words({"stop", "--", "d.service"}), words({"disable", "--", "d.service"})}},
      {"unload a unit that is not enabled", A::unload, item("a.service", K, true, false),
       {words({"--user", "stop", "--", "a.service"})}},
      {"a name like an option stays after --", A::unload, item("-w.service", K, true, false),
       {words({"--user", "stop", "--", "-w.service"})}},
      {"remove a loaded daemon", A::remove, item("d.service", D, true, true),
       {words({"stop", "--", "d.service"}), words({"disable", "--", "d.service"})}},
      {"remove a stopped unit", A::remove, item("d.service", D, false, false), {words({"disable", "--", "d.service"})}},
      {"an autostart entry is not driven by unit commands", A::load, item("my-app.desktop", K, false, false), {}},
      {"a bare template is not started", A::load, item("t@.service", K, false, false), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LaunchItemActions::commands(c.action, c.item), c.commands) << c.what;
}

// Follows the direct path, on which systemctl is run as the user without pkexec, through success,
// a failure with a message, a failure without one, and a program that is not there.
TEST_F(LaunchItemActionsTest, UnprivilegedLoadAndUnload) {
  const LaunchItem agent = job(QStringLiteral("job.service"), LaunchItemKind::agent, true);

  EXPECT_EQ(LaunchItemActions::runUnprivileged(LaunchItemAction::load, agent), R::succeeded());
  EXPECT_EQ(systemctlCalls(), QStringLiteral("[--user][start][--][job.service]\n[--user][enable][--][job.service]\n"));

  // The first failure ends the run and is the answer.
  answer("user-start", "Job for job.service failed because the control process exited with error code.\n", 1);
  // The message is systemctl's own output with the trailing newline taken off.
  EXPECT_EQ(LaunchItemActions::runUnprivileged(LaunchItemAction::load, agent),
            R::failed(QStringLiteral("Job for job.service failed because the control process exited with error code.")));
  // The log still holds the first run's start and enable, so after the failed start it should end
  // in start, enable, start. The four-line ending refused here would mean that enable ran although
  // the start before it had failed.
  EXPECT_FALSE(systemctlCalls().endsWith(QStringLiteral("[--user][start][--][job.service]\n[--user][enable][--][job.service]\n"
                                                        "[--user][start][--][job.service]\n[--user][enable][--][job.service]\n")));

  // With no output to quote, the exit status has to make the message.
  answer("user-stop", "", 5);
  EXPECT_EQ(LaunchItemActions::runUnprivileged(LaunchItemAction::unload, agent),
            R::failed(QStringLiteral("systemctl exited with status 5.")));


  // A copy of the environment with one path changed; TearDown undoes it. The message names the
  // path that was tried, so a wrong setting can be told from a failing systemctl.
  auto env = LaunchItemScanner::environment();
  env.systemctl = root.filePath(QStringLiteral("no-systemctl"));
  LaunchItemScanner::setEnvironment(env);
  EXPECT_EQ(LaunchItemActions::runUnprivileged(LaunchItemAction::load, agent),
            R::failed(QStringLiteral("systemctl was not found at %1.").arg(env.systemctl)));
}

// systemctl (and the manager) would wait for good on a FIFO among a unit's drop-ins: such a unit is never named to it,
// neither to ask about it nor to act, and the refusal says which file is in the way; a trigger of the same name that
// has one is left out of the question.
TEST_F(LaunchItemActionsTest, AUnitWithAFifoAmongItsDropInsNeverReachesSystemctl) {
  // The first half puts a FIFO beside the timer alone: the service is still asked about, exactly
  // once, and the timer's name must not appear in the log. The second half puts one beside the
  // service itself, and then nothing may be asked.
  const LaunchItem agent = job(QStringLiteral("piped.service"), LaunchItemKind::agent, true);
  ASSERT_TRUE(QDir().mkpath(agents() + QStringLiteral("/piped.timer.d")));
  const QString timerFifo = agents() + QStringLiteral("/piped.timer.d/fifo.conf");
  ASSERT_EQ(::mkfifo(QFile::encodeName(timerFifo).constData(), 0600), 0);
  const QString log = root.filePath(QStringLiteral("systemctl.log"));
  LaunchUnitFacts facts = LaunchUnitFacts::ask(agent);
  EXPECT_TRUE(facts.notAsked.isEmpty());
  EXPECT_EQ(QString::fromUtf8(fileBytes(log)).count(QStringLiteral("piped.timer")), 0);
  EXPECT_EQ(QString::fromUtf8(fileBytes(log)).count(QStringLiteral("[piped.service]")), 1);

  ASSERT_TRUE(QDir().mkpath(agents() + QStringLiteral("/piped.service.d")));
  const QString fifo = agents() + QStringLiteral("/piped.service.d/fifo.conf");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // The log is removed so that its absence at the end proves that systemctl was not started at
  // all, neither for `show` nor for an action.
  QFile::remove(log);
  facts = LaunchUnitFacts::ask(agent);
  EXPECT_FALSE(facts.answered);
  EXPECT_EQ(facts.notAsked, BlockingDropIns::refusal(fifo));
  // Each action goes through the refusal check and through both ways of running it, since a caller
  // may reach a run method without asking for the refusal first. All three must give the same
  // text, and the unit file must still be there afterwards, even after remove.
  for (const LaunchItemAction action : {LaunchItemAction::load, LaunchItemAction::unload, LaunchItemAction::remove}) {
    EXPECT_EQ(LaunchItemActions::refusal(action, agent), BlockingDropIns::refusal(fifo));
    EXPECT_EQ(LaunchItemActions::runUnprivileged(action, agent), R::failed(BlockingDropIns::refusal(fifo)));
    EXPECT_EQ(LaunchItemActions::runPrivileged(action, agent), R::failed(BlockingDropIns::refusal(fifo)));
  }
  EXPECT_FALSE(QFile::exists(log));
  EXPECT_TRUE(QFile::exists(agent.plistPath));
}

// The privileged path joins its commands into one shell line for a single pkexec call, so the name
// has to survive a shell that the direct path does not have.
TEST_F(LaunchItemActionsTest, PrivilegedLoadRunsOneQuotedLine) {
  // systemd's escape of "it's a job": the backslashes mean something to a shell.
  const LaunchItem daemon = job(QStringLiteral("it\\x27s\\x20a\\x20job.service"), LaunchItemKind::daemon, false);
  // In single quotes the shell keeps the backslashes. Left bare, it would turn \x27 into x27 and
  // systemctl would be given the name of another unit.
  const QString quoted = QStringLiteral("'it\\x27s\\x20a\\x20job.service'");

  EXPECT_EQ(LaunchItemActions::runPrivileged(LaunchItemAction::load, daemon), R::succeeded());
  const QStringList args = pkexecArguments();
  ASSERT_EQ(args.size(), 5);
  // The fifth argument is the shell line. The && carries the same rule as the direct path: a
  // failed start means no enable.
  EXPECT_EQ(args[4], systemctl() + QStringLiteral(" start -- ") + quoted + QStringLiteral(" && ") + systemctl() +
                         QStringLiteral(" enable -- ") + quoted);
  // Shows what the shell made of the quoted line: the fake received the label unchanged,
  // backslashes included, both times.
  EXPECT_EQ(systemctlCalls(), QStringLiteral("[start][--][%1]\n[enable][--][%1]\n").arg(daemon.label));

  answer("start", "Failed to start it\\x27s\\x20a\\x20job.service: Unit not found.\n", 5);
  EXPECT_EQ(LaunchItemActions::runPrivileged(LaunchItemAction::load, daemon),
            R::failed(QStringLiteral("Failed to start it\\x27s\\x20a\\x20job.service: Unit not found.")));

  // pkexec exits with 126 when the user dismisses the authentication dialog. That must come back
  // as cancelled rather than as a failure, and the check after it shows that the line itself did
  // not run.
  qputenv("FAKE_PKEXEC_STATUS", "126");
  EXPECT_EQ(LaunchItemActions::runPrivileged(LaunchItemAction::unload, daemon), R::cancelled());
  EXPECT_FALSE(systemctlCalls().contains(QStringLiteral("[stop]")));
}

// The first attempt is the name itself; later ones put the number before the last extension, so
// com.example.job.plist becomes com.example.job 2.plist and keeps its type. A leading dot does not
// begin an extension: .hidden becomes .hidden 2, not " 2.hidden".
TEST(TrashTest, CandidateNames) {
  const auto name = [](const char* n, int attempt) { return Trash::candidateName(QString::fromUtf8(n), attempt); };
  EXPECT_EQ(name("com.example.job.plist", 1), QStringLiteral("com.example.job.plist"));
  EXPECT_EQ(name("com.example.job.plist", 2), QStringLiteral("com.example.job 2.plist"));
  EXPECT_EQ(name("com.example.job.plist", 3), QStringLiteral("com.example.job 3.plist"));
  EXPECT_EQ(name("job", 2), QStringLiteral("job 2"));
  EXPECT_EQ(name(".hidden", 2), QStringLiteral(".hidden 2"));
}

// Runs three removals of one name in a row. The Trash is not cleared between them, so the second
// copy has to find a free name, and the third has no file left to move.
TEST_F(LaunchItemActionsTest, UnprivilegedRemovalMovesTheUnitAndItsDropInsToTheTrash) {
  LaunchItem item = job(QStringLiteral("example.service"), LaunchItemKind::agent, false, "first");
  ASSERT_TRUE(QDir().mkpath(item.plistPath + QStringLiteral(".d")));
  // The folder named after the unit with .d added belongs to it. Left behind, its settings would
  // apply again to a later unit of the same name.
  writeFile(item.plistPath + QStringLiteral(".d/10-x.conf"), "drop-in");
  item.runAtLoad = true;
  EXPECT_EQ(LaunchItemActions::removeUnprivileged(item), R::succeeded());
  // not running: no stop; disabled, then the manager reloads
  EXPECT_EQ(systemctlCalls(), QStringLiteral("[--user][disable][--][example.service]\n[--user][daemon-reload]\n"));
  EXPECT_FALSE(QFile::exists(item.plistPath));
  EXPECT_FALSE(QFile::exists(item.plistPath + QStringLiteral(".d")));
  EXPECT_EQ(fileBytes(trashFiles() + QStringLiteral("/example.service")), QByteArray("first"));
  EXPECT_EQ(fileBytes(trashFiles() + QStringLiteral("/example.service.d/10-x.conf")), QByteArray("drop-in"));
  const QByteArray info = fileBytes(trashInfo() + QStringLiteral("/example.service.trashinfo"));
  // The path is percent-encoded with its slashes kept, as the Trash specification has it. The
  // check stops at DeletionDate= because the time differs from run to run.
  EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + QFile::encodeName(item.plistPath).toPercentEncoding("/") +
                              "\nDeletionDate="))
      << info.toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(trashFiles()).constData(), &st), 0);
  // The mask strips the file type bits. 0700 means that other users cannot read what was put in
  // the Trash.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // running, and stopping fails: the file still goes, and the answer says what stayed
  const LaunchItem loaded = job(QStringLiteral("example.service"), LaunchItemKind::agent, true, "second");
  ::unlink(QFile::encodeName(root.filePath(QStringLiteral("systemctl.log"))).constData());
  // This answers the --user stop alone; the reload after it still succeeds.
  answer("user-stop", "Failed to stop example.service: Access denied\n", 1);
  EXPECT_EQ(LaunchItemActions::removeUnprivileged(loaded),
            R::failed(QStringLiteral("moved to the Trash, but could not stop or disable it: Failed to stop "
                                     "example.service: Access denied")));
  // The failed stop ends the stop-and-disable steps, so no disable follows, yet the file is moved
  // and the manager reloads so that it notices the file is gone. The administrator's line behaves
  // differently: there disable is tried even after a failed stop.
  EXPECT_EQ(systemctlCalls(), QStringLiteral("[--user][stop][--][example.service]\n[--user][daemon-reload]\n"));
  // The copy from the first removal still holds the plain name.
  EXPECT_EQ(fileBytes(trashFiles() + QStringLiteral("/example 2.service")), QByteArray("second"));

  EXPECT_EQ(LaunchItemActions::removeUnprivileged(loaded).kind, PrivilegedResult::Kind::failed);  // already gone
}

// A rename cannot cross file systems, so here a removal has to copy the file into the Trash and
// then delete the original. The test needs /dev/shm on another device than the temporary folder
// and is skipped where both are the same.
TEST_F(LaunchItemActionsTest, UnprivilegedRemovalAcrossFileSystems) {
  struct stat home {
  }, shm{};
  ASSERT_EQ(::stat(QFile::encodeName(root.path()).constData(), &home), 0);
  if (::stat("/dev/shm", &shm) != 0 || shm.st_dev == home.st_dev) GTEST_SKIP() << "no second file system";
  QTemporaryDir other(QStringLiteral("/dev/shm/quorvane-XXXXXX"));
  ASSERT_TRUE(other.isValid());
  // The space in the folder name is there for the Path= line, which must show it as %20.
  ASSERT_TRUE(QDir(other.path()).mkdir(QStringLiteral("My Units")));
  const QString path = other.filePath(QStringLiteral("My Units/my-job.service"));
  writeFile(path, "elsewhere");
  LaunchItem item;
  item.label = QStringLiteral("my-job.service");
  item.plistPath = path;
  EXPECT_EQ(LaunchItemActions::removeUnprivileged(item), R::succeeded());
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(fileBytes(trashFiles() + QStringLiteral("/my-job.service")), QByteArray("elsewhere"));
  // Only the tail of the path is compared, because the part before it holds a random folder name.
  EXPECT_TRUE(fileBytes(trashInfo() + QStringLiteral("/my-job.service.trashinfo")).contains("/My%20Units/my-job.service"));
}

// The copy into the Trash is made first, as the user, so it ends up in that user's Trash; pkexec
// then gets a line that deletes the original. The test covers a plain removal, one whose stop
// fails, and a machine-wide autostart entry.
TEST_F(LaunchItemActionsTest, PrivilegedRemovalCopiesAsUserAndDeletesAsRoot) {
  ASSERT_TRUE(QDir().mkpath(trashFiles()));
  // A file in the Trash without a .trashinfo of its own still occupies its name, so the new copy
  // must become example 2.service and leave this one alone.
  writeFile(trashFiles() + QStringLiteral("/example.service"), "older");
  const LaunchItem item = job(QStringLiteral("example.service"), LaunchItemKind::daemon, false, "contents");

  EXPECT_EQ(LaunchItemActions::removePrivileged(item), R::succeeded());
  EXPECT_FALSE(QFile::exists(item.plistPath));
  EXPECT_EQ(fileBytes(trashFiles() + QStringLiteral("/example 2.service")), QByteArray("contents"));
  EXPECT_TRUE(QFile::exists(trashInfo() + QStringLiteral("/example 2.service.trashinfo")));
  // There is no stop because the unit is not loaded, and no --user because a daemon belongs to the
  // system manager.
  EXPECT_EQ(systemctlCalls(), QStringLiteral("[disable][--][example.service]\n[daemon-reload]\n"));
  const QStringList args = pkexecArguments();
  ASSERT_EQ(args.size(), 5);
  // The line compares the file's device, inode and mode with those seen when it was copied before
  // it deletes anything, so a file put in its place in the meantime is not lost without a copy.
  EXPECT_TRUE(args[4].contains(QStringLiteral("if [ \"$(/usr/bin/stat -c %d:%i:%f -- ") +
                               SystemActions::shellQuoted({item.plistPath})))
      << args[4].toStdString();

  // a third copy of the same name, running, and stopping fails
  const LaunchItem loaded = job(QStringLiteral("example.service"), LaunchItemKind::daemon, true, "third");
  ::unlink(QFile::encodeName(root.filePath(QStringLiteral("systemctl.log"))).constData());
  answer("stop", "Failed to stop example.service: Unit is busy\n", 1);
  EXPECT_EQ(LaunchItemActions::removePrivileged(loaded),
            R::failed(QStringLiteral("moved to the Trash, but could not stop or disable it: Failed to stop "
                                     "example.service: Unit is busy")));
  EXPECT_FALSE(QFile::exists(loaded.plistPath));
  EXPECT_EQ(fileBytes(trashFiles() + QStringLiteral("/example 3.service")), QByteArray("third"));
  // Unlike the direct removal, the administrator's line goes on to disable and reload after the
  // failed stop: asking for the password again just to finish would be worse than reporting one
  // step that failed.
  EXPECT_EQ(systemctlCalls(),
            QStringLiteral("[stop][--][example.service]\n[disable][--][example.service]\n[daemon-reload]\n"));

  // A machine-wide autostart entry: the user's manager is driven as the user, root only deletes.
  const QString global = root.filePath(QStringLiteral("etc/xdg/autostart"));
  ASSERT_TRUE(QDir().mkpath(global));
  writeFile(global + QStringLiteral("/tool.desktop"), "[Desktop Entry]\n");
  LaunchItem entry;
  entry.label = QStringLiteral("tool.desktop");
  entry.plistPath = global + QStringLiteral("/tool.desktop");
  entry.scope = LaunchItemScope::global;
  entry.isLoaded = true;
  ::unlink(QFile::encodeName(root.filePath(QStringLiteral("systemctl.log"))).constData());
  // The failing `stop` answer is still set, but it belongs to the system manager's key, so the
  // --user stop succeeds.
  EXPECT_EQ(LaunchItemActions::removePrivileged(entry), R::succeeded());
  EXPECT_EQ(systemctlCalls(),
            QStringLiteral("[--user][stop][--][app-tool@autostart.service]\n[--user][daemon-reload]\n"));
  EXPECT_FALSE(QFile::exists(entry.plistPath));
}

// Builds the line without running it and pins its text, so that a change to the shell syntax shows
// up here. The item's kind, scope and loaded state decide which systemctl steps surround the same
// deletion.
TEST_F(LaunchItemActionsTest, RemovalLine) {
  LaunchItem item;
  item.label = QStringLiteral("a.service");
  item.plistPath = QStringLiteral("/L/My Units/a.service");
  item.kind = LaunchItemKind::daemon;
  // The numbers are device, inode and mode. stat prints the mode in hexadecimal, so 0100644 in
  // octal has to appear as 81a4. stat also describes a link itself rather than its target, so a
  // link in the file's place does not match. Exit status 3 stands for a file that was not removed.
  const QString removal = QStringLiteral(
      "if [ \"$(/usr/bin/stat -c %d:%i:%f -- '/L/My Units/a.service' 2>/dev/null)\" = 66305:1234:81a4 ]; "
      "then /bin/rm -f -- '/L/My Units/a.service' || exit 3; "
      "else printf '%s\\n' '/L/My Units/a.service changed after it was copied to the Trash; it was not removed.' >&2; "
      "exit 3; fi");
  const QString reload = QStringLiteral("; ") + systemctl() + QStringLiteral(" daemon-reload");
  // `u` remembers that a systemctl step failed without ending the line, so the deletion and the
  // reload still run. Status 4 at the end then means that the file is gone but the unit could not
  // be stopped or disabled, apart from status 3.
  EXPECT_EQ(LaunchItemActions::removalCommand(item, {66305, 1234, 0100644}),
            QStringLiteral("u=0; ") + systemctl() + QStringLiteral(" disable -- a.service || u=1; ") + removal + reload +
                QStringLiteral("; [ \"$u\" -eq 0 ] || exit 4"));
  item.isLoaded = true;
  EXPECT_EQ(LaunchItemActions::removalCommand(item, {66305, 1234, 0100644}),
            QStringLiteral("u=0; ") + systemctl() + QStringLiteral(" stop -- a.service || u=1; ") + systemctl() +
                QStringLiteral(" disable -- a.service || u=1; ") + removal + reload +
                QStringLiteral("; [ \"$u\" -eq 0 ] || exit 4"));
  item.kind = LaunchItemKind::agent;  // the user's manager is not root's to drive
  // The item is still marked as loaded, yet neither stop, disable nor reload is in the line: for a
  // user's unit, root does nothing but the guarded deletion.
  EXPECT_EQ(LaunchItemActions::removalCommand(item, {66305, 1234, 0100644}), removal);
  item.scope = LaunchItemScope::global;  // but a machine-wide user unit may be enabled for everyone
  // --global changes the enablement for all users and needs no running user manager. Its failure
  // is not recorded in `u`, so it has no say in the exit status.
  EXPECT_EQ(LaunchItemActions::removalCommand(item, {66305, 1234, 0100644}),
            systemctl() + QStringLiteral(" --global disable -- a.service; ") + removal);
}

// A daemon driven by a timer beside it, in a folder whose name is shell syntax: the administrator's
// line stops and disables both, and deletes both files after the user put their copies in the Trash.
TEST_F(LaunchItemActionsTest, PrivilegedStopAndRemovalTakeTheTriggers) {
  // Quote, command substitution, backticks, semicolon and double quotes each break a line that is
  // quoted carelessly. The %1 would be replaced if the path were put into a pattern before a later
  // QString::arg call.
  const QString folder = root.filePath(QStringLiteral("etc/it's $(touch pwned) `touch pwned2`; \"x\" %1"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString unit = folder + QStringLiteral("/x.service");
  const QString timer = folder + QStringLiteral("/x.timer");
  // Used twice, since the first removal takes both files away.
  const auto write = [&] {
    writeFile(unit, "[Service]\nExecStart=/bin/true\n");
    writeFile(timer, "[Timer]\nOnCalendar=daily\n");
  };
  write();
  // Four records separated by blank lines, one for the service and one for each name that could
  // trigger it. The socket and the path unit are not found, so the timer is the one trigger to act
  // on.
  answer("show",
         ("Id=x.service\nLoadState=loaded\nActiveState=active\nUnitFileState=static\nFragmentPath=" + unit.toUtf8() +
          "\nTriggers=\nTriggeredBy=x.timer\n\nId=x.timer\nLoadState=loaded\nActiveState=active\n"
          "UnitFileState=enabled\nFragmentPath=" + timer.toUtf8() +
          "\nTriggers=x.service\nTriggeredBy=\n\nId=x.socket\nLoadState=not-found\nActiveState=inactive\n\n"
          "Id=x.path\nLoadState=not-found\nActiveState=inactive\n"),
         0);
  LaunchItem item;
  item.label = QStringLiteral("x.service");
  item.plistPath = unit;
  item.kind = LaunchItemKind::daemon;
  item.scope = LaunchItemScope::global;
  item.isLoaded = true;

  EXPECT_EQ(LaunchItemActions::runPrivileged(LaunchItemAction::unload, item), R::succeeded());
  ASSERT_EQ(pkexecArguments().size(), 5);
  // The timer is stopped before the service; in the other order it could start the service again
  // in between. Disable names the timer alone, because the service is static and has no enablement
  // to take away.
  EXPECT_EQ(pkexecArguments()[4], systemctl() + QStringLiteral(" stop -- x.timer x.service && ") + systemctl() +
                                      QStringLiteral(" disable -- x.timer"));

  ::unlink(QFile::encodeName(root.filePath(QStringLiteral("pkexec.log"))).constData());
  ::unlink(QFile::encodeName(root.filePath(QStringLiteral("systemctl.log"))).constData());
  EXPECT_EQ(LaunchItemActions::removePrivileged(item), R::succeeded());
  // For removal, disable names the service as well, static or not, while unload left it out.
  EXPECT_EQ(systemctlCalls(), QStringLiteral("[stop][--][x.timer][x.service]\n[disable][--][x.timer][x.service]\n"
                                             "[daemon-reload]\n"));
  EXPECT_FALSE(QFileInfo::exists(unit));
  EXPECT_FALSE(QFileInfo::exists(timer));
  EXPECT_EQ(fileBytes(trashFiles() + QStringLiteral("/x.service")), QByteArray("[Service]\nExecStart=/bin/true\n"));
  EXPECT_EQ(fileBytes(trashFiles() + QStringLiteral("/x.timer")), QByteArray("[Timer]\nOnCalendar=daily\n"));
  ASSERT_EQ(pkexecArguments().size(), 5);
  EXPECT_TRUE(pkexecArguments()[4].contains(SystemActions::shellQuoted({QStringLiteral("/bin/rm"), QStringLiteral("-f"),
                                                                         QStringLiteral("--"), timer})));
  // These files would appear if a shell ran one of the substitutions in the folder's name. Both
  // the current folder and the temporary root are checked, as either could be the place where they
  // land.
  for (const char* name : {"pwned", "pwned2"}) {
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QLatin1String(name)))) << name;
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QLatin1String(name)))) << name;
  }

  // The timer is swapped for a link after its copy was made: the unit goes, the link stays, and
  // the timer's copy leaves the Trash again.
  write();
  // Empties the Trash so that the new copies get their plain names again and the checks below
  // cannot be met by the earlier ones.
  QDir(trashFiles()).removeRecursively();
  QDir(trashInfo()).removeRecursively();
  const QString target = root.filePath(QStringLiteral("precious"));
  writeFile(target, "precious");
  // The fake pkexec runs this before the line it was given, which places the swap exactly between
  // the user's copy and root's deletion.
  qputenv("FAKE_PKEXEC_BEFORE",
          SystemActions::shellQuoted({QStringLiteral("/bin/rm"), QStringLiteral("--"), timer}).toUtf8() + " && " +
              SystemActions::shellQuoted({QStringLiteral("/bin/ln"), QStringLiteral("-s"), QStringLiteral("--"), target,
                                          timer})
                  .toUtf8());
  const auto partly = LaunchItemActions::removePrivileged(item);
  qunsetenv("FAKE_PKEXEC_BEFORE");
  // The unit itself went, so the answer opens with what was done and then names the file that
  // stayed, in the words printed by the line's own guard.
  EXPECT_EQ(partly, R::failed(QStringLiteral("moved to the Trash, but not all of what goes with it: ") + timer +
                              QStringLiteral(" changed after it was copied to the Trash; it was not removed.")));
  EXPECT_FALSE(QFileInfo::exists(unit));
  EXPECT_TRUE(QFileInfo(timer).isSymLink());
  EXPECT_EQ(fileBytes(target), QByteArray("precious"));
  EXPECT_TRUE(QFileInfo::exists(trashFiles() + QStringLiteral("/x.service")));
  // A copy whose original was not deleted is taken back together with its .trashinfo; otherwise
  // the Trash would list a file that was not removed.
  EXPECT_FALSE(QFileInfo::exists(trashFiles() + QStringLiteral("/x.timer")));
  EXPECT_FALSE(QFileInfo::exists(trashInfo() + QStringLiteral("/x.timer.trashinfo")));
}

// Three ways in which the deletion does not happen: the user cancels, the file changes after it
// was copied, and pkexec is missing. Each must leave the original path alone and take back the
// copy already made.
TEST_F(LaunchItemActionsTest, PrivilegedRemovalKeepsTheOriginalWhenNotDone) {
  const LaunchItem item = job(QStringLiteral("example.service"), LaunchItemKind::daemon, true, "contents");
  const auto trashIsEmpty = [&] {
    // Hidden entries and broken links count too: QDir's default filter would pass over them and
    // call a folder empty that still holds a leftover.
    return QDir(trashFiles()).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot) &&
           QDir(trashInfo()).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
  };

  qputenv("FAKE_PKEXEC_STATUS", "126");
  EXPECT_EQ(LaunchItemActions::removePrivileged(item), R::cancelled());
  EXPECT_EQ(fileBytes(item.plistPath), QByteArray("contents"));
  EXPECT_TRUE(trashIsEmpty());
  qunsetenv("FAKE_PKEXEC_STATUS");

  // the unit file is swapped for a link to another file after it was copied
  const QString target = root.filePath(QStringLiteral("precious"));
  writeFile(target, "precious");
  // Puts the swap after the copy and before the deletion: the unit file is removed and a link to
  // `precious` takes its name.
  qputenv("FAKE_PKEXEC_BEFORE",
          SystemActions::shellQuoted({QStringLiteral("/bin/rm"), QStringLiteral("--"), item.plistPath}).toUtf8() +
              " && " +
              SystemActions::shellQuoted(
                  {QStringLiteral("/bin/ln"), QStringLiteral("-s"), QStringLiteral("--"), target, item.plistPath})
                  .toUtf8());
  const auto refused = LaunchItemActions::removePrivileged(item);
  // Here the unit itself was not removed, so the message does not begin with "moved to the Trash"
  // as it does when only a trigger stays.
  EXPECT_EQ(refused, R::failed(item.plistPath +
                               QStringLiteral(" changed after it was copied to the Trash; it was not removed.")));
  EXPECT_TRUE(QFileInfo(item.plistPath).isSymLink());
  EXPECT_EQ(fileBytes(target), QByteArray("precious"));
  EXPECT_TRUE(trashIsEmpty());
  qunsetenv("FAKE_PKEXEC_BEFORE");

  // no pkexec: nothing removed, nothing left in the Trash
  QFile::remove(item.plistPath);
  // The path was a link until the line above removed it. Written through that link, the bytes
  // would have gone into `precious` instead of a new unit file.
  writeFile(item.plistPath, "contents");
  SystemActions::Environment env;
  env.pkexec = root.filePath(QStringLiteral("no-pkexec"));
  SystemActions::setEnvironment(env);
  EXPECT_EQ(LaunchItemActions::removePrivileged(item).kind, PrivilegedResult::Kind::failed);
  EXPECT_EQ(fileBytes(item.plistPath), QByteArray("contents"));
  EXPECT_TRUE(trashIsEmpty());
}

// The files folder of the Trash is a link to another place. The removal must notice this before it
// copies anything, and so before pkexec is asked: the unit stays, no password is requested, and
// nothing is written where the link points.
TEST_F(LaunchItemActionsTest, TrashFolderSwappedForALinkIsRefused) {
  const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  // Only the info folder is made as a real one; `files` must not exist yet, or the link could not
  // be created under its name.
  ASSERT_TRUE(QDir().mkpath(trashInfo()));
  ASSERT_TRUE(QFile::link(elsewhere, trashFiles()));
  const LaunchItem item = job(QStringLiteral("example.service"), LaunchItemKind::daemon, false, "contents");
  const auto result = LaunchItemActions::removePrivileged(item);
  EXPECT_EQ(result.kind, PrivilegedResult::Kind::failed);
  EXPECT_TRUE(result.message.startsWith(QStringLiteral("The Trash folder"))) << result.message.toStdString();
  EXPECT_EQ(fileBytes(item.plistPath), QByteArray("contents"));
  EXPECT_TRUE(pkexecArguments().isEmpty());
  EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

// A file name that is not UTF-8 (with quote, percent and backslash too): the privileged line
// and the Trash reach the file by its bytes, never by its shown text.
TEST_F(LaunchItemActionsTest, ANameThatIsNotUtf8IsReachedByItsBytes) {
  // systemd takes only plain names for units: the hostile bytes are in the folder.
  const QByteArray folder = QFile::encodeName(jobs()) + "/caf\xe9 50% it's \\n";
  // Made with the system call because the name has to reach the kernel as bytes. The lone byte e9
  // is not valid UTF-8, so a trip through QString would not bring it back.
  ASSERT_TRUE(::mkdir(folder.constData(), 0755) == 0 || errno == EEXIST);
  const QByteArray path = folder + "/job.service";
  using namespace LaunchItemActions;
  struct Case {
    const char* what;
    std::function<R(const LaunchItem&)> act;
    LaunchItemKind kind;
  };
  const Case cases[] = {
      {"remove", [](const LaunchItem& i) { return removeUnprivileged(i); }, LaunchItemKind::agent},
      {"privileged remove", [](const LaunchItem& i) { return removePrivileged(i); }, LaunchItemKind::daemon},
  };
  // Each round creates the file again, because a successful removal takes it away, and clears the
  // info folder, so that exactly one .trashinfo is found afterwards.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(trashInfo()).removeRecursively();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    LaunchItem item;
    item.label = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
    // The decoded path is good enough to show but no longer leads to the file; nativePath below
    // carries the bytes that do.
    item.plistPath = QFile::decodeName(path);
    item.kind = c.kind;
    item.scope = c.kind == LaunchItemKind::daemon ? LaunchItemScope::global : LaunchItemScope::user;
    item.nativePath = path;
    EXPECT_EQ(c.act(item), R::succeeded());
    // Checked through the byte path: QFile::exists on the decoded name would report a missing file
    // even if the removal had done nothing.
    EXPECT_NE(::access(path.constData(), F_OK), 0);
    const QStringList infos = QDir(trashInfo()).entryList(QDir::Files);
    ASSERT_EQ(infos.size(), 1);
    // The encoding works on the raw bytes, so e9 is written as %E9 and the percent sign in the
    // name as %25, and the original path can be recovered exactly.
    EXPECT_TRUE(fileBytes(trashInfo() + QLatin1Char('/') + infos[0]).contains("Path=" + path.toPercentEncoding("/")));
  }
}

// One unit as the manager would describe it. The arguments are the id, ActiveState, UnitFileState
// and, last, LoadState, which most cases leave as loaded.
LaunchUnitState unitState(const char* id, const char* active, const char* file, const char* load = "loaded") {
  LaunchUnitState s;
  s.id = QString::fromUtf8(id);
  s.activeState = QString::fromUtf8(active);
  s.unitFileState = QString::fromUtf8(file);
  s.loadState = QString::fromUtf8(load);
  return s;
}

// Marks the facts as answered, so that commands() goes by them; facts without an answer stand for
// a manager that could not be asked.
LaunchUnitFacts facts(LaunchUnitState unit, QList<LaunchUnitState> triggers = {}) {
  LaunchUnitFacts f;
  f.answered = true;
  f.unit = std::move(unit);
  f.triggers = std::move(triggers);
  return f;
}

// What each action runs, from what the manager said of the unit and its triggers.
TEST(LaunchItemActionsFacts, CommandsFollowTheManagersAnswer) {
  using A = LaunchItemAction;
  const auto K = LaunchItemKind::agent;
  const LaunchUnitState timer = unitState("timed.timer", "active", "enabled");
  const LaunchUnitState socket = unitState("sock.socket", "active", "enabled");
  struct Case {
    const char* what;
    A action;
    LaunchItem item;
    LaunchUnitFacts facts;
    L commands;
  };
  // Triggers come before the service in each call. A static service with a trigger is left out of
  // enable and disable on load and unload, because the trigger carries the enablement; on removal
  // it would be named too. In the first case neither the item nor the service is running, yet both
  // are stopped, since the active timer would start the service later.
  const QList<Case> cases{
      {"stop a timer-driven service: the timer stops and is disabled too", A::unload,
       item("timed.service", K, false, false), facts(unitState("timed.service", "inactive", "static"), {timer}),
       {words({"--user", "stop", "--", "timed.timer", "timed.service"}),
        words({"--user", "disable", "--", "timed.timer"})}},
      {"start it again: the timer is started and enabled, the static service only started", A::load,
       item("timed.service", K, false, false),
       facts(unitState("timed.service", "inactive", "static"), {unitState("timed.timer", "inactive", "disabled")}),
       {words({"--user", "start", "--", "timed.timer", "timed.service"}),
        words({"--user", "enable", "--", "timed.timer"})}},
      {"remove a socket-activated service: both stopped and disabled", A::remove,
       item("sock.service", K, true, true), facts(unitState("sock.service", "active", "disabled"), {socket}),
       {words({"--user", "stop", "--", "sock.socket", "sock.service"}),
        words({"--user", "disable", "--", "sock.socket", "sock.service"})}},
      {"start a mask: unmasked, started, enabled", A::load, item("m.service", K, false, false),
       facts(unitState("m.service", "inactive", "masked", "masked")),
       {words({"--user", "unmask", "--", "m.service"}), words({"--user", "start", "--", "m.service"}),
        words({"--user", "enable", "--", "m.service"})}},
      {"start a static unit alone: enable lets systemctl say that nothing starts it", A::load,
       item("s.service", K, false, false), facts(unitState("s.service", "inactive", "static")),
       {words({"--user", "start", "--", "s.service"}), words({"--user", "enable", "--", "s.service"})}},
      {"start an enabled unit: only started", A::load, item("e.service", K, false, true),
       facts(unitState("e.service", "inactive", "enabled")), {words({"--user", "start", "--", "e.service"})}},
      {"stop a disabled running unit: only stopped", A::unload, item("d.service", K, true, false),
       facts(unitState("d.service", "active", "disabled")), {words({"--user", "stop", "--", "d.service"})}},
      {"remove a stopped linked unit: disable removes the link", A::remove, item("l.service", K, false, false),
       facts(unitState("l.service", "inactive", "linked")), {words({"--user", "disable", "--", "l.service"})}},
      {"an instance acts as a unit", A::load, item("t@one.service", K, false, false),
       facts(unitState("t@one.service", "inactive", "disabled")),
       {words({"--user", "start", "--", "t@one.service"}), words({"--user", "enable", "--", "t@one.service"})}},
  };
  for (const Case& c : cases) EXPECT_EQ(LaunchItemActions::commands(c.action, c.item, c.facts), c.commands) << c.what;
}

// No fixture here, so no fake systemctl is in place: what is refused has to be refused before any
// program is started.
TEST(LaunchItemActionsFacts, RefusalsSayWhy) {
  LaunchItem templ = item("t@.service", LaunchItemKind::agent, false, false);
  LaunchItem mask = item("m.service", LaunchItemKind::agent, false, false);
  // disabledInPlist is what marks this item as masked for the refusal check; the label alone says
  // nothing of it.
  mask.disabledInPlist = true;
  EXPECT_EQ(LaunchItemActions::refusal(LaunchItemAction::load, templ),
            QStringLiteral("t@.service is a template: only its instances (such as t@name.service) can be started or "
                           "removed."));
  EXPECT_TRUE(LaunchItemActions::refusal(LaunchItemAction::remove, templ));
  EXPECT_EQ(LaunchItemActions::refusal(LaunchItemAction::remove, mask),
            QStringLiteral("m.service is masked: removing the mask would bring back the unit it hides. Start it to "
                           "unmask it."));
  // Load is allowed because it unmasks the unit first, as the refusal's own text advises. Unload
  // is not refused either.
  EXPECT_FALSE(LaunchItemActions::refusal(LaunchItemAction::load, mask));
  EXPECT_FALSE(LaunchItemActions::refusal(LaunchItemAction::unload, mask));
  EXPECT_EQ(LaunchItemActions::runUnprivileged(LaunchItemAction::load, templ).kind, PrivilegedResult::Kind::failed);

  // A name systemd rejects gets no action at all, and no command reaches systemctl; an instance is a unit.
  const struct {
    // The two long names stand on either side of the limit: 250 letters and the six of .timer make
    // 256 bytes, one too many, while 249 and six make 255 and pass. The first name holds a
    // right-to-left override, which makes it display differently from what it is. An instance
    // needs something before its @, so @one.service is refused, but a second @ is allowed.
    QString label;
    bool refused;
  } names[] = {{QStringLiteral("evil\u202Eecivres.service"), true}, {QStringLiteral("has space.service"), true},
               {QStringLiteral("noType"), true},
               {QStringLiteral("@one.service"), true},
               {QString(250, QLatin1Char('a')) + QStringLiteral(".timer"), true},  // 255 bytes is the most
               {QString(249, QLatin1Char('a')) + QStringLiteral(".timer"), false},
               {QStringLiteral("t@one@two.service"), false},
               {QStringLiteral("a-b_c:d\\x2e.socket"), false}};
  for (const auto& n : names) {
    const LaunchItem unit = item(n.label.toUtf8().constData(), LaunchItemKind::agent, true, true);
    for (const LaunchItemAction action : {LaunchItemAction::load, LaunchItemAction::unload, LaunchItemAction::remove}) {
      // Refusal must not depend on the action here, and commands() has to be empty as well, so
      // that a caller who skips the refusal check still has nothing to run.
      const std::optional<QString> why = LaunchItemActions::refusal(action, unit);
      EXPECT_EQ(why.has_value(), n.refused) << n.label.toStdString() << " " << toRaw(action).toStdString();
      if (n.refused) {
        EXPECT_TRUE(why->startsWith("systemd does not accept this name")) << why->toStdString();
        EXPECT_TRUE(LaunchItemActions::commands(action, unit).isEmpty());
      }
    }
  }
}

TEST(LaunchItemActionsFacts, ShowOutputIsParsedIntoTheUnitAndItsTriggers) {
  // Records are separated by blank lines and hold Key=value pairs. The service's own TriggeredBy
  // is empty, so the timer has to be recognised from its own record.
  const QString show = QStringLiteral(
      "Id=timed.service\nLoadState=loaded\nActiveState=inactive\nUnitFileState=static\n"
      "FragmentPath=/u/timed.service\nDropInPaths=/u/timed.service.d/a.conf /u/timed.service.d/b.conf\n"
      "Triggers=\nTriggeredBy=\n\n"
      "Id=timed.timer\nLoadState=loaded\nActiveState=inactive\nUnitFileState=disabled\nFragmentPath=/u/timed.timer\n"
      "Triggers=timed.service\nTriggeredBy=\n\n"
      "Id=timed.socket\nLoadState=not-found\nActiveState=inactive\nUnitFileState=\nTriggers=\n\n"
      "Id=timed.path\nLoadState=masked\nActiveState=inactive\nUnitFileState=masked\nTriggers=timed.service\n");
  const LaunchUnitFacts f = LaunchUnitFacts::parse(QStringLiteral("timed.service"), show);
  ASSERT_TRUE(f.answered);
  EXPECT_TRUE(f.unit.isStatic());
  // The manager gives the drop-ins as one value with spaces between the paths; parsing must split
  // it.
  EXPECT_EQ(f.unit.dropInPaths, (QStringList{"/u/timed.service.d/a.conf", "/u/timed.service.d/b.conf"}));
  ASSERT_EQ(f.triggers.size(), 1);  // the missing socket and the masked path start nothing
  EXPECT_EQ(f.triggers[0].id, QStringLiteral("timed.timer"));
  // names() puts the triggers first, the order in which the stop commands need them.
  EXPECT_EQ(f.names(), (QStringList{"timed.timer", "timed.service"}));
  // The id decides which record is the unit. Without a record for it there is no answer, even
  // though the output holds other units.
  EXPECT_FALSE(LaunchUnitFacts::parse(QStringLiteral("other.service"), show).answered);
  EXPECT_EQ(LaunchUnitFacts::triggerCandidates(QStringLiteral("a@b.service")),
            (QStringList{"a@b.timer", "a@b.socket", "a@b.path"}));
}

// The Trash is where the freedesktop Trash specification puts it: $XDG_DATA_HOME, else $HOME.
TEST(TrashTest, LocationFollowsTheEnvironment) {
  // Both variables are changed for the whole process, so they are put back at the end. hadData is
  // kept apart because an unset and an empty XDG_DATA_HOME read alike through isEmpty.
  const QByteArray data = qgetenv("XDG_DATA_HOME"), home = qgetenv("HOME");
  const bool hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", "/srv/data");
  qputenv("HOME", "/srv/home");
  EXPECT_EQ(Trash::userTrash(), QStringLiteral("/srv/data/Trash"));
  // The XDG base directory rules accept absolute paths only, so a relative value counts as unset
  // and the home folder is used.
  qputenv("XDG_DATA_HOME", "relative/is/ignored");
  EXPECT_EQ(Trash::userTrash(), QStringLiteral("/srv/home/.local/share/Trash"));
  qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Trash::userTrash(), QStringLiteral("/srv/home/.local/share/Trash"));
  EXPECT_EQ(Trash::filesDirectory(QStringLiteral("/t")), QStringLiteral("/t/files"));
  // If the variable was not set at the start, nothing needs doing: the unset above already left it
  // that way.
  if (hadData) qputenv("XDG_DATA_HOME", data);
  qputenv("HOME", home);
}

// A unit's drop-in folder on another file system than the Trash goes whole, files and links.
TEST_F(LaunchItemActionsTest, DropInFolderAcrossFileSystems) {
  // As in the single-file test, a copy is needed only when the devices differ, so the test is
  // skipped where /dev/shm shares one with the temporary folder.
  struct stat home {
  }, shm{};
  ASSERT_EQ(::stat(QFile::encodeName(root.path()).constData(), &home), 0);
  if (::stat("/dev/shm", &shm) != 0 || shm.st_dev == home.st_dev) GTEST_SKIP() << "no second file system";
  QTemporaryDir other(QStringLiteral("/dev/shm/quorvane-XXXXXX"));
  ASSERT_TRUE(other.isValid());
  const QString path = other.filePath(QStringLiteral("x.service"));
  writeFile(path, "unit");
  // The nested folder shows that the copy goes down the whole tree rather than taking the top
  // level alone.
  ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".d/deeper")));
  writeFile(path + QStringLiteral(".d/10-a.conf"), "a");
  writeFile(path + QStringLiteral(".d/deeper/b"), "b");
  // The link points at a real file outside the folder. A copy that followed it would put that
  // file's contents in the Trash, and a deletion that followed it would reach the target.
  ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), path + QStringLiteral(".d/link.conf")));
  LaunchItem item;
  item.label = QStringLiteral("x.service");
  item.plistPath = path;
  EXPECT_EQ(LaunchItemActions::removeUnprivileged(item), R::succeeded());
  EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".d")));
  EXPECT_EQ(fileBytes(trashFiles() + QStringLiteral("/x.service.d/10-a.conf")), QByteArray("a"));
  EXPECT_EQ(fileBytes(trashFiles() + QStringLiteral("/x.service.d/deeper/b")), QByteArray("b"));
  // The link arrives as a link with its target text unchanged.
  EXPECT_EQ(QFileInfo(trashFiles() + QStringLiteral("/x.service.d/link.conf")).symLinkTarget(),
            QStringLiteral("/etc/passwd"));
  EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/etc/passwd")));
}

}  // namespace
