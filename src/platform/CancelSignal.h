#pragma once

#include <atomic>
#include <memory>

// A cancellation that one thread raises (Stop on the GUI thread) and another waits on in its
// poll loop: a flag plus an eventfd that becomes readable when raised. Raising twice is harmless.
class CancelSignal {
 public:
  CancelSignal();
  ~CancelSignal();
  CancelSignal(const CancelSignal&) = delete;
  CancelSignal& operator=(const CancelSignal&) = delete;

  void cancel();
  bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
  // Readable once cancelled; -1 when no eventfd could be made (then only the flag is polled).
  int fd() const { return m_fd; }

  static std::shared_ptr<CancelSignal> make() { return std::make_shared<CancelSignal>(); }

 private:
  std::atomic<bool> m_cancelled{false};
  int m_fd = -1;
};
