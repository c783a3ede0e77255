#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/LaunchItemActions.h"
#include "services/LaunchItemScanner.h"
#include "services/SystemActions.h"

namespace {

using R = PrivilegedResult;

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// A home with a Trash, a folder of jobs, the fake launchctl answering from `answers` and
// the fake pkexec running lines as the caller.
class LaunchItemActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(jobs()));
    LaunchItemScanner::Environment env;
    env.home = root.filePath(QStringLiteral("home"));
    env.folders = LaunchdFolders::forHome(env.home);
    env.uid = 501;
    env.launchctl = testsupport::fixture(QStringLiteral("tools/launchctl"));
    LaunchItemScanner::setEnvironment(env);
    SystemActions::Environment system;
    system.pkexec = testsupport::fixture(QStringLiteral("tools/pkexec"));
    SystemActions::setEnvironment(system);
    qputenv("FAKE_LAUNCHCTL_ANSWERS", answers.path().toUtf8());
    qputenv("FAKE_LAUNCHCTL_LOG", root.filePath(QStringLiteral("launchctl.log")).toUtf8());
    qputenv("FAKE_PKEXEC_LOG", root.filePath(QStringLiteral("pkexec.log")).toUtf8());
  }
  void TearDown() override {
    SystemActions::setEnvironment({});
    for (const char* name : {"FAKE_LAUNCHCTL_ANSWERS", "FAKE_LAUNCHCTL_LOG", "FAKE_PKEXEC_LOG", "FAKE_PKEXEC_STATUS",
                             "FAKE_PKEXEC_BEFORE"})
      qunsetenv(name);
  }

  QString jobs() const { return root.filePath(QStringLiteral("Library/LaunchDaemons")); }
  QString launchctl() const { return LaunchItemScanner::environment().launchctl; }
  QString trashFiles() const { return Trash::filesDirectory(LaunchItemScanner::environment().home); }
  QString trashInfo() const { return Trash::infoDirectory(LaunchItemScanner::environment().home); }

  // The fake launchctl answers `key` with this output and status.
  void answer(const char* key, const QByteArray& output, int status) {
    writeFile(answers.filePath(QLatin1String(key) + QStringLiteral(".out")), output);
    writeFile(answers.filePath(QLatin1String(key) + QStringLiteral(".status")), QByteArray::number(status));
  }
  QString launchctlCalls() const { return QString::fromUtf8(readAll(root.filePath(QStringLiteral("launchctl.log")))); }
  QStringList pkexecArguments() const {
    QStringList args = QString::fromUtf8(readAll(root.filePath(QStringLiteral("pkexec.log")))).split(QChar(u'\0'));
    args.removeLast();
    return args;
  }

  LaunchItem job(const QString& name, LaunchItemKind kind, bool loaded, const QByteArray& bytes = "<plist/>") {
    const QString path = jobs() + QLatin1Char('/') + name;
    writeFile(path, bytes);
    LaunchItem item({{QStringLiteral("Label"), QStringLiteral("com.example.job")}}, path, kind,
                    kind == LaunchItemKind::daemon ? LaunchItemScope::global : LaunchItemScope::user);
    item.isLoaded = loaded;
    return item;
  }

  QTemporaryDir root;
  QTemporaryDir answers;
};

TEST_F(LaunchItemActionsTest, CommandLists) {
  const QString p = QStringLiteral("/L/job.plist");
  LaunchItem agent({{QStringLiteral("Label"), QStringLiteral("-w")}}, p, LaunchItemKind::agent,
                   LaunchItemScope::global);
  LaunchItem daemon({{QStringLiteral("Label"), QStringLiteral("d")}}, p, LaunchItemKind::daemon, LaunchItemScope::user);
  using L = QList<QStringList>;
  const auto s = [](const char* text) { return QString::fromLatin1(text); };
  EXPECT_EQ(LaunchItemActions::commands(LaunchItemAction::load, agent),
            (L{{s("bootstrap"), s("gui/501"), p}, {s("load"), s("-w"), p}}));
  // a label starting with "-" is only ever part of "<domain>/<label>"
  EXPECT_EQ(LaunchItemActions::commands(LaunchItemAction::unload, agent),
            (L{{s("bootout"), s("gui/501/-w")}, {s("unload"), s("-w"), p}}));
  EXPECT_EQ(LaunchItemActions::commands(LaunchItemAction::load, daemon),
            (L{{s("bootstrap"), s("system"), p}, {s("load"), s("-w"), p}}));
  EXPECT_EQ(LaunchItemActions::commands(LaunchItemAction::unload, daemon),
            (L{{s("bootout"), s("system/d")}, {s("unload"), s("-w"), p}}));
  EXPECT_EQ(LaunchItemActions::commands(LaunchItemAction::remove, daemon), L{});
  daemon.isLoaded = true;
  EXPECT_EQ(LaunchItemActions::commands(LaunchItemAction::remove, daemon), (L{{s("bootout"), s("system/d")}}));
}

