#pragma once

#include <QDeadlineTimer>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <functional>

namespace testsupport {

// Polls `predicate` until it holds or the time runs out, without an event loop: for a forked
// child, whose loop would share the parent's wake-ups, or where no event may run meanwhile. The
// limit only stops a hang; true when it held.
inline bool pollUntil(const std::function<bool()>& predicate, int timeoutMs = 20000) {
  static const int scale = std::max(1, qEnvironmentVariableIntValue("QUORVANE_TEST_WAIT_SCALE"));
  QDeadlineTimer deadline(qint64(timeoutMs) * scale);
  while (!predicate()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(5);
  }
  return true;
}

}  // namespace testsupport
