// The Launch view's refresh against a real systemd user manager: driven by the manager's signals, it shows each
// change without polling, and with nothing changing it asks the manager nothing at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/SystemdManager.h"
#include "services/LaunchManagerWatch.h"
#include "support/ManagerEnvironment.h"
#include "support/UserManagerHarness.h"
#include "viewmodels/StoreFixture.h"

namespace {

using storetest::StoreHarness;

// The user manager's methods that cost it work: every listing and property read.
quint64 queries(const QString& connection) {
  const auto counts = SystemdManager::callCounts(connection);
  quint64 sum = 0;
  for (const char* method : {"ListUnits", "ListUnitsByPatterns", "GetAll"})
    sum += counts.value(QString::fromLatin1(method));
  return sum;
}

std::optional<LaunchItem> itemNamed(const ProcessListViewModel& store, const QString& label) {
  for (const LaunchItem& item : store.launchItems())
    if (item.label == label) return item;
  return std::nullopt;
}

QString stateOf(const ProcessListViewModel& store, const QString& label) {
  const auto item = itemNamed(store, label);
  return item ? item->stateText() : QString();
}

// The real launch services over the harness's manager, the rest of the machine canned.
struct ManagedStore {
  StoreHarness h;
  LaunchManagerWatch* watch = nullptr;
  std::unique_ptr<QSignalSpy> told;

  ProcessListViewModel& make() {
    ProcessListServices s = h.services();
    s.launchDefinitions = [] { return LaunchItemScanner::definitions(); };
    s.launchLiveState = [](const QList<LaunchItem>& d) { return LaunchItemScanner::liveState(d); };
    s.launchLiveUpdate = [](const QList<LaunchItem>& d, const LaunchItemScanner::LiveState& previous,
                            const LaunchItemScanner::LaunchChanges& changes) {
      return LaunchItemScanner::liveState(d, previous, changes);
    };
    s.launchWatch = [this] {
      auto made = std::make_unique<LaunchManagerWatch>(LaunchItemScanner::directories());
      watch = made.get();
      told = std::make_unique<QSignalSpy>(watch, &LaunchManagerWatch::changed);
      return made;
    };
    h.store = std::make_unique<ProcessListViewModel>(s);
    return *h.store;
  }

  // A paused store showing Launch, once its watch is live and what it told is shown.
  ProcessListViewModel* startLaunch() {
    ProcessListViewModel& store = make();
    store.setInterval(RefreshInterval::paused);
    store.setMode(AppMode::launchAgents);
    store.start();
    return settled() ? &store : nullptr;
  }

  // The watch is live and what it told has been asked and shown.
  bool settled() {
    return testsupport::waitUntil([&] {
      return watch && watch->isWatching(LaunchItemKind::agent) && told->count() > 0 && !h.store->isRefreshingLaunch();
    });
  }

  // A refresh of the view as the refresh loop makes it.
  bool tick() { return h.refreshNow(); }
};

TEST(LaunchRefreshManager, ShowsEachChangeTheManagerSignalsAndAsksNothingWhileNothingChanges) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  QTemporaryDir machine;
  ASSERT_TRUE(manager->writeUnit(QStringLiteral("run.service"), "[Service]\nExecStart=/bin/sleep 600\n"));
  ASSERT_TRUE(manager->writeUnit(QStringLiteral("tpl@.service"), "[Unit]\nDescription=instance %i\n[Service]\nExecStart=/bin/sleep 600\n"));
  ASSERT_TRUE(manager->reload());

