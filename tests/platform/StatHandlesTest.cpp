#include <gtest/gtest.h>

#include <QProcess>

#include "platform/KernelRoot.h"
#include "platform/ProcessDir.h"
#include "platform/StatHandles.h"

namespace {

struct Sleeper {
  QProcess process;
  Sleeper() {
    process.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    process.waitForStarted();
  }
  ~Sleeper() {
    process.kill();
    process.waitForFinished();
  }
  qint32 pid() const { return qint32(process.processId()); }
};

}  // namespace

// A kept handle reads its process again; a handle whose process is gone reads nothing and is
// dropped, so the pid can never be read through it once another process takes it.
TEST(StatHandles, KeepsAHandlePerProcessAndDropsItWithTheProcess) {
  Sleeper sleeper;
  ASSERT_GT(sleeper.pid(), 0);
  const ProcFolder proc(KernelRoot{});
  StatHandles handles(8);

  const auto first = handles.read(proc, sleeper.pid(), 1);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(handles.size(), 1);
  const auto again = handles.read(proc, sleeper.pid(), 1);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->startTicks, first->startTicks);
  EXPECT_EQ(handles.size(), 1);

  // Another folder inode under the pid: another process; the old handle goes.
  EXPECT_TRUE(handles.read(proc, sleeper.pid(), 2).has_value());
  EXPECT_EQ(handles.size(), 1);

  const qint32 pid = sleeper.pid();
  sleeper.process.kill();
  ASSERT_TRUE(sleeper.process.waitForFinished());  // reaped
  EXPECT_FALSE(handles.read(proc, pid, 2).has_value());
  EXPECT_EQ(handles.size(), 0);
}

TEST(StatHandles, ReadsWithoutKeepingPastItsCapacityAndRetainsWhatItIsTold) {
  Sleeper a, b;
  ASSERT_GT(a.pid(), 0);
  ASSERT_GT(b.pid(), 0);
  const ProcFolder proc(KernelRoot{});
  StatHandles handles(1);
  EXPECT_TRUE(handles.read(proc, a.pid(), 1).has_value());
  EXPECT_TRUE(handles.read(proc, b.pid(), 1).has_value());
  EXPECT_EQ(handles.size(), 1);
  handles.retain([&](qint32 pid) { return pid != a.pid(); });
  EXPECT_EQ(handles.size(), 0);
  EXPECT_FALSE(handles.read(proc, 0, 1).has_value());  // no such process
  EXPECT_EQ(handles.size(), 0);
}
