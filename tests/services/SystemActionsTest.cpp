/*
 * Drives SystemActions with a fake pkexec, so that quoting, the administrator prompt and the
 * relaunch as root can be checked without a real dialog. The fixture points the process-wide
 * environment at the fake, which takes its orders from environment variables and logs its
 * arguments into a temporary folder. Tests then compare the returned result with that log, and an
 * absent log means that no prompt was reached. The relaunch tests add a root-owned copy of a
 * program as the running image and change its owner, mode or path to see when elevation is
 * refused.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "services/SystemActions.h"

namespace {

// Points pkexec at the fake and records what it is given.
class SystemActionsTest : public ::testing::Test {
 protected:
  // The child process inherits the environment, which is how the fake learns where to log. No
  // status is set here, so by default the fake runs the line it is given.
  void SetUp() override {
    SystemActions::Environment env;
    env.pkexec = testsupport::fixture(QStringLiteral("tools/pkexec"));
    SystemActions::setEnvironment(env);
    qputenv("FAKE_PKEXEC_LOG", log.filePath(QStringLiteral("pkexec")).toUtf8());
  }
  // Both the settings and the variables outlive the test, so a status left behind would decide the
  // outcome of the next one.
  void TearDown() override {
    SystemActions::setEnvironment({});
    for (const char* name : {"FAKE_PKEXEC_LOG", "FAKE_PKEXEC_STATUS", "FAKE_PKEXEC_BEFORE"}) qunsetenv(name);
  }
  // Arguments of every pkexec call, in order.
  QStringList pkexecArguments() const {
    QFile file(log.filePath(QStringLiteral("pkexec")));
    // No log file means that pkexec was not started, which reads as an empty list.
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Each argument ends in a NUL, which no argument can contain. "a", NUL, "b", NUL splits into
    // "a", "b" and an empty piece, and the empty piece is dropped.
    QStringList args = QString::fromUtf8(file.readAll()).split(QChar(u'\0'));
    args.removeLast();
    return args;
  }
  // A new fixture object is made for each test, so each starts with an empty log folder.
  QTemporaryDir log;
};

TEST(ShellQuotedTest, Table) {
  struct Case {
    QStringList arguments;
    QString line;
  };
  // Words made of harmless characters stay bare, and the rest go into single quotes. An apostrophe
  // closes the quotes, is escaped, and opens them again, so it's becomes 'it'\''s'. An empty
  // argument must become '' or it would vanish from the line, while an empty list gives an empty
  // line.
  const std::vector<Case> cases{
      {{QStringLiteral("/bin/launchctl"), QStringLiteral("bootout"), QStringLiteral("gui/501/com.example.job")},
       QStringLiteral("/bin/launchctl bootout gui/501/com.example.job")},
      {{QStringLiteral("/Users/u/My Jobs/a.plist")}, QStringLiteral("'/Users/u/My Jobs/a.plist'")},
      {{QStringLiteral("it's")}, QStringLiteral("'it'\\''s'")},
      {{QString()}, QStringLiteral("''")},
      {{QStringLiteral("a=b"), QStringLiteral("="), QStringLiteral("-x"), QStringLiteral("%d:%i"),
        QStringLiteral("u@h,+")},
       QStringLiteral("a=b = -x %d:%i u@h,+")},
      {{QStringLiteral("!")}, QStringLiteral("'!'")},
      {{QStringLiteral("Résumé"), QStringLiteral("日本語"), QStringLiteral("e\u0301")},
       QStringLiteral("Résumé 日本語 e\u0301")},
      {{QStringLiteral("$(reboot)"), QStringLiteral("a;b"), QStringLiteral("~"), QStringLiteral("*"),
        QStringLiteral("a\"b\\c"), QStringLiteral("tab\there")},
       QStringLiteral("'$(reboot)' 'a;b' '~' '*' 'a\"b\\c' 'tab\there'")},
      {{}, QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemActions::shellQuoted(c.arguments), c.line);
}

TEST_F(SystemActionsTest, LineReachesTheShellUnchanged) {
  QTemporaryDir dir;
  // An apostrophe, double quotes, a backslash and a dollar name in one path: the file appears
  // under this name only if the shell reads back exactly what was quoted.
  const QString target = dir.filePath(QStringLiteral("it's \"here\" \\ $HOME"));
  const QString line = SystemActions::shellQuoted({QStringLiteral("/usr/bin/touch"), QStringLiteral("--"), target});
  EXPECT_EQ(SystemActions::runAsAdministrator(line), PrivilegedResult::succeeded());
  EXPECT_TRUE(QFile::exists(target));
  const QStringList args = pkexecArguments();
  // The arguments are the shell, -c, a wrapper script, the script's $0 and the line as $1. The
  // line travels as its own argument and is not pasted into the script.
  ASSERT_EQ(args.size(), 5);
  EXPECT_EQ(args[0], QStringLiteral("/bin/sh"));
  EXPECT_EQ(args[1], QStringLiteral("-c"));
  EXPECT_EQ(args[4], line);
}

TEST_F(SystemActionsTest, OutcomesOfThePrompt) {
  using R = PrivilegedResult;
  // lineStatus is empty when the prompt ended the call before the line could run, and otherwise
  // holds the exit status of the line.
  struct Case {
    const char* name;
    const char* pkexecStatus;  // empty: the line runs as the caller
    QString line;
    PrivilegedResult result;
    std::optional<int> lineStatus;
  };
  // pkexec itself exits with 126 when the dialog is dismissed and 127 when authorization fails. A
  // line that exits with either is reported as 125, so the two sources stay apart. A failing line
  // gives its error output as the message, and a silent one gets a sentence with its status.
  const std::vector<Case> cases{
      {"success", "", QStringLiteral("true"), R::succeeded(), 0},
      {"dismissed", "126", QStringLiteral("true"), R::cancelled(), std::nullopt},
      {"not authorized", "127", QStringLiteral("true"),
       R::failed(QStringLiteral("Error executing command as another user: Not authorized")), std::nullopt},
      {"line fails with a message", "", QStringLiteral("echo 'no such job' >&2; exit 3"),
       R::failed(QStringLiteral("no such job")), 3},
      {"line fails silently", "", QStringLiteral("exit 5"),
       R::failed(QStringLiteral("The command run as administrator exited with status 5.")), 5},
      // the line's own 126 or 127 is never taken for the dialog's answer
      {"line exits 126", "", QStringLiteral("exit 126"),
       R::failed(QStringLiteral("The command run as administrator exited with status 125.")), 125},
      {"line exits 127", "", QStringLiteral("exit 127"),
       R::failed(QStringLiteral("The command run as administrator exited with status 125.")), 125},
  };
  for (const auto& c : cases) {
    // An empty string starts with its terminating NUL, so this is false for "" and the variable is
    // removed. "0" would count as a set status.
    if (*c.pkexecStatus)
      qputenv("FAKE_PKEXEC_STATUS", c.pkexecStatus);
    else
      qunsetenv("FAKE_PKEXEC_STATUS");
    const auto run = SystemActions::runLineAsAdministrator(c.line);
    EXPECT_EQ(run.result, c.result) << c.name << ": " << run.result.message.toStdString();
    EXPECT_EQ(run.lineStatus, c.lineStatus) << c.name;
    // The shorter call runs the line again and must reach the same result, without the status.
    EXPECT_EQ(SystemActions::runAsAdministrator(c.line), c.result) << c.name;
  }
}

TEST_F(SystemActionsTest, MissingCommandInTheLineIsTheLinesFailure) {
  // The shell exits with 127 for a command it cannot find. That becomes 125, so it is not mistaken
  // for a refused authorization, and the shell's own message is kept.
  const auto run = SystemActions::runLineAsAdministrator(QStringLiteral("/nonexistent/launchctl list"));
  EXPECT_EQ(run.result.kind, PrivilegedResult::Kind::failed);
  EXPECT_TRUE(run.result.message.contains(QStringLiteral("not found"))) << run.result.message.toStdString();
  EXPECT_EQ(run.lineStatus, 125);
}

TEST_F(SystemActionsTest, NoPkexecOrUnsendableLine) {
  // A process argument ends at its first NUL, so this line could not arrive whole and is refused.
  EXPECT_EQ(SystemActions::runAsAdministrator(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")),
            PrivilegedResult::failed(QStringLiteral("Quorvane could not build the authorization request.")));
  SystemActions::Environment env;
  // Nothing creates this file, so the path leads nowhere and has to appear in the message.
  env.pkexec = log.filePath(QStringLiteral("no-pkexec"));
  SystemActions::setEnvironment(env);
  EXPECT_EQ(
      SystemActions::runAsAdministrator(QStringLiteral("true")),
      PrivilegedResult::failed(
          QStringLiteral("Administrator access needs pkexec (polkit), which was not found at %1.").arg(env.pkexec)));
  // Covers both calls above: neither got as far as starting the fake.
  EXPECT_TRUE(pkexecArguments().isEmpty());
}

TEST(ElevationScriptTest, PassesOnlyDisplayVariables) {
  QProcessEnvironment env;
  env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
  env.insert(QStringLiteral("XAUTHORITY"), QStringLiteral("/home/u/.Xauthority"));
  env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/1000"));
  env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("/tmp/evil.so"));
  env.insert(QStringLiteral("PATH"), QStringLiteral("/tmp/bin"));
  // WAYLAND_DISPLAY is a name relative to XDG_RUNTIME_DIR, so wayland-0 under /run/user/1000 is
  // passed as a full path and the folder variable is left out. LD_PRELOAD and PATH are dropped.
  // The output goes to /dev/null and the program into the background, so the shell can end without
  // waiting for it.
  EXPECT_EQ(SystemActions::elevationScript(QStringLiteral("/opt/quorvane/bin/quorvane"), env),
            QStringLiteral("/usr/bin/env DISPLAY=:0 XAUTHORITY=/home/u/.Xauthority "
                           "WAYLAND_DISPLAY=/run/user/1000/wayland-0 /opt/quorvane/bin/quorvane > /dev/null 2>&1 &"));
  // With no display variables nothing stands between env and the program, and a path with a space
  // is quoted.
  EXPECT_EQ(SystemActions::elevationScript(QStringLiteral("/opt/My App/quorvane"), QProcessEnvironment()),
            QStringLiteral("/usr/bin/env '/opt/My App/quorvane' > /dev/null 2>&1 &"));
}

// The running image is stood in for by a file made here; the checks need root to own it.
class RelaunchTest : public SystemActionsTest {
 protected:
  // The base SetUp runs first because use() builds on the environment it installs. A skip here
  // keeps the test body from running.
  void SetUp() override {
    SystemActionsTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "ownership checks need root";
    // Not under the checkout, which may lie in a folder others can write (/tmp).
    const QString base = testsupport::rootOwnedFolder();
    if (base.isEmpty()) GTEST_SKIP() << "no root-owned folder to work in";
    folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/relaunch-XXXXXX"));
    ASSERT_TRUE(folder->isValid());
    // QTemporaryDir makes its folder for the owner alone; 0755 gives the layout of an installed
    // program, readable by all and writable by root.
    ASSERT_EQ(::chmod(QFile::encodeName(folder->path()).constData(), 0755), 0);
    image = folder->filePath(QStringLiteral("quorvane"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), image));
    ASSERT_EQ(::chmod(QFile::encodeName(image).constData(), 0755), 0);
    use(image);
  }
  // Starts from the current environment so that the fake pkexec stays in place. The running image
  // stays the same, and just the path the program claims to have been started from changes.
  void use(const QString& executable) {
    SystemActions::Environment env = SystemActions::environment();
    env.runningImage = image;
    env.executable = executable;
    SystemActions::setEnvironment(env);
  }
  // Gives 0 on success like chmod, so the table below can join it to chown with | and get 0 only
  // when both worked.
  static int chmodOf(const QString& path, mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode); }
  std::unique_ptr<QTemporaryDir> folder;
  QString image;
};

TEST_F(RelaunchTest, ChecksTheRunningImage) {
  EXPECT_TRUE(SystemActions::bundleMatchesRunningCode());

  // The copy has the same bytes but is another file, so identity decides and not content.
  const QString copy = folder->filePath(QStringLiteral("copy"));
  ASSERT_TRUE(QFile::copy(image, copy));
  use(copy);
  EXPECT_FALSE(SystemActions::bundleMatchesRunningCode()) << "a different file";
  EXPECT_EQ(SystemActions::elevationRefusal(),
            QStringLiteral("The file Quorvane was started from is not the program that is running, so administrator "
                           "mode is refused: start Quorvane again from where it is installed."));

  // This path ends at the very same file, yet a link on the way is enough for a refusal.
  const QString linkedFolder = folder->filePath(QStringLiteral("linked"));
  ASSERT_TRUE(QFile::link(folder->path(), linkedFolder));
  use(linkedFolder + QStringLiteral("/quorvane"));
  EXPECT_FALSE(SystemActions::bundleMatchesRunningCode()) << "reached through a link";

  // Back to the matching path, so that the refusals below can come only from owners and modes.
  use(image);
  const QByteArray native = QFile::encodeName(image);
  struct Change {
    const char* name;
    std::function<int()> apply;
    std::function<int()> undo;
  };
  // Each row gives one account besides root a way to change the program: the write bit for others,
  // the write bit for a group other than root's, ownership by uid 1234, or a writable folder, in
  // which the file could be swapped for another.
  const std::vector<Change> changes{
      {"file writable by others", [&] { return chmodOf(image, 0757); }, [&] { return chmodOf(image, 0755); }},
      {"file writable by a group", [&] { return ::chown(native.constData(), 0, 1234) | chmodOf(image, 0775); },
       [&] { return ::chown(native.constData(), 0, 0) | chmodOf(image, 0755); }},
      {"file owned by a user", [&] { return ::chown(native.constData(), 1234, 0); },
       [&] { return ::chown(native.constData(), 0, 0); }},
      {"folder writable by others", [&] { return chmodOf(folder->path(), 0777); },
       [&] { return chmodOf(folder->path(), 0755); }},
  };
  for (const auto& change : changes) {
    ASSERT_EQ(change.apply(), 0) << change.name;
    EXPECT_FALSE(SystemActions::bundleMatchesRunningCode()) << change.name;
    const ElevationResult refused = SystemActions::relaunchAsRoot();
    EXPECT_EQ(refused, ElevationResult::failed(QStringLiteral("Quorvane (%1) can be changed by an account other than "
                                                              "root, so administrator mode is refused: install it where "
                                                              "only root can write.")
                                                   .arg(image)))
        << change.name;
    // A change that is not undone would make the next row pass for the wrong reason.
    ASSERT_EQ(change.undo(), 0) << change.name;
  }
  EXPECT_TRUE(pkexecArguments().isEmpty()) << "refused before any prompt";
  // With everything undone the image is accepted again, so the refusals came from the changes
  // themselves.
  EXPECT_TRUE(SystemActions::bundleMatchesRunningCode());
}

TEST_F(RelaunchTest, LaunchesThroughThePrompt) {
  // A status that is set is returned as it is and the line is not run, so no program is really
  // started here.
  qputenv("FAKE_PKEXEC_STATUS", "0");
  EXPECT_EQ(SystemActions::relaunchAsRoot(), ElevationResult::launched());
  const QStringList args = pkexecArguments();
  ASSERT_EQ(args.size(), 5);
  // What the prompt receives is exactly the script that elevationScript builds for this image from
  // the current environment.
  EXPECT_EQ(args[4], SystemActions::elevationScript(image));
  qputenv("FAKE_PKEXEC_STATUS", "126");
  EXPECT_EQ(SystemActions::relaunchAsRoot(), ElevationResult::cancelled());
  qputenv("FAKE_PKEXEC_STATUS", "127");
  EXPECT_EQ(SystemActions::relaunchAsRoot(),
            ElevationResult::failed(QStringLiteral("Error executing command as another user: Not authorized")));
}

TEST(ExecutablePathTest, FromTheRunningImage) {
  // On Linux /proc/self/exe is a link to the file of the running process.
  EXPECT_EQ(SystemActions::executablePath(), QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
  SystemActions::Environment env;
  // An image link that cannot be read gives an empty path, and the relaunch stops there with its
  // own message.
  env.runningImage = QStringLiteral("/nonexistent");
  SystemActions::setEnvironment(env);
  EXPECT_EQ(SystemActions::executablePath(), QString());
  EXPECT_EQ(SystemActions::relaunchAsRoot(),
            ElevationResult::failed(QStringLiteral("Quorvane could not locate its own executable.")));
  // This test has no fixture to clean up after it, so it resets the environment itself.
  SystemActions::setEnvironment({});
}

}  // namespace
