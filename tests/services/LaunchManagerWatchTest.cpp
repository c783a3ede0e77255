// The watch and the partial answers against a real systemd user manager: each change is told by the manager's own
// signals, and what is asked again after it equals what a whole new answer says.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/SystemdManager.h"
#include "services/LaunchManagerAnswer.h"
#include "services/LaunchManagerWatch.h"
#include "support/ManagerEnvironment.h"
#include "support/TestSupport.h"
#include "support/UserManagerHarness.h"

namespace {

using LaunchItemScanner::LaunchChanges;

// Gathers what the watch tells, one changed() at a time, until the predicate holds.
class Told {
 public:
  explicit Told(LaunchManagerWatch& watch) : m_watch(watch), m_spy(&watch, &LaunchManagerWatch::changed) {}
  bool until(const std::function<bool(const LaunchChanges&)>& predicate) {
    m_seen = {};
    return testsupport::waitUntil([&] {
      if (m_spy.count() > m_count) {
        m_count = m_spy.count();
        m_seen.merge(m_watch.take());
      }
      return predicate(m_seen);
    });
  }
  const LaunchChanges& seen() const { return m_seen; }

 private:
  LaunchManagerWatch& m_watch;
  QSignalSpy m_spy;
  qsizetype m_count = 0;
  LaunchChanges m_seen;
};

bool ok(const UserManagerHarness::Result& r) { return r.exitCode == 0; }

TEST(LaunchManagerWatch, TellsEveryChangeByTheManagersSignalsAndAsksOnlyWhatChanged) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  QTemporaryDir machine;
  ASSERT_TRUE(manager->writeUnit(QStringLiteral("run.service"), "[Service]\nExecStart=/bin/sleep 600\n"));
  ASSERT_TRUE(manager->writeUnit(QStringLiteral("en.service"),
                                 "[Service]\nExecStart=/bin/sleep 600\n[Install]\nWantedBy=default.target\n"));
  ASSERT_TRUE(manager->writeUnit(QStringLiteral("tpl@.service"), "[Unit]\nDescription=instance %i\n[Service]\nExecStart=/bin/sleep 600\n"));
  ASSERT_TRUE(manager->reload());

