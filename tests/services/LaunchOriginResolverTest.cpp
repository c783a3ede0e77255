/*
 * Traces a process back to the definition of the service it runs in. The text of a cgroup file is
 * parsed into a unit, its kind and its manager, and that group is then looked up among the
 * definitions found in the launch folders. Two tables check the parser and the lookup apart from
 * each other, and a temporary folder in place of /proc joins the two. The last test moves an
 * injected clock to see how long the index of definitions is kept.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "services/LaunchOriginResolver.h"

namespace {

using Group = LaunchOriginResolver::ControlGroup;
using Kind = LaunchOriginResolver::ControlGroup::Kind;
using JobRef = LaunchOriginResolver::JobRef;
using Clock = std::chrono::steady_clock;

// The home and root folders both lie in the fixture tree, so the units installed on the machine
// running the tests have no influence.
LaunchFolders fixtureFolders() {
  const QString root = testsupport::fixture(QStringLiteral("systemd"));
  return LaunchFolders::standard(root + QStringLiteral("/home/.config"), root + QStringLiteral("/root"));
}

QString fixturePath(const QString& relative) { return testsupport::fixture(QStringLiteral("systemd/")) + relative; }

TEST(LaunchOriginResolverTest, ControlGroupsNameTheUnitAndItsManager) {
  struct Case {
    const char* text;
    // No value means that no line could be read as a cgroup path. The bare root is still an
    // answer, of kind other with an empty unit name.
    std::optional<Group> group;
  };
  const QList<Case> cases{
      {"0::/system.slice/nginx.service\n", Group{Kind::service, "nginx.service", false, {}}},
      {"0::/system.slice/nginx.service/worker-3\n", Group{Kind::service, "nginx.service", false, {}}},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/foo.service\n",
       Group{Kind::service, "foo.service", true, 1000u}},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox-4242.scope\n",
       Group{Kind::appScope, "app-gnome-firefox-4242.scope", true, 1000u}},
      {"0::/user.slice/user-1000.slice/session-3.scope\n", Group{Kind::session, "session-3.scope", false, {}}},
      {"0::/init.scope\n", Group{Kind::other, "init.scope", false, {}}},
      {"0::/\n", Group{Kind::other, "", false, {}}},
      // cgroup v1 and hybrid layouts: the systemd hierarchy's line, also where the unified one is the bare root
      {"12:pids:/user.slice\n1:name=systemd:/system.slice/cron.service\n0::/\n", Group{Kind::service, "cron.service", false, {}}},
      {"9:name=systemd:/user.slice/user-1001.slice/user@1001.service/app.slice/en.service\n0::/\n",
       Group{Kind::service, "en.service", true, 1001u}},
      {"1:name=systemd:/system.slice/cron.service\n0::/system.slice/nginx.service\n",
       Group{Kind::service, "nginx.service", false, {}}},
      {"1:name=systemd:/\n0::/\n", Group{Kind::other, "", false, {}}},
      {"12:pids:/user.slice\n1:name=systemd:/system.slice/cron.service\n", Group{Kind::service, "cron.service", false, {}}},
      {"", std::nullopt},
      {"garbage without a path", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LaunchOriginResolver::parseControlGroup(QString::fromUtf8(c.text)), c.group) << c.text;
}

TEST(LaunchOriginResolverTest, AServiceIsMatchedToItsListedDefinition) {
  LaunchOriginResolver resolver(fixtureFolders());
  struct Case {
    const char* what;
    Group group;
    // No value means the group is not a service. A job with an empty path is a service for which
    // no definition is listed.
    std::optional<JobRef> job;
  };
  // The uid decides between equal names: my-agent.service is found when no uid is given, but not
  // for 4242424, which is taken not to be the uid running the test. In an autostart unit's name
  // \x2d stands for a hyphen, so hidden\x2dby\x2duser leads to hidden-by-user.desktop.
  const QList<Case> cases{
      {"a daemon overridden in /etc", Group{Kind::service, "nginx.service", false, {}},
       JobRef{"nginx.service", fixturePath("root/etc/systemd/system/nginx.service")}},
      {"an instance of a template", Group{Kind::service, "getty@tty1.service", false, {}},
       JobRef{"getty@tty1.service", fixturePath("root/usr/lib/systemd/system/getty@.service")}},
      {"a user unit", Group{Kind::service, "my-agent.service", true, {}},
       JobRef{"my-agent.service", fixturePath("home/.config/systemd/user/my-agent.service")}},
      {"another user's unit is not ours of the same name", Group{Kind::service, "my-agent.service", true, 4242424u},
       JobRef{"my-agent.service", ""}},
      {"a user unit is not looked for among daemons", Group{Kind::service, "dbus.service", true, {}},
       JobRef{"dbus.service", ""}},
      {"the user's manager itself", Group{Kind::service, "user@1000.service", true, {}}, JobRef{"user@1000.service", ""}},
      {"an autostart entry's unit names the entry", Group{Kind::service, "app-hidden\\x2dby\\x2duser@autostart.service", true, {}},
       JobRef{"hidden-by-user.desktop", fixturePath("home/.config/autostart/hidden-by-user.desktop")}},
      {"a transient unit has no definition", Group{Kind::service, "run-r1234.service", false, {}},
       JobRef{"run-r1234.service", ""}},
      {"a scope is no service", Group{Kind::appScope, "app-x.scope", true, {}}, std::nullopt},
      {"a session is no service", Group{Kind::session, "session-3.scope", false, {}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(resolver.job(c.group), c.job) << c.what;
}

TEST(LaunchOriginResolverTest, ReadsTheCgroupFileOfAProcess) {
  QTemporaryDir proc;
  ASSERT_TRUE(QDir().mkpath(proc.filePath(QStringLiteral("812"))));
  QFile file(proc.filePath(QStringLiteral("812/cgroup")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("0::/system.slice/nginx.service\n");
  file.close();
  // The second argument stands in for /proc, so pid 812 is read from 812/cgroup below the
  // temporary folder.
  LaunchOriginResolver resolver(fixtureFolders(), proc.path());
  EXPECT_EQ(resolver.job(812), (JobRef{"nginx.service", fixturePath("root/etc/systemd/system/nginx.service")}));
  EXPECT_FALSE(resolver.job(813).has_value());  // gone
  // Zero and negative numbers name no single process, so they give no group.
  EXPECT_FALSE(resolver.controlGroup(0).has_value());
  EXPECT_FALSE(resolver.controlGroup(-1).has_value());

  // Only the first 64 KB are read: a unit named past them is not seen; one before them is.
  const QByteArray filler = QByteArray(70 << 10, '#') + '\n';
  // The filler is 71,680 bytes and a newline, more than the 65,536 that are read, so the unit's
  // line starts past the limit.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(filler + "0::/system.slice/nginx.service\n");
  file.close();
  // The same resolver matched this pid a moment ago, so this also shows that the cgroup file is
  // read again for each lookup.
  EXPECT_FALSE(resolver.job(812).has_value());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("0::/system.slice/nginx.service\n" + filler);
  file.close();
  EXPECT_EQ(resolver.job(812), (JobRef{"nginx.service", fixturePath("root/etc/systemd/system/nginx.service")}));
}

TEST(LaunchOriginResolverTest, ReloadsOnlyAfterAMinute) {
  QTemporaryDir root;
  const QString units = root.filePath(QStringLiteral("etc/systemd/system"));
  ASSERT_TRUE(QDir().mkpath(units));
  Clock::time_point now = Clock::now();
  // The clock captures now by reference, so changing the variable moves the resolver's time
  // without waiting.
  LaunchOriginResolver resolver(LaunchFolders::standard(root.filePath(QStringLiteral("home/.config")), root.path()),
                                QStringLiteral("/nonexistent"), [&now] { return now; });
  const Group group{Kind::service, "late.service", false, {}};
  // The index exists from here on, made before late.service was written.
  EXPECT_EQ(resolver.job(group), (JobRef{"late.service", ""}));

  QFile late(units + QStringLiteral("/late.service"));
  ASSERT_TRUE(late.open(QIODevice::WriteOnly));
  late.close();
  now += std::chrono::seconds(59);
  EXPECT_EQ(resolver.job(group), (JobRef{"late.service", ""}));  // still the kept index
  // Now exactly 60 seconds have passed, and that is enough: the limit itself already causes a
  // reload. An empty file suffices, as the unit is matched by its file name.
  now += std::chrono::seconds(1);
  EXPECT_EQ(resolver.job(group), (JobRef{"late.service", units + QStringLiteral("/late.service")}));
  now -= std::chrono::hours(1);  // a clock that went back counts as fresh
  // The index was reloaded at 60 seconds, so its age is now minus one hour. The deleted file is
  // still answered, which shows that no reload took place.
  late.remove();
  EXPECT_EQ(resolver.job(group), (JobRef{"late.service", units + QStringLiteral("/late.service")}));
}

}  // namespace
