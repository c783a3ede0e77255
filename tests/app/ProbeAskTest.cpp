#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

#include "models/ChatId.h"
#include "platform/CodeSignatureReader.h"
#include "platform/UserDefaults.h"
#include "services/ChatArchive.h"
#include "viewmodels/AskStore.h"
#include "support/ProcessGroupScan.h"
#include "support/TestSupport.h"

namespace {

// quorvane-probe ask in a home of its own, with the fake tool as the custom claude path.
struct ProbeHome {
  // nobody must reach the home: TMPDIR may sit in a folder only root can enter.
  QTemporaryDir dir{(::getuid() == 0 && !testsupport::folderOthersCanReach().isEmpty()
                         ? testsupport::folderOthersCanReach()
                         : QDir::tempPath()) +
                    QStringLiteral("/probe-home-XXXXXX")};
  QString config = dir.path() + QStringLiteral("/config");
  QString data = dir.path() + QStringLiteral("/data");
  QString runtime = dir.path() + QStringLiteral("/run");
  QString record = dir.path() + QStringLiteral("/record");

  // The tools are refused to root, so under root (as on CI) the probe runs as nobody in a home
  // that nobody owns.
  bool asRoot = ::getuid() == 0;
  bool asNobody = false;

  ProbeHome() {
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    UserDefaults settings(QString::fromLatin1(UserDefaults::kAppDomain), config + QStringLiteral("/Quorvane"));
    settings.setObject(testsupport::fixture(QStringLiteral("askstore/claude")), QStringLiteral("AskCustomPath.claude"));
  }

  QString program = QStringLiteral(QUORVANE_BINARY_DIR "/quorvane-probe");

  // Under root the probe runs as nobody, which needs the home, the probe and the fake tool where
  // it can reach them: a checkout under /root is out of its reach, so those are copied in.
  void dropRoot() {
    if (!asRoot) return;
    if (testsupport::folderOthersCanReach().isEmpty())
      GTEST_SKIP() << "nobody can reach TMPDIR, /tmp or /var/tmp";
    ASSERT_TRUE(dir.isValid());
    if (!testsupport::othersCanReach(program)) {
      const QString copy = dir.path() + QStringLiteral("/quorvane-probe");
      ASSERT_TRUE(QFile::copy(program, copy));
      program = copy;
    }
    const QString tool = testsupport::fixture(QStringLiteral("askstore/claude"));
    if (!testsupport::othersCanReach(tool)) {
      const QString copy = dir.path() + QStringLiteral("/claude");
      ASSERT_TRUE(QFile::copy(tool, copy));
      UserDefaults settings(QString::fromLatin1(UserDefaults::kAppDomain), config + QStringLiteral("/Quorvane"));
      settings.setObject(copy, QStringLiteral("AskCustomPath.claude"));
    }
    ASSERT_EQ(QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), dir.path()}),
              0);
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/bin/setpriv")).isExecutable());
    asNobody = true;
  }

  struct Run {
    int status = -1;
    QString out, err;
  };

  Run run(const QStringList& args, const QStringList& extraEnvironment = {}) {
    QProcess probe;
    start(probe, args, extraEnvironment);
    return finish(probe);
  }

  void start(QProcess& probe, const QStringList& args, const QStringList& extraEnvironment = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("FAKE_RECORD"), record);
    for (const QString& pair : extraEnvironment) env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    probe.setProcessEnvironment(env);
    if (asNobody)
      probe.start(QStringLiteral("/usr/bin/setpriv"),
                  QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups"), program, QStringLiteral("ask")} +
                      args);
    else
      probe.start(program, QStringList{QStringLiteral("ask")} + args);
  }

  static Run finish(QProcess& probe) {
    Run result;
    if (!probe.waitForFinished(60000)) {
      probe.kill();
      probe.waitForFinished();
      return result;
    }
    result.status = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -2;
    result.out = QString::fromUtf8(probe.readAllStandardOutput());
    result.err = QString::fromUtf8(probe.readAllStandardError());
    return result;
  }

  QString recorded() {
    QFile f(record);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  QList<ChatMessage> chat(const QString& id) {
    ChatArchive reader(data + QStringLiteral("/Quorvane/Chats"), [](const QString&) {}, true);
    const std::optional<QUuid> parsed = ChatId::parse(id);
    return parsed ? reader.load(*parsed).messages.value_or(QList<ChatMessage>()) : QList<ChatMessage>();
  }
};

