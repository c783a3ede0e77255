/*
 * Runs posted jobs one at a time, in posting order, on one background thread that sleeps while the
 * queue is empty.
 */
#include "services/SerialWorker.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

SerialWorker::SerialWorker(const QString& name) {
  // Started in the body, when the mutex, queue and flag that loop() uses are already constructed.
  thread_ = std::thread([this, name] { loop(name); });
}

SerialWorker::~SerialWorker() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the worker cannot miss it between testing its condition and
    // sleeping; jobs already queued still run before the join returns.
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SerialWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SerialWorker::drain() {
  run([] {});
}

bool SerialWorker::isWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

void SerialWorker::loop(const QString& name) {
  pthread_setname_np(pthread_self(), name.left(15).toUtf8().constData());
  // Background file work yields to the interface and the refresh loop.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and nothing left to run
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs with the mutex released, so a job may itself call post().
    job();
  }
}
