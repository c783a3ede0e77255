#include <gtest/gtest.h>

#include <QMutex>
#include <QStringList>

#include <atomic>
#include <thread>

#include "services/SerialWorker.h"

namespace {

TEST(SerialWorkerTest, RunsJobsInOrderOffTheCallingThread) {
  QStringList order;  // touched only by the worker until run() returns
  std::atomic<bool> onCaller{false};
  const auto caller = std::this_thread::get_id();
  {
    SerialWorker worker(QStringLiteral("test-worker"));
    std::atomic<bool> release{false};
    // The first job holds the worker, so the rest are surely queued behind it.
    worker.post([&] {
      while (!release) std::this_thread::yield();
      order.append(QStringLiteral("slow"));
    });
    for (int i = 0; i < 3; ++i)
      worker.post([&, i] {
        onCaller = onCaller || std::this_thread::get_id() == caller;
        order.append(QString::number(i));
      });
    release = true;
    // A synchronous call sees everything queued before it.
    EXPECT_EQ(worker.run([&] { return order.join(QLatin1Char(',')); }), QStringLiteral("slow,0,1,2"));
    // Called from the worker itself it runs at once instead of waiting for itself.
    EXPECT_EQ(worker.run([&] { return worker.run([] { return 7; }); }), 7);
    worker.post([&] { order.append(QStringLiteral("last")); });
  }  // destruction runs what is still queued
  EXPECT_FALSE(onCaller);
  EXPECT_EQ(order.last(), QStringLiteral("last"));
}

}  // namespace