// Stops the test where dropRoot() skipped or failed it.
#define DROP_ROOT(home)                                                                       \
  do {                                                                                        \
    (home).dropRoot();                                                                        \
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;           \
  } while (false)

QString chatIdOf(const QString& err) {
  for (const QString& line : err.split(QLatin1Char('\n')))
    if (line.startsWith(QStringLiteral("chat "))) return line.mid(5);
  return {};
}

TEST(ProbeAskTest, RootIsRefusedTheTools) {
  ProbeHome home;
  if (!home.asRoot) GTEST_SKIP() << "needs root";
  const ProbeHome::Run refused = home.run({QStringLiteral("q"), QStringLiteral("--grant")});
  EXPECT_EQ(refused.status, 3);
  EXPECT_TRUE(refused.err.contains(QStringLiteral("Not available in administrator mode")));
  EXPECT_FALSE(QFile::exists(home.record));
}

TEST(ProbeAskTest, AsksThroughTheStoreWithConsentAsStored) {
  ProbeHome home;
  DROP_ROOT(home);
  const ProbeHome::Run refused = home.run({QStringLiteral("what runs?")});
  EXPECT_EQ(refused.status, 4) << refused.err.toStdString();
  EXPECT_TRUE(refused.err.contains(QStringLiteral("--grant")));
  EXPECT_FALSE(QFile::exists(home.record));

  const ProbeHome::Run first = home.run({QStringLiteral("what"), QStringLiteral("runs?"), QStringLiteral("--grant")});
  ASSERT_EQ(first.status, 0) << first.err.toStdString();
  EXPECT_EQ(first.out, QStringLiteral("The answer is 42.\n"));
  const QString input = home.recorded();
  EXPECT_TRUE(input.contains(QStringLiteral("cwd=") + home.runtime + QStringLiteral("/quorvane/ask\n")));
  EXPECT_TRUE(input.contains(QStringLiteral("MACHINE SNAPSHOT")));
  EXPECT_TRUE(input.contains(QStringLiteral("QUESTION\nwhat runs?")));
  const QString id = chatIdOf(first.err);
  ASSERT_FALSE(id.isEmpty());
  EXPECT_EQ(home.chat(id).size(), 2);

  // Consent was stored; the follow-up carries the earlier turns into the same chat.
  const ProbeHome::Run second = home.run({QStringLiteral("and then?"), QStringLiteral("--chat"), id},
                                         {QStringLiteral("FAKE_FAIL=please login first")});
  EXPECT_EQ(second.status, 1);
  EXPECT_TRUE(second.err.contains(QStringLiteral("not logged in"))) << second.err.toStdString();
  EXPECT_TRUE(home.recorded().contains(QStringLiteral("EARLIER IN THIS CONVERSATION\nUser: what runs?")));
  const QList<ChatMessage> messages = home.chat(id);
  ASSERT_EQ(messages.size(), 4);
  EXPECT_EQ(messages.last().role, ChatMessage::Role::failure);

  const ProbeHome::Run unknown =
      home.run({QStringLiteral("q"), QStringLiteral("--chat"), ChatId::text(QUuid::createUuid())});
  EXPECT_EQ(unknown.status, 2);
}

// Without --chat the probe asks in the chat the window would reopen; it waits for that chat's
// turns to be read instead of failing as if they were unreadable.
TEST(ProbeAskTest, AsksInTheRestoredChatOnceItIsRead) {
  ProbeHome home;
  DROP_ROOT(home);
  const ProbeHome::Run first = home.run({QStringLiteral("first"), QStringLiteral("--grant")});
  ASSERT_EQ(first.status, 0) << first.err.toStdString();
  const QString id = chatIdOf(first.err);

  const ProbeHome::Run second = home.run({QStringLiteral("second")});
  ASSERT_EQ(second.status, 0) << second.err.toStdString();
  EXPECT_EQ(chatIdOf(second.err), id);
  EXPECT_TRUE(home.recorded().contains(QStringLiteral("EARLIER IN THIS CONVERSATION\nUser: first")));
  EXPECT_EQ(home.chat(id).size(), 4);
}