TEST_F(LaunchItemActionsTest, UnprivilegedLoadAndUnload) {
  const LaunchItem agent = job(QStringLiteral("job.plist"), LaunchItemKind::agent, true);
  const QString p = agent.plistPath;

  answer("bootout", "Boot-out failed: 3: No such process\n", 3);
  EXPECT_EQ(LaunchItemActions::runUnprivileged(LaunchItemAction::unload, agent), R::succeeded());
  EXPECT_EQ(launchctlCalls(), QStringLiteral("[bootout][gui/501/com.example.job]\n[unload][-w][%1]\n").arg(p));

  answer("bootstrap", "Bootstrap failed: 5: Input/output error\n", 5);
  answer("load", "Load failed: nothing\n", 1);
  EXPECT_EQ(LaunchItemActions::runUnprivileged(LaunchItemAction::load, agent),
            R::failed(QStringLiteral("Bootstrap failed: 5: Input/output error")));

  answer("bootstrap", "", 5);
  EXPECT_EQ(LaunchItemActions::runUnprivileged(LaunchItemAction::load, agent),
            R::failed(QStringLiteral("launchctl exited with status 5.")));

  LaunchItem notLoaded = agent;
  notLoaded.isLoaded = false;
  EXPECT_EQ(LaunchItemActions::runUnprivileged(LaunchItemAction::remove, notLoaded),
            R::failed(QStringLiteral("launchctl failed.")));

  auto env = LaunchItemScanner::environment();
  env.launchctl = root.filePath(QStringLiteral("no-launchctl"));
  LaunchItemScanner::setEnvironment(env);
  EXPECT_EQ(LaunchItemActions::runUnprivileged(LaunchItemAction::load, agent),
            R::failed(QStringLiteral("launchctl was not found at %1.").arg(env.launchctl)));
}

TEST_F(LaunchItemActionsTest, PrivilegedLoadRunsOneLine) {
  const LaunchItem daemon = job(QStringLiteral("it's a job.plist"), LaunchItemKind::daemon, false);
  const QString quoted = QStringLiteral("'") + jobs() + QStringLiteral("/it'\\''s a job.plist'");
  answer("bootstrap", "Bootstrap failed: 5: Input/output error\n", 5);

  EXPECT_EQ(LaunchItemActions::runPrivileged(LaunchItemAction::load, daemon), R::succeeded());
  const QStringList args = pkexecArguments();
  ASSERT_EQ(args.size(), 5);
  EXPECT_EQ(args[4], launchctl() + QStringLiteral(" bootstrap system ") + quoted + QStringLiteral(" || ") +
                         launchctl() + QStringLiteral(" load -w ") + quoted);
  EXPECT_EQ(launchctlCalls(), QStringLiteral("[bootstrap][system][%1]\n[load][-w][%1]\n").arg(daemon.plistPath));

  answer("load", "Load failed: 5\n", 5);
  EXPECT_EQ(LaunchItemActions::runPrivileged(LaunchItemAction::load, daemon),
            R::failed(QStringLiteral("Bootstrap failed: 5: Input/output error\nLoad failed: 5")));

  qputenv("FAKE_PKEXEC_STATUS", "126");
  EXPECT_EQ(LaunchItemActions::runPrivileged(LaunchItemAction::unload, daemon), R::cancelled());
  EXPECT_FALSE(launchctlCalls().contains(QStringLiteral("bootout")));
}