  // Over the user bus (the probe's test covers the private socket).
  if (manager->busAddress().isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed: no user bus";
  {
    ManagerEnvironment environment(*manager, machine.path(), true);
    const SystemdManager::Connection bus = SystemdManager::Connection::user();
    ASSERT_TRUE(bus.isValid());
    EXPECT_FALSE(bus.isPeer());

    const quint64 unsubscribed = SystemdManager::callCounts(bus.name()).value(QStringLiteral("Unsubscribe"));
    {
      LaunchManagerWatch watch({manager->unitFolder()});
      Told told(watch);
      // Once subscribed, the next answer is a whole one.
      ASSERT_TRUE(told.until([](const LaunchChanges& c) { return c.user.watched && c.user.everything; }));
      EXPECT_TRUE(watch.isWatching(LaunchItemKind::agent));
      auto answer = LaunchManagerAnswer::ask(bus);
      ASSERT_TRUE(answer);

      struct Step {
        const char* what;
        std::function<bool()> act;
        std::function<bool(const LaunchChanges&)> told;
      };
      const QString run = QStringLiteral("run.service");
      const QString instance = QStringLiteral("tpl@one.service");
      const Step steps[] = {
          {"a unit starts", [&] { return ok(manager->systemctl({QStringLiteral("start"), run})); },
           [&](const LaunchChanges& c) { return c.user.units.contains(run); }},
          {"a unit stops", [&] { return ok(manager->systemctl({QStringLiteral("stop"), run})); },
           [&](const LaunchChanges& c) { return c.user.units.contains(run); }},
          {"an instance starts", [&] { return ok(manager->systemctl({QStringLiteral("start"), instance})); },
           [&](const LaunchChanges& c) { return c.user.units.contains(instance); }},
          {"a unit is enabled",
           [&] { return ok(manager->systemctl({QStringLiteral("enable"), QStringLiteral("en.service")})); },
           // The link is told of by the manager, or by the folder where systemctl wrote it beside it (no boot here).
           [](const LaunchChanges& c) { return (c.user.files || c.user.everything) && c.definitions; }},
          {"a unit file is added and the manager reloads",
           [&] {
             return manager->writeUnit(QStringLiteral("added.service"), "[Service]\nExecStart=/bin/sleep 600\n") &&
                    manager->reload();
           },
           [](const LaunchChanges& c) { return c.user.everything && c.definitions; }},
          {"a file appears in a unit folder",
           [&] { return manager->writeUnit(QStringLiteral("later.service"), "[Service]\nExecStart=/bin/true\n"); },
           [](const LaunchChanges& c) { return c.definitions && c.user.files; }},
      };
      for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.act());
        ASSERT_TRUE(told.until(step.told));
        // Only services are told of, and only what changed is asked again.
        LaunchChanges c = told.seen();
        for (const QString& unit : c.user.units) EXPECT_TRUE(unit.endsWith(QLatin1String(".service"))) << unit.toStdString();
        const quint64 listedBefore = SystemdManager::callCounts(bus.name()).value(QStringLiteral("ListUnits"));
        auto apply = [&](const LaunchChanges& changes) {
          if (changes.user.everything)
            answer = LaunchManagerAnswer::ask(bus);
          else if (!answer->update(bus, changes.user.files, changes.user.units))
            answer.reset();
          return answer.has_value();
        };
        ASSERT_TRUE(apply(c));
        if (!c.user.everything) {
          EXPECT_EQ(SystemdManager::callCounts(bus.name()).value(QStringLiteral("ListUnits")), listedBefore);
        }
        // Kept up to date by what the signals tell (the manager may still be settling), it equals a whole answer.
        ASSERT_TRUE(testsupport::waitUntil([&] {
          if (!apply(watch.take())) return false;
          const auto whole = LaunchManagerAnswer::ask(bus);
          return whole && *answer == *whole;
        }));
      }
      EXPECT_TRUE(answer->units.contains(instance));
      EXPECT_GT(answer->properties.value(instance).mainPid, 0);
      EXPECT_FALSE(answer->properties.contains(run));
      ASSERT_TRUE(ok(manager->systemctl({QStringLiteral("stop"), instance})));
    }
    // Closing the view lets the manager stop sending.
    EXPECT_EQ(SystemdManager::callCounts(bus.name()).value(QStringLiteral("Unsubscribe")), unsubscribed + 1);
  }
}

// A program the desktop started from an autostart entry runs in a scope of its own: its coming and going is told,
// so that the entry's state follows it.
TEST(LaunchManagerWatch, TellsOfTheScopeOfAProgramTheDesktopStarted) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  if (manager->busAddress().isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed: no user bus";
  QTemporaryDir machine;
  ManagerEnvironment environment(*manager, machine.path(), true);
  LaunchManagerWatch watch({manager->unitFolder()});
  Told told(watch);
  ASSERT_TRUE(told.until([](const LaunchChanges& c) { return c.user.watched && c.user.everything; }));
  const QString unit = QStringLiteral("app-gnome-scoped-4242.scope");
  const auto run = manager->run(QStringLiteral("systemd-run"),
                                {QStringLiteral("--user"), QStringLiteral("--scope"), QStringLiteral("--unit=") + unit,
                                 QStringLiteral("--"), QStringLiteral("/bin/true")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  ASSERT_TRUE(told.until([&](const LaunchChanges& c) { return c.user.units.contains(unit); }));
}

TEST(LaunchManagerWatch, WatchesTheFoldersAloneWithoutAManager) {
  QTemporaryDir folder;
  LaunchManagerWatch watch({folder.path(), folder.path() + QStringLiteral("/missing")}, false);
  Told told(watch);
  QFile file(folder.path() + QStringLiteral("/new.service"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(told.until([](const LaunchChanges& c) { return c.definitions; }));
  EXPECT_FALSE(told.seen().user.watched);
  EXPECT_FALSE(told.seen().system.watched);
}

}  // namespace