// The answer and the error text are the tool's: escape sequences are shown, never obeyed.
TEST(ProbeAskTest, TheToolsTextCannotDriveTheTerminal) {
  ProbeHome home;
  DROP_ROOT(home);
  const QString hostile = QStringLiteral("\x1b]0;owned\x07\x1b[2Jclear\u202Eevil");
  const ProbeHome::Run answered =
      home.run({QStringLiteral("q"), QStringLiteral("--grant")}, {QStringLiteral("FAKE_ANSWER=") + hostile});
  ASSERT_EQ(answered.status, 0) << answered.err.toStdString();
  EXPECT_FALSE(answered.out.contains(QChar(0x1b)));
  EXPECT_FALSE(answered.out.contains(QChar(0x07)));
  EXPECT_FALSE(answered.out.contains(QChar(0x202E)));
  EXPECT_TRUE(answered.out.contains(QStringLiteral("\\u001b]0;owned\\u0007\\u001b[2Jclear\\u202eevil")))
      << answered.out.toStdString();

  const ProbeHome::Run failed =
      home.run({QStringLiteral("q")}, {QStringLiteral("FAKE_FAIL=") + hostile});
  EXPECT_EQ(failed.status, 1);
  EXPECT_FALSE(failed.err.contains(QChar(0x1b)));
  EXPECT_TRUE(failed.err.contains(QStringLiteral("\\u001b[2Jclear"))) << failed.err.toStdString();
}

// While the window holds the archive, the chat could not be saved: the probe says so, fails and
// sends nothing.
TEST(ProbeAskTest, RefusesWhileTheArchiveIsHeld) {
  ProbeHome home;
  DROP_ROOT(home);
  const QString folder = home.data + QStringLiteral("/Quorvane/Chats");
  auto held = ChatArchive::open(folder, [](const QString&) {});
  ASSERT_TRUE(held);
  const ProbeHome::Run refused = home.run({QStringLiteral("q"), QStringLiteral("--grant")});
  EXPECT_NE(refused.status, 0);
  EXPECT_TRUE(refused.err.contains(QStringLiteral("could not be saved"))) << refused.err.toStdString();
  EXPECT_TRUE(chatIdOf(refused.err).isEmpty());
  EXPECT_FALSE(QFile::exists(home.record));
}

// A settings folder the user made read-only keeps its mode and its file; the probe says once
// that nothing is saved there, and the chat, in a folder it may write, is saved.
TEST(ProbeAskTest, SaysOnceThatAReadOnlySettingsFolderIsNotWritten) {
  ProbeHome home;
  DROP_ROOT(home);
  const QString folder = home.config + QStringLiteral("/Quorvane");
  const QString file = folder + QStringLiteral("/") + QString::fromLatin1(UserDefaults::kAppDomain) + QStringLiteral(".json");
  QFile before(file);
  ASSERT_TRUE(before.open(QIODevice::ReadOnly));
  const QByteArray kept = before.readAll();
  before.close();
  ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
  const ProbeHome::Run asked = home.run({QStringLiteral("q"), QStringLiteral("--grant")});
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(asked.status, 0) << asked.err.toStdString();
  const QString said = folder + QStringLiteral(" is read-only, so nothing is saved there");
  EXPECT_EQ(asked.err.count(said), 1) << asked.err.toStdString();
  QFile after(file);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), kept);
  EXPECT_EQ(home.chat(chatIdOf(asked.err)).size(), 2);
}

