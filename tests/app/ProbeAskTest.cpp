#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include "models/ChatId.h"
#include "platform/UserDefaults.h"
#include "services/ChatArchive.h"
#include "support/TestSupport.h"

namespace {

// quorvane-probe ask in a home of its own, with the fake tool as the custom claude path.
struct ProbeHome {
  QTemporaryDir dir;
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

  void dropRoot() {
    if (!asRoot) return;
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("FAKE_RECORD"), record);
    for (const QString& pair : extraEnvironment) env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    probe.setProcessEnvironment(env);
    const QString program = QStringLiteral(QUORVANE_BINARY_DIR "/quorvane-probe");
    if (asNobody)
      probe.start(QStringLiteral("/usr/bin/setpriv"),
                  QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups"), program, QStringLiteral("ask")} +
                      args);
    else
      probe.start(program, QStringList{QStringLiteral("ask")} + args);
    Run result;
    if (!probe.waitForFinished(60000)) {
      probe.kill();
      probe.waitForFinished();
      return result;
    }
    result.status = probe.exitCode();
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
  home.dropRoot();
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

}  // namespace
