#include <gtest/gtest.h>

#include <QSignalSpy>

#include <csignal>

#include "platform/QuitSignals.h"
#include "support/TestSupport.h"

namespace {

// SIGTERM, SIGHUP and SIGINT arrive as events in the loop instead of ending the process, and
// the default actions come back once the handler is gone.
TEST(QuitSignalsTest, SignalsBecomeEvents) {
  {
    QuitSignals quit;
    ASSERT_TRUE(quit.isActive());
    QSignalSpy spy(&quit, &QuitSignals::quitRequested);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
      ::raise(signal);
      ASSERT_TRUE(testsupport::waitUntil([&] { return !spy.isEmpty(); }, 30000)) << signal;
      EXPECT_EQ(spy.takeFirst().value(0).toInt(), signal);
    }
  }
  struct sigaction current {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &current), 0);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