TEST(TrashTest, CandidateNames) {
  const auto name = [](const char* n, int attempt) { return Trash::candidateName(QString::fromUtf8(n), attempt); };
  EXPECT_EQ(name("com.example.job.plist", 1), QStringLiteral("com.example.job.plist"));
  EXPECT_EQ(name("com.example.job.plist", 2), QStringLiteral("com.example.job 2.plist"));
  EXPECT_EQ(name("com.example.job.plist", 3), QStringLiteral("com.example.job 3.plist"));
  EXPECT_EQ(name("job", 2), QStringLiteral("job 2"));
  EXPECT_EQ(name(".hidden", 2), QStringLiteral(".hidden 2"));
}

TEST_F(LaunchItemActionsTest, UnprivilegedRemovalMovesToTheTrash) {
  const LaunchItem item = job(QStringLiteral("com.example.job.plist"), LaunchItemKind::agent, false, "first");
  EXPECT_EQ(LaunchItemActions::removeUnprivileged(item), R::succeeded());
  EXPECT_EQ(launchctlCalls(), QString());  // not loaded: no bootout
  EXPECT_FALSE(QFile::exists(item.plistPath));
  EXPECT_EQ(readAll(trashFiles() + QStringLiteral("/com.example.job.plist")), QByteArray("first"));
  const QByteArray info = readAll(trashInfo() + QStringLiteral("/com.example.job.plist.trashinfo"));
  EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + QFile::encodeName(item.plistPath) + "\nDeletionDate="))
      << info.toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(trashFiles()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // loaded, and the unload fails: the file still goes, and the answer says what stayed
  LaunchItem loaded = job(QStringLiteral("com.example.job.plist"), LaunchItemKind::agent, true, "second");
  answer("bootout", "Boot-out failed: 5: Input/output error\n", 5);
  EXPECT_EQ(
      LaunchItemActions::removeUnprivileged(loaded),
      R::failed(QStringLiteral("moved to the Trash, but could not unload: Boot-out failed: 5: Input/output error")));
  EXPECT_EQ(launchctlCalls(), QStringLiteral("[bootout][gui/501/com.example.job]\n"));
  EXPECT_EQ(readAll(trashFiles() + QStringLiteral("/com.example.job 2.plist")), QByteArray("second"));

  EXPECT_EQ(LaunchItemActions::removeUnprivileged(loaded).kind, PrivilegedResult::Kind::failed);  // already gone
}

TEST_F(LaunchItemActionsTest, UnprivilegedRemovalAcrossFileSystems) {
  struct stat home {
  }, shm{};
  ASSERT_EQ(::stat(QFile::encodeName(root.path()).constData(), &home), 0);
  if (::stat("/dev/shm", &shm) != 0 || shm.st_dev == home.st_dev) GTEST_SKIP() << "no second file system";
  QTemporaryDir other(QStringLiteral("/dev/shm/quorvane-XXXXXX"));
  ASSERT_TRUE(other.isValid());
  const QString path = other.filePath(QStringLiteral("My Job.plist"));
  writeFile(path, "elsewhere");
  const LaunchItem item({}, path, LaunchItemKind::agent, LaunchItemScope::user);
  EXPECT_EQ(LaunchItemActions::removeUnprivileged(item), R::succeeded());
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(readAll(trashFiles() + QStringLiteral("/My Job.plist")), QByteArray("elsewhere"));
  EXPECT_TRUE(readAll(trashInfo() + QStringLiteral("/My Job.plist.trashinfo")).contains("/My%20Job.plist"));
}

