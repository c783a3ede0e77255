/*
 * Checks how the updater's "can check" flag, changed on another thread, reaches a state object
 * that belongs to the GUI thread. A fake updater sets the flag and emits its signal from a
 * short-lived thread, and the tests then turn the event loop by hand to let the change land.
 * Between the two steps the state must still show the old value. Other tests destroy the state
 * while a report is queued, and check that requests and switches are passed on to the updater.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <thread>

#include "viewmodels/UpdaterState.h"
#include "support/TestSupport.h"

namespace {

// An updater whose flag is flipped, and reported, from a thread of its own.
struct FakeUpdater : Updater {
  // Atomic because the helper thread writes it while the state may read it from the GUI thread.
  std::atomic<bool> canCheck{false};
  int checks = 0;
  bool autoChecks = false;
  bool autoDownloads = false;

  bool canCheckForUpdates() const override { return canCheck; }
  void checkForUpdates() override { ++checks; }
  bool automaticallyChecks() const override { return autoChecks; }
  void setAutomaticallyChecks(bool on) override { autoChecks = on; }
  bool automaticallyDownloads() const override { return autoDownloads; }
  void setAutomaticallyDownloads(bool on) override { autoDownloads = on; }
  std::optional<QDateTime> lastUpdateCheckDate() const override { return std::nullopt; }

  // Joins the thread before returning, so the flag is set and every report is emitted when the
  // caller goes on. What is left is only the delivery on the GUI thread.
  void flipOnAnotherThread(bool value, int reports) {
    std::thread([this, value, reports] {
      // Set before the first report, so whoever reads the flag in answer to one finds the new
      // value.
      canCheck = value;
      for (int i = 0; i < reports; ++i) Q_EMIT canCheckForUpdatesChanged();
    }).join();
  }
};

TEST(UpdaterStateTest, FlagFromAnotherThreadNotifiesOnceOnTheGuiThread) {
  auto updater = std::make_shared<FakeUpdater>();
  UpdaterState state(updater, true);
  QList<QThread*> notifiedOn;
  QObject::connect(&state, &UpdaterState::canCheckForUpdatesChanged, &state,
                   [&] { notifiedOn.append(QThread::currentThread()); });

  // The first reading lands on the first turn of the event loop, not inside creation.
  EXPECT_FALSE(state.canCheckForUpdates());
  QCoreApplication::processEvents();
  EXPECT_FALSE(state.canCheckForUpdates());
  EXPECT_TRUE(notifiedOn.isEmpty());  // false to false is no change

  updater->flipOnAnotherThread(true, 3);
  EXPECT_FALSE(state.canCheckForUpdates());  // not before the GUI thread has taken it
  ASSERT_TRUE(testsupport::waitUntil([&] { return state.canCheckForUpdates(); }));
  // One more turn lets the other queued reports land, so a second notification would be counted
  // below. Three reports of one change from false to true must give one.
  QCoreApplication::processEvents();
  ASSERT_EQ(notifiedOn.size(), 1);
  EXPECT_EQ(notifiedOn.first(), QCoreApplication::instance()->thread());

  updater->flipOnAnotherThread(false, 1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !state.canCheckForUpdates(); }));
  EXPECT_EQ(notifiedOn.size(), 2);
}

TEST(UpdaterStateTest, ReportPendingWhileDestroyedChangesNothing) {
  auto updater = std::make_shared<FakeUpdater>();
  {
    // The inner scope destroys the state before the event loop turns, while the updater lives on.
    UpdaterState state(updater, true);
    updater->flipOnAnotherThread(true, 1);
  }
  QCoreApplication::processEvents();  // the queued report must find nothing to write to
  SUCCEED();
}

TEST(UpdaterStateTest, ChecksOnlyWhenItCanAndSwitchesNotify) {
  auto updater = std::make_shared<FakeUpdater>();
  UpdaterState state(updater, false);
  EXPECT_FALSE(state.isConfigured());
  state.checkForUpdates();
  EXPECT_EQ(updater->checks, 0);
  // No report is emitted for this change. The loop has not turned since the state was created, so
  // its first reading still lies ahead and finds true.
  updater->canCheck = true;
  QCoreApplication::processEvents();
  state.checkForUpdates();
  EXPECT_EQ(updater->checks, 1);

  // Watching starts just before the switch, so the count covers this one change.
  QSignalSpy checks(&state, &UpdaterState::automaticallyChecksChanged);
  state.setAutomaticallyChecks(true);
  EXPECT_EQ(checks.count(), 1);
  EXPECT_TRUE(state.automaticallyChecks());
  EXPECT_TRUE(updater->autoChecks);
}

}  // namespace
