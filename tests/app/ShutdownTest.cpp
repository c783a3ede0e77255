#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <future>

#include "app/Shutdown.h"

// An answer still being read makes the quit incomplete (the exit then skips the destructors the read
// may be using) without waiting for it; reads still queued are dropped.
TEST(Shutdown, AnAnswerStillReadMakesTheQuitIncompleteWithoutWaiting) {
  QThreadPool readers;
  readers.setMaxThreadCount(1);
  std::promise<void> started, release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> queuedRan = false;
  readers.start([&started, released] {
    started.set_value();
    released.wait();
  });
  readers.start([&queuedRan] { queuedRan = true; });
  started.get_future().wait();

  Shutdown::Work work;
  work.readers = &readers;
  EXPECT_FALSE(Shutdown::run(work, std::chrono::hours(1), {}));
  release.set_value();
  readers.waitForDone();
  EXPECT_FALSE(queuedRan);

  // Nothing left to read: complete.
  EXPECT_TRUE(Shutdown::run(work, std::chrono::hours(1), {}));
}
