/*
 * Holds the incremental merge of launch items and live unit state against the full merge. Each
 * case makes a scene, merges it fully, changes a copy of it and hands mergeUpdate() the old merge
 * with both the new and the previous inputs. The list must then equal a full merge of the changed
 * scene, and the returned flag must say whether anything changed. A second test compares storage
 * addresses to see that one changed unit is written in place.
 */
#include <gtest/gtest.h>

#include <functional>

#include "services/LaunchMergeUpdate.h"

namespace {

using LaunchItemScanner::LiveJob;
using LaunchItemScanner::LiveState;

LaunchItem unit(const QString& label) {
  LaunchItem item;
  item.label = label;
  item.plistPath = QStringLiteral("/home/u/.config/systemd/user/") + label;
  item.program = QStringLiteral("/bin/sleep");
  item.arguments = {QStringLiteral("sleep"), label};
  return item;
}

LiveJob running(qint32 pid) {
  LiveJob job;
  job.loadState = QStringLiteral("loaded");
  job.activeState = QStringLiteral("active");
  job.subState = QStringLiteral("running");
  job.unitFileState = QStringLiteral("static");
  job.pid = pid;
  return job;
}

// Against running(), the state texts and the result differ and the pid keeps its default, so
// swapping one for the other changes several fields at once.
LiveJob dead(const QString& result) {
  LiveJob job;
  job.loadState = QStringLiteral("loaded");
  job.activeState = QStringLiteral("failed");
  job.subState = QStringLiteral("failed");
  job.result = result;
  job.unitFileState = QStringLiteral("static");
  return job;
}

// Many units, a few of them loaded, as a manager answers them.
struct Scene {
  QList<LaunchItem> items;
  LiveState state;
};

// bench0 to bench4 run with pids 100 to 104, bench7 has failed, and the other 194 items have no
// job. The cases lean on these numbers: bench1 set to pid 101 is no change, while bench150 is new
// to the answer.
Scene scene() {
  Scene s;
  for (int i = 0; i < 200; ++i) s.items << unit(QStringLiteral("bench%1.service").arg(i));
  s.state.userAnswered = true;
  for (int i = 0; i < 5; ++i) s.state.user.insert(QStringLiteral("bench%1.service").arg(i), running(100 + i));
  s.state.user.insert(QStringLiteral("bench7.service"), dead(QStringLiteral("exit-code")));
  return s;
}

// Used by fullMerge() and passed to mergeUpdate() alike, because whole items are compared: an item
// signed on one side alone would count as different.
const std::function<void(LaunchItem&)> kSigned = [](LaunchItem& item) {
  if (item.program) item.signature = SignatureInfo{};
};

QList<LaunchItem> fullMerge(const QList<LaunchItem>& items, const LiveState& state) {
  QList<LaunchItem> merged = LaunchItemScanner::merge(items, state);
  for (LaunchItem& item : merged) kSigned(item);
  return merged;
}

// Whatever changed between two answers, the merge brought up to date is the merge made anew, and it says whether
// anything changed.
TEST(LaunchMergeUpdate, EndsAsAFullMergeWouldWhateverChanged) {
  struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    bool changes;
  };
  const QList<Case> cases{
      {"nothing", [](Scene&) {}, false},
      {"a unit restarted", [](Scene& s) { s.state.user[QStringLiteral("bench2.service")].pid = 999; }, true},
      {"a unit stopped", [](Scene& s) { s.state.user[QStringLiteral("bench3.service")] = dead(QStringLiteral("signal")); }, true},
      {"a unit started", [](Scene& s) { s.state.user.insert(QStringLiteral("bench150.service"), running(4242)); }, true},
      {"a unit left the answer", [](Scene& s) { s.state.user.remove(QStringLiteral("bench7.service")); }, true},
      {"an answer equal to the last", [](Scene& s) { s.state.user[QStringLiteral("bench1.service")] = running(101); }, false},
      {"a definition read again changed",
       [](Scene& s) {
         // A list built from iterators has storage of its own, so it no longer shares data with
         // the list in the scene before.
         s.items = QList<LaunchItem>(s.items.cbegin(), s.items.cend());
         s.items[120].program = QStringLiteral("/bin/true");
       },
       true},
      {"the definitions read again the same", [](Scene& s) { s.items = QList<LaunchItem>(s.items.cbegin(), s.items.cend()); }, false},
      {"a unit no file defines", [](Scene& s) { s.state.extra << unit(QStringLiteral("run-x.service")); }, true},
      {"a definition gone", [](Scene& s) { s.items.removeAt(50); }, true},
      {"the manager stopped answering",
       [](Scene& s) {
         s.state.user.clear();
         s.state.userAnswered = false;
       },
       true},
  };
  for (const Case& c : cases) {
    const Scene before = scene();
    QList<LaunchItem> merged = fullMerge(before.items, before.state);
    Scene after = before;
    c.change(after);
    // The previous inputs must be the very ones the list was merged from, since the update starts
    // from that result.
    const bool changed = LaunchItemScanner::mergeUpdate(merged, after.items, after.state, before.items, before.state, kSigned);
    EXPECT_EQ(changed, c.changes) << c.name;
    EXPECT_EQ(merged, fullMerge(after.items, after.state)) << c.name;
  }
}

// One unit changing among many writes that unit alone: the list held alone is neither copied nor rebuilt.
TEST(LaunchMergeUpdate, OneChangedUnitIsWrittenInPlace) {
  const Scene before = scene();
  QList<LaunchItem> merged = fullMerge(before.items, before.state);
  // constData() does not detach, so the address can be compared later to tell whether the list was
  // copied or reallocated.
  const LaunchItem* storage = merged.constData();
  const QString untouched = merged.at(150).label;

  LiveState after = before.state;
  after.user[QStringLiteral("bench2.service")].pid = 999;
  ASSERT_TRUE(LaunchItemScanner::mergeUpdate(merged, before.items, after, before.items, before.state, kSigned));
  EXPECT_EQ(merged.constData(), storage);
  EXPECT_EQ(merged.at(2).pid, 999);
  // An item left alone still shares its text with what it was.
  EXPECT_EQ(merged.at(150).label.constData(), untouched.constData());

  // With the same state on both sides there is nothing to write, so the answer is false.
  ASSERT_FALSE(LaunchItemScanner::mergeUpdate(merged, before.items, after, before.items, after, kSigned));
  EXPECT_EQ(merged.constData(), storage);
}

}  // namespace
