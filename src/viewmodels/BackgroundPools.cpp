/*
 * Builds each pool on first use and never deletes it, because a QThreadPool destructor waits for
 * its running threads and would hold up exit.
 */
#include "viewmodels/BackgroundPools.h"

#include <QThread>
#include <QDeadlineTimer>
#include <QThreadPool>

QThreadPool* utilityPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(2);
    p->setThreadPriority(QThread::LowPriority);
    return p;
  }();
  return pool;
}

QThreadPool* privilegedPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(4);
    return p;
  }();
  return pool;
}

QThreadPool* answerPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(2);
    return p;
  }();
  return pool;
}

bool settleBackgroundWork(int ms) {
  // One deadline covers both waits: if the first takes 300 of 500 ms, the second gets 200.
  const QDeadlineTimer deadline(ms);
  return QThreadPool::globalInstance()->waitForDone(int(deadline.remainingTime())) &&
         utilityPool()->waitForDone(int(deadline.remainingTime()));
}