TEST_F(LaunchItemActionsTest, PrivilegedRemovalCopiesAsUserAndDeletesAsRoot) {
  ASSERT_TRUE(QDir().mkpath(trashFiles()));
  writeFile(trashFiles() + QStringLiteral("/com.example.job.plist"), "older");
  const LaunchItem item = job(QStringLiteral("com.example.job.plist"), LaunchItemKind::daemon, false, "contents");

  EXPECT_EQ(LaunchItemActions::removePrivileged(item), R::succeeded());
  EXPECT_FALSE(QFile::exists(item.plistPath));
  EXPECT_EQ(readAll(trashFiles() + QStringLiteral("/com.example.job 2.plist")), QByteArray("contents"));
  EXPECT_TRUE(QFile::exists(trashInfo() + QStringLiteral("/com.example.job 2.plist.trashinfo")));
  EXPECT_EQ(launchctlCalls(), QString());  // not loaded: the line is only the removal
  const QStringList args = pkexecArguments();
  ASSERT_EQ(args.size(), 5);
  EXPECT_TRUE(args[4].startsWith(QStringLiteral("if [ \"$(/usr/bin/stat -c %d:%i:%f -- ") + item.plistPath))
      << args[4].toStdString();

  // a third copy of the same name, and a failing unload
  const LaunchItem loaded = job(QStringLiteral("com.example.job.plist"), LaunchItemKind::daemon, true, "third");
  answer("bootout", "Boot-out failed: 5: Input/output error\n", 5);
  EXPECT_EQ(
      LaunchItemActions::removePrivileged(loaded),
      R::failed(QStringLiteral("moved to the Trash, but could not unload: Boot-out failed: 5: Input/output error")));
  EXPECT_FALSE(QFile::exists(loaded.plistPath));
  EXPECT_EQ(readAll(trashFiles() + QStringLiteral("/com.example.job 3.plist")), QByteArray("third"));
  EXPECT_EQ(launchctlCalls(), QStringLiteral("[bootout][system/com.example.job]\n"));
}

TEST_F(LaunchItemActionsTest, RemovalLine) {
  LaunchItem item({{QStringLiteral("Label"), QStringLiteral("com.example.job")}}, QStringLiteral("/L/My Jobs/a.plist"),
                  LaunchItemKind::daemon, LaunchItemScope::global);
  const QString removal = QStringLiteral(
      "if [ \"$(/usr/bin/stat -c %d:%i:%f -- '/L/My Jobs/a.plist' 2>/dev/null)\" = 66305:1234:81a4 ]; "
      "then /bin/rm -f -- '/L/My Jobs/a.plist' || exit 3; "
      "else printf '%s\\n' '/L/My Jobs/a.plist changed after it was copied to the Trash; it was not removed.' >&2; "
      "exit 3; fi");
  EXPECT_EQ(LaunchItemActions::removalCommand(item, {66305, 1234, 0100644}), removal);
  item.isLoaded = true;
  EXPECT_EQ(LaunchItemActions::removalCommand(item, {66305, 1234, 0100644}),
            launchctl() + QStringLiteral(" bootout system/com.example.job; u=$?; ") + removal +
                QStringLiteral("; [ \"$u\" -eq 0 ] || exit 4"));
}

TEST_F(LaunchItemActionsTest, PrivilegedRemovalKeepsTheOriginalWhenNotDone) {
  const LaunchItem item = job(QStringLiteral("com.example.job.plist"), LaunchItemKind::daemon, true, "contents");
  const auto trashIsEmpty = [&] {
    return QDir(trashFiles()).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot) &&
           QDir(trashInfo()).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
  };

  qputenv("FAKE_PKEXEC_STATUS", "126");
  EXPECT_EQ(LaunchItemActions::removePrivileged(item), R::cancelled());
  EXPECT_EQ(readAll(item.plistPath), QByteArray("contents"));
  EXPECT_TRUE(trashIsEmpty());
  qunsetenv("FAKE_PKEXEC_STATUS");

  // the property list is swapped for a link to another file after it was copied
  const QString target = root.filePath(QStringLiteral("precious"));
  writeFile(target, "precious");
  qputenv("FAKE_PKEXEC_BEFORE",
          SystemActions::shellQuoted({QStringLiteral("/bin/rm"), QStringLiteral("--"), item.plistPath}).toUtf8() +
              " && " +
              SystemActions::shellQuoted(
                  {QStringLiteral("/bin/ln"), QStringLiteral("-s"), QStringLiteral("--"), target, item.plistPath})
                  .toUtf8());
  const auto refused = LaunchItemActions::removePrivileged(item);
  EXPECT_EQ(refused, R::failed(item.plistPath +
                               QStringLiteral(" changed after it was copied to the Trash; it was not removed.")));
  EXPECT_TRUE(QFileInfo(item.plistPath).isSymLink());
  EXPECT_EQ(readAll(target), QByteArray("precious"));
  EXPECT_TRUE(trashIsEmpty());
  qunsetenv("FAKE_PKEXEC_BEFORE");

  // no pkexec: nothing removed, nothing left in the Trash
  QFile::remove(item.plistPath);
  writeFile(item.plistPath, "contents");
  SystemActions::Environment env;
  env.pkexec = root.filePath(QStringLiteral("no-pkexec"));
  SystemActions::setEnvironment(env);
  EXPECT_EQ(LaunchItemActions::removePrivileged(item).kind, PrivilegedResult::Kind::failed);
  EXPECT_EQ(readAll(item.plistPath), QByteArray("contents"));
  EXPECT_TRUE(trashIsEmpty());
}