// The snapshot sent carries the findings that follow from the package checks of its refresh,
// which end after the refresh: an unpackaged program listening on every interface is named.
TEST(ProbeAskTest, TheSnapshotWaitsForThePackageChecks) {
  ProbeHome home;
  // A copy of the interpreter is a file no package installed.
  const QString interpreter = QFileInfo(QStringLiteral("/usr/bin/python3")).canonicalFilePath();
  if (interpreter.isEmpty()) GTEST_SKIP() << "python3 is not installed";
  const QString copy = home.dir.path() + QStringLiteral("/exposed-check");
  ASSERT_TRUE(QFile::copy(interpreter, copy));
  if (CodeSignatureReader::read(copy).kind != SigningKind::unsigned_)
    GTEST_SKIP() << "this system's package database cannot be read, so nothing is known to be unpackaged";
  DROP_ROOT(home);

  QProcess listener;
  const QStringList script{QStringLiteral("-c"),
                           QStringLiteral("import socket, sys\n"
                                          "s = socket.socket()\n"
                                          "s.bind(('0.0.0.0', 0))\n"
                                          "s.listen(1)\n"
                                          "print(s.getsockname()[1], flush=True)\n"
                                          "sys.stdin.read()\n")};
  // The probe must be able to read the listener's executable: as nobody, it runs as nobody.
  if (home.asNobody)
    listener.start(QStringLiteral("/usr/bin/setpriv"),
                   QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                               QStringLiteral("--clear-groups"), copy} +
                       script);
  else
    listener.start(copy, script);
  ASSERT_TRUE(listener.waitForStarted());
  ASSERT_TRUE(testsupport::waitUntil([&] { return listener.canReadLine() || listener.state() != QProcess::Running; }, 30000));
  const int port = QString::fromUtf8(listener.readLine()).trimmed().toInt();
  ASSERT_GT(port, 0) << listener.readAllStandardError().toStdString();
  const QString pid = QStringLiteral("PID ") + QString::number(listener.processId());

  const ProbeHome::Run asked = home.run({QStringLiteral("q"), QStringLiteral("--grant")});
  listener.closeWriteChannel();
  listener.waitForFinished();
  ASSERT_EQ(asked.status, 0) << asked.err.toStdString();
  EXPECT_FALSE(asked.err.contains(QStringLiteral("had not ended"))) << asked.err.toStdString();
  bool named = false;
  for (const QString& line : home.recorded().split(QLatin1Char('\n')))
    if (line.startsWith(QStringLiteral("critical | Unpackaged binary listening on all interfaces | ")) &&
        line.endsWith(pid))
      named = true;
  EXPECT_TRUE(named) << home.recorded().toStdString();
}

qint64 recordedGroup(const QString& record) {
  QFile f(record);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray first = f.readLine().trimmed();
  return first.startsWith("group=") ? first.mid(6).toLongLong() : 0;
}

// A logout's SIGTERM (or SIGHUP) stops the question as quitting the window does (the quit's turn is
// written, not "Stopped."), and even a probe killed
// outright leaves no part of the tool's group running, helpers that ignore SIGTERM included.
TEST(ProbeAskTest, TheToolsGroupEndsWithTheProbe) {
  for (const int signal : {SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(signal);
    ProbeHome home;
    DROP_ROOT(home);
    QProcess probe;
    home.start(probe, {QStringLiteral("q"), QStringLiteral("--grant")}, {QStringLiteral("FAKE_HANG=1")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(home.record + QStringLiteral(".hang")); }, 60000));
    const qint64 group = recordedGroup(home.record);
    ASSERT_GT(group, 0);
    ASSERT_FALSE(runningGroupMembers(group).isEmpty());
    ::kill(pid_t(probe.processId()), signal);
    const ProbeHome::Run ended = ProbeHome::finish(probe);
    if (signal != SIGKILL) {
      EXPECT_EQ(ended.status, 128 + signal) << ended.err.toStdString();
      EXPECT_TRUE(ended.err.contains(QStringLiteral("stopped by signal"))) << ended.err.toStdString();
      // The question was saved before the probe left, then the turn a quit writes, as the window's quit does.
      const QList<ChatMessage> messages = home.chat(chatIdOf(ended.err));
      ASSERT_EQ(messages.size(), 2);
      EXPECT_EQ(messages.last().role, ChatMessage::Role::failure);
      EXPECT_EQ(messages.last().text, AskStore::quitText());
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return runningGroupMembers(group).isEmpty(); }, 20000))
        << "left running: " << runningGroupMembers(group).size();
  }
}

}  // namespace
