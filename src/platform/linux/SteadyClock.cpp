/*
 * Counts milliseconds from its own first call, which starts the timer.
 */
#include "platform/SteadyClock.h"

#include <QElapsedTimer>

qint64 steadyMilliseconds() {
  static const QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}