TEST_F(LaunchItemActionsTest, TrashFolderSwappedForALinkIsRefused) {
  const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  ASSERT_TRUE(QDir().mkpath(trashInfo()));
  ASSERT_TRUE(QFile::link(elsewhere, trashFiles()));
  const LaunchItem item = job(QStringLiteral("com.example.job.plist"), LaunchItemKind::daemon, false, "contents");
  const auto result = LaunchItemActions::removePrivileged(item);
  EXPECT_EQ(result.kind, PrivilegedResult::Kind::failed);
  EXPECT_TRUE(result.message.startsWith(QStringLiteral("The Trash folder"))) << result.message.toStdString();
  EXPECT_EQ(readAll(item.plistPath), QByteArray("contents"));
  EXPECT_TRUE(pkexecArguments().isEmpty());
  EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

// A file name that is not UTF-8 (with quote, percent and backslash too): launchctl, the
// privileged line and the Trash all reach the file by its bytes, never by its shown text.
TEST_F(LaunchItemActionsTest, ANameThatIsNotUtf8IsReachedByItsBytes) {
  const QByteArray path = QFile::encodeName(jobs()) + "/caf\xe9 50% it's \\n.plist";
  const QByteArray log = QFile::encodeName(root.filePath(QStringLiteral("launchctl.log")));
  answer("bootout", "", 3);  // so unload goes on to the command that names the file
  using A = LaunchItemAction;
  using namespace LaunchItemActions;
  struct Case {
    const char* what;
    std::function<R(const LaunchItem&)> act;
    LaunchItemKind kind;
    QByteArray calls;
    bool removed;
  };
  const Case cases[] = {
      {"load", [](const LaunchItem& i) { return runUnprivileged(A::load, i); }, LaunchItemKind::agent,
       "[bootstrap][gui/501][" + path + "]\n", false},
      {"privileged load", [](const LaunchItem& i) { return runPrivileged(A::load, i); }, LaunchItemKind::daemon,
       "[bootstrap][system][" + path + "]\n", false},
      {"unload", [](const LaunchItem& i) { return runUnprivileged(A::unload, i); }, LaunchItemKind::agent,
       "[bootout][gui/501/com.example.job]\n[unload][-w][" + path + "]\n", false},
      {"privileged unload", [](const LaunchItem& i) { return runPrivileged(A::unload, i); }, LaunchItemKind::daemon,
       "[bootout][system/com.example.job]\n[unload][-w][" + path + "]\n", false},
      {"remove", [](const LaunchItem& i) { return removeUnprivileged(i); }, LaunchItemKind::agent, "", true},
      {"privileged remove", [](const LaunchItem& i) { return removePrivileged(i); }, LaunchItemKind::daemon, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(log.constData());
    QDir(trashInfo()).removeRecursively();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    LaunchItem item({{QStringLiteral("Label"), QStringLiteral("com.example.job")}}, QFile::decodeName(path), c.kind,
                    c.kind == LaunchItemKind::daemon ? LaunchItemScope::global : LaunchItemScope::user);
    item.nativePath = path;
    EXPECT_EQ(c.act(item), R::succeeded());
    EXPECT_EQ(readAll(QFile::decodeName(log)), c.calls);
    EXPECT_EQ(::access(path.constData(), F_OK) != 0, c.removed);
    if (c.removed) {
      const QStringList infos = QDir(trashInfo()).entryList(QDir::Files);
      ASSERT_EQ(infos.size(), 1);
      EXPECT_TRUE(readAll(trashInfo() + QLatin1Char('/') + infos[0]).contains("Path=" + path.toPercentEncoding("/")));
    }
  }
}

}  // namespace
