/*
 * Checks the text made from a finding and its delivery over D-Bus. PrivateBus starts a daemon and
 * hands out two connections: one carries FakeNotificationServer, the other goes to the
 * DBusNotifier under test. A posted finding travels as a Notify call, is recorded in the fake's
 * list, and its reply brings back the id that a later post of the same finding replaces. Calls and
 * replies arrive later, so the tests wait for them before reading either side. The last test swaps
 * the shared notifier instead and needs no bus.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>

#include "platform/Notifications.h"
#include "platform/linux/DBusNotifier.h"

namespace {

// A bus daemon of the test's own, so parallel test processes never compete for the service name.
class PrivateBus {
 public:
  // Failure is not thrown: when the daemon is missing, does not start or prints nothing, address_
  // stays empty and isValid() is false. Check that before calling connect(). With --nofork the
  // daemon stays the direct child, so the destructor's kill reaches it.
  PrivateBus() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) return;
    process_.start(daemon, {QStringLiteral("--config-file=") + testsupport::fixture(QStringLiteral("dbus/session.conf")),
                            QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!process_.waitForStarted(5000)) return;
    // Waits for a whole line, since the address may arrive in pieces. It gives up when the daemon
    // exits or stays silent for 5 seconds.
    while (!process_.canReadLine() && process_.waitForReadyRead(5000)) {
    }
    address_ = QString::fromUtf8(process_.readLine()).trimmed();
  }
  ~PrivateBus() {
    // Qt keeps connections in a process-wide table by name, so they outlive their QDBusConnection
    // objects until removed here. This comes before the daemon is killed.
    for (const auto& name : names_) QDBusConnection::disconnectFromBus(name);
    process_.kill();
    process_.waitForFinished(5000);
  }
  bool isValid() const { return !address_.isEmpty(); }
  // Names must differ within a test: connectToBus returns the existing connection for a name
  // already in use, and server and client would then be the same peer.
  QDBusConnection connect(const QString& name) {
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
  }

 private:
  QProcess process_;
  QString address_;
  QStringList names_;
};

struct Shown {
  QString app;
  uint replacesId;
  QString summary;
  QString body;
  QVariantMap hints;
};

// Answers Notify like a desktop notification server: a fresh id, or the id it replaces.
class FakeNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  QList<Shown> shown;

 public Q_SLOTS:
  // Qt derives the D-Bus signature from the parameter types and their order, so the unused ones
  // have to stay for calls to match this slot.
  uint Notify(const QString& app, uint replacesId, const QString& icon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
    Q_UNUSED(icon);
    Q_UNUSED(actions);
    Q_UNUSED(timeout);
    shown << Shown{app, replacesId, summary, body, hints};
    // Ids start at 41, as last_ is raised before use. An id of 0 is never handed out, because 0 in
    // replacesId means that nothing is replaced.
    return replacesId != 0 ? replacesId : ++last_;
  }

 private:
  uint last_ = 40;
};

Finding finding(FindingRule rule, const QString& name, QList<qint32> pids) {
  Finding f;
  f.rule = rule;
  f.key = QStringLiteral("name:") + name;
  f.processName = name;
  f.pids = pids;
  return f;
}

TEST(NotificationsTest, Content) {
  struct Case {
    QList<qint32> pids;
    const char* body;
  };
  // A single pid is shown, several are only counted, and with none the name stands alone without
  // the separator.
  const Case cases[] = {{{812}, "node \u00B7 PID 812"}, {{}, "node"}, {{1, 2, 3}, "node \u00B7 3 processes"}};
  for (const auto& c : cases)
    EXPECT_EQ(Notifications::content(finding(FindingRule::unsignedExposed, QStringLiteral("node"), c.pids)).body,
              QString::fromUtf8(c.body));

  Finding job = finding(FindingRule::newLaunchJob, QStringLiteral("agent"), {5});
  EXPECT_EQ(Notifications::content(job).title, QStringLiteral("Service added recently"));
  // A non-empty override takes the place of the title that comes from the rule.
  job.titleOverride = QStringLiteral("User service added today");
  EXPECT_EQ(Notifications::content(job).title, QStringLiteral("User service added today"));
}

TEST(NotificationsTest, PostsToTheServiceAndReplacesPerFinding) {
  PrivateBus bus;
  ASSERT_TRUE(bus.isValid()) << "dbus-daemon (scripts/setup installs it) could not be started";
  QDBusConnection server = bus.connect(QStringLiteral("notifications-server"));
  QDBusConnection client = bus.connect(QStringLiteral("notifications-client"));
  ASSERT_TRUE(server.isConnected() && client.isConnected());

  DBusNotifier notifier(client);
  // Asked once before the service is registered and once after, on the same notifier, so the
  // reason must be looked up at each call and not kept from construction.
  EXPECT_EQ(notifier.unavailableReason(), QStringLiteral("No notification service is running on the session bus."));

  FakeNotificationServer fake;
  ASSERT_TRUE(server.registerService(DBusNotifier::service));
  ASSERT_TRUE(server.registerObject(DBusNotifier::path, &fake, QDBusConnection::ExportAllSlots));
  EXPECT_EQ(notifier.unavailableReason(), std::nullopt);

  const Finding a = finding(FindingRule::unsignedExposed, QStringLiteral("node"), {812});
  const Finding b = finding(FindingRule::signatureUnverified, QStringLiteral("helper"), {9, 10});
  notifier.postNewFinding(a);
  notifier.postNewFinding(b);
  // The id is known only once the reply is in. Posting the first finding again before that would
  // leave no id to replace, and the last check would fail.
  ASSERT_TRUE(testsupport::waitUntil([&] { return notifier.notificationId(b.id()).has_value(); }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return notifier.notificationId(a.id()).has_value(); }));
  EXPECT_NE(notifier.notificationId(a.id()), notifier.notificationId(b.id()));
  notifier.postNewFinding(a);
  ASSERT_TRUE(testsupport::waitUntil([&] { return fake.shown.size() == 3; }));

  EXPECT_EQ(fake.shown[0].app, QStringLiteral("Quorvane"));
  EXPECT_EQ(fake.shown[0].summary, QStringLiteral("Unpackaged binary listening on all interfaces"));
  EXPECT_EQ(fake.shown[0].body, QStringLiteral("node \u00B7 PID 812"));
  EXPECT_EQ(fake.shown[0].hints.value(QStringLiteral("sound-name")), QStringLiteral("message-new-instant"));
  EXPECT_EQ(fake.shown[0].replacesId, 0u);
  EXPECT_EQ(fake.shown[1].body, QStringLiteral("helper \u00B7 2 processes"));
  EXPECT_EQ(fake.shown[1].replacesId, 0u);
  // The fake answers 41 for the first finding and 42 for the second; the third call then carries
  // 41 and gets it back.
  EXPECT_EQ(fake.shown[2].replacesId, *notifier.notificationId(a.id()));  // one per finding: replaced
}

// A server with body markup would render tags and entities from a process name.
TEST(NotificationsTest, BodyMarkupInANameIsEscaped) {
  PrivateBus bus;
  ASSERT_TRUE(bus.isValid());
  QDBusConnection server = bus.connect(QStringLiteral("markup-server"));
  QDBusConnection client = bus.connect(QStringLiteral("markup-client"));
  FakeNotificationServer fake;
  ASSERT_TRUE(server.registerService(DBusNotifier::service));
  ASSERT_TRUE(server.registerObject(DBusNotifier::path, &fake, QDBusConnection::ExportAllSlots));
  DBusNotifier notifier(client);
  notifier.postNewFinding(finding(FindingRule::unsignedExposed, QStringLiteral("<b>x</b>&<img src=y>"), {7}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return fake.shown.size() == 1; }));
  // Each character is escaped exactly once: "<" gives "&lt;", not "&amp;lt;", as would happen if
  // "&" were replaced after it. The separator and the pid are unchanged.
  EXPECT_EQ(fake.shown[0].body, QStringLiteral("&lt;b&gt;x&lt;/b&gt;&amp;&lt;img src=y&gt; \u00B7 PID 7"));
}

TEST(NotificationsTest, WithoutABusNothingIsPosted) {
  // An unknown name gives a QDBusConnection that is not connected. The post at the end has no
  // expectation of its own: it only has to return without a crash.
  DBusNotifier notifier(QDBusConnection(QStringLiteral("never-connected")));
  EXPECT_TRUE(notifier.unavailableReason().has_value());
  notifier.postNewFinding(finding(FindingRule::unsignedExposed, QStringLiteral("node"), {1}));
}

TEST(NotificationsTest, SharedNotifierCanBeReplaced) {
  struct Recorder : Notifier {
    QStringList ids;
    std::optional<QString> unavailableReason() override { return std::nullopt; }
    void postNewFinding(const Finding& f) override { ids << f.id(); }
  };
  auto recorder = std::make_shared<Recorder>();
  Notifications::setShared(recorder);
  Notifications::postNewFinding(finding(FindingRule::rootInbound, QStringLiteral("x"), {1}));
  // Takes the recorder out again so that it gets no findings from later tests; the local pointer
  // keeps it alive for the check below.
  Notifications::setShared(nullptr);
  // An id is the rule's name, "#" and the key, here "name:" plus the process name. No wait is
  // needed, since the recorder is called directly.
  EXPECT_EQ(recorder->ids, QStringList{QStringLiteral("rootInbound#name:x")});
}

}  // namespace

#include "NotificationsTest.moc"
