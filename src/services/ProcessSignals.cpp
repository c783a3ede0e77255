#include "services/ProcessSignals.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "services/ProcessScanner.h"

namespace ProcessSignals {

int send(qint32 pid, int signal, const QDateTime& expectedStart) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    if (errno != ENOSYS) return errno;
    // Kernels before 5.3: check, then signal; the window is as small as it gets without pidfd.
    const auto started = ProcessScanner::startTime(pid);
    if (!started) return ESRCH;
    if (expectedStart.isValid() && *started != expectedStart) return ESRCH;
    return ::kill(pid, signal) == 0 ? 0 : errno;
  }
  // The pidfd holds the process that had the pid when it was opened; a start time read after
  // that tells whether it is still the one the user asked about.
  int result = 0;
  const auto started = ProcessScanner::startTime(pid);
  if (!started || (expectedStart.isValid() && *started != expectedStart))
    result = ESRCH;
  else if (::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) != 0)
    result = errno;
  ::close(pidfd);
  return result;
}

}  // namespace ProcessSignals
