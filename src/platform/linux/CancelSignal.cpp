/*
 * Latches a cancel in a flag, then makes an eventfd readable to wake pollers.
 */
#include "platform/CancelSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

CancelSignal::CancelSignal() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CancelSignal::~CancelSignal() {
  if (m_fd >= 0) ::close(m_fd);
}

void CancelSignal::cancel() {
  // Only the first call passes, raising the counter from 0 to 1.
  if (m_cancelled.exchange(true, std::memory_order_acq_rel)) return;
  if (m_fd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
  }
}