  // Over the user bus: a Qt client gets no answer on the manager's private socket here, so that route is not watched.
  if (manager->busAddress().isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed: no user bus";
  {
    ManagerEnvironment environment(*manager, machine.path(), true);
    const QString connection = SystemdManager::Connection::user().name();
    ASSERT_FALSE(connection.isEmpty());
    ManagedStore m;
    ProcessListViewModel* started = m.startLaunch();
    ASSERT_TRUE(started);
    ProcessListViewModel& store = *started;
    ASSERT_TRUE(testsupport::waitUntil([&] { return itemNamed(store, QStringLiteral("run.service")).has_value(); }));

    // Nothing changes: the refresh loop goes on and the manager is not asked.
    const quint64 quiet = queries(connection);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(m.tick());
    EXPECT_EQ(queries(connection), quiet);

    struct Step {
      const char* what;
      QStringList command;  // systemctl --user …; empty: a file written and the manager reloaded
      const char* unit;
      const char* state;  // the state's first words once the view shows the change
    };
    const Step steps[] = {
        {"a unit starts", {QStringLiteral("start"), QStringLiteral("run.service")}, "run.service", "running (pid "},
        {"an instance starts", {QStringLiteral("start"), QStringLiteral("tpl@one.service")}, "tpl@one.service",
         "running (pid "},
        {"a unit stops", {QStringLiteral("stop"), QStringLiteral("run.service")}, "run.service", "static"},
        {"a unit file is added and the manager reloads", {}, "added.service", "static"},
        {"an instance stops", {QStringLiteral("stop"), QStringLiteral("tpl@one.service")}, "tpl@one.service", nullptr},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      const quint64 listed = SystemdManager::callCounts(connection).value(QStringLiteral("ListUnits"));
      if (step.command.isEmpty()) {
        ASSERT_TRUE(manager->writeUnit(QString::fromUtf8(step.unit), "[Service]\nExecStart=/bin/sleep 600\n"));
        ASSERT_TRUE(manager->reload());
      } else {
        const auto r = manager->systemctl(step.command);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
      }
      const QString unit = QString::fromUtf8(step.unit);
      // Shown without a refresh of the loop: the signal alone brings it.
      ASSERT_TRUE(testsupport::waitUntil([&] {
        if (!step.state) return !itemNamed(store, unit).has_value();
        return stateOf(store, unit).startsWith(QString::fromUtf8(step.state));
      })) << stateOf(store, unit).toStdString();
      if (step.command.isEmpty()) continue;
      ASSERT_TRUE(m.settled());
      // One unit changed: it alone was asked for, not every unit again.
      EXPECT_EQ(SystemdManager::callCounts(connection).value(QStringLiteral("ListUnits")), listed);
    }
    const auto pid = itemNamed(store, QStringLiteral("run.service"));
    ASSERT_TRUE(pid);
    EXPECT_FALSE(pid->pid.has_value());

    ASSERT_TRUE(m.settled());
    const quint64 after = queries(connection);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(m.tick());
    EXPECT_EQ(queries(connection), after);

    // With Launch closed the items still follow the manager (the Persistence tile counts them).
    const quint64 unsubscribed = SystemdManager::callCounts(connection).value(QStringLiteral("Unsubscribe"));
    store.setMode(AppMode::processes);
    EXPECT_EQ(SystemdManager::callCounts(connection).value(QStringLiteral("Unsubscribe")), unsubscribed);
    ASSERT_TRUE(manager->writeUnit(QStringLiteral("later.service"), "[Service]\nExecStart=/bin/sleep 600\n"));
    ASSERT_TRUE(manager->reload());
    EXPECT_TRUE(testsupport::waitUntil([&] { return itemNamed(store, QStringLiteral("later.service")).has_value(); }));
    ASSERT_TRUE(m.h.idle());
  }
}

// An autostart entry written, edited in place or removed shows without a refresh of the loop, in a folder that did
// not exist when the view began.
TEST(LaunchRefreshManager, ShowsEachChangeOfAnAutostartEntryWithoutARefresh) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  if (manager->busAddress().isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed: no user bus";
  QTemporaryDir machine;
  const QString autostart = manager->configHome() + QStringLiteral("/autostart");
  ASSERT_FALSE(QFileInfo::exists(autostart));
  ManagerEnvironment environment(*manager, machine.path(), true);
  ManagedStore m;
  ProcessListViewModel* started = m.startLaunch();
  ASSERT_TRUE(started);
  ProcessListViewModel& store = *started;
  const QString label = QStringLiteral("later.desktop");
  const QString entry = autostart + QLatin1Char('/') + label;
  const auto write = [&](const QByteArray& text, QIODevice::OpenMode mode) {
    QFile f(entry);
    return QDir().mkpath(autostart) && f.open(mode) && f.write(text) == text.size();
  };
  struct Step {
    const char* what;
    std::function<bool()> act;
    std::function<bool(const std::optional<LaunchItem>&)> shown;
  };
  const Step steps[] = {
      {"an entry is written",
       [&] { return write("[Desktop Entry]\nType=Application\nName=Later\nExec=/bin/true\n", QIODevice::WriteOnly); },
       [](const std::optional<LaunchItem>& item) { return item && !item->isDisabled; }},
      {"it is edited in place", [&] { return write("Hidden=true\n", QIODevice::Append); },
       [](const std::optional<LaunchItem>& item) { return item && item->isDisabled; }},
      {"it is removed", [&] { return QFile::remove(entry); },
       [](const std::optional<LaunchItem>& item) { return !item; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.act());
    ASSERT_TRUE(testsupport::waitUntil([&] { return step.shown(itemNamed(store, label)); }));
  }
  ASSERT_TRUE(m.h.idle());
}

}  // namespace
