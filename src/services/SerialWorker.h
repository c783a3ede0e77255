#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

// One background thread of lowered priority that runs jobs one at a time in the order they
// were handed in. A synchronous call waits for every job queued before it.
class SerialWorker {
 public:
  explicit SerialWorker(const QString& name);
  // Runs every queued job, then stops the thread.
  ~SerialWorker();

  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  void post(std::function<void()> job);

  // Runs the job on the worker after the jobs queued before it and returns its value. Called
  // from the worker itself it runs at once, since waiting would never end.
  template <typename F>
  auto run(F&& job) -> decltype(job()) {
    using R = decltype(job());
    if (isWorkerThread()) return job();
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(job));
    std::future<R> result = task->get_future();
    post([task] { (*task)(); });
    return result.get();
  }

  // Waits until every job queued so far has run.
  void drain();
  bool isWorkerThread() const;

 private:
  void loop(const QString& name);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};
