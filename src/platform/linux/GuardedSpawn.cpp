// Everything between fork and exec (or _exit) runs in a copy of a threaded process, so it uses
// only async-signal-safe system calls: no allocation, no locks, no Qt.
#include "platform/linux/GuardedSpawn.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/DescriptorLimit.h"

namespace GuardedSpawn {

namespace {

// The signal the kernel sends the guard when the thread that started it ends.
constexpr int kCallerGone = SIGUSR1;
// Where the guard and the program report a failure to start; closed on exec.
constexpr int kReportFd = 3;

[[noreturn]] void report(int error) {
  while (::write(kReportFd, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

bool placeOn(int from, int to, int flags) {
  if (from < 0) {
    const int opened = ::open("/dev/null", flags);
    if (opened < 0) return false;
    if (opened == to) return true;
    const bool ok = ::dup2(opened, to) == to;
    ::close(opened);
    return ok;
  }
  if (from == to) return ::fcntl(to, F_SETFD, 0) == 0;  // keep it across exec
  return ::dup2(from, to) == to;
}

void closeFrom(int first) {
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, first, ~0U, 0) == 0) return;
#endif
  rlimit limit{};
  const long last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? long(limit.rlim_cur) : 65536;
  for (long fd = first; fd < last; ++fd) ::close(int(fd));
}

[[noreturn]] void runProgram(const Spec& spec) {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &plain, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(spec.program, spec.argv, spec.envp);
  report(errno);
}

// Ends with the program's ending: its exit status, or its signal (without a core file).
[[noreturn]] void leaveAs(int status) {
  if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
  const int sig = WTERMSIG(status);
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  ::sigaction(sig, &plain, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::kill(::getpid(), sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + sig);
}

// Reaps the program if it has ended; true then, with its status.
bool reaped(pid_t program, int* status) {
  for (;;) {
    const pid_t got = ::waitpid(program, status, WNOHANG);
    if (got == program) return true;
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

[[noreturn]] void endGroup(pid_t program, int graceMs) {
  ::kill(0, SIGTERM);  // the guard's own copy stays blocked and pending
  int status = 0;
  timespec end{};
  ::clock_gettime(CLOCK_MONOTONIC, &end);
  end.tv_sec += graceMs / 1000;
  end.tv_nsec += long(graceMs % 1000) * 1000000L;
  if (end.tv_nsec >= 1000000000L) {
    ++end.tv_sec;
    end.tv_nsec -= 1000000000L;
  }
  sigset_t child;
  sigemptyset(&child);
  sigaddset(&child, SIGCHLD);
  bool gone = false;
  while (!(gone = gone || reaped(program, &status))) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > end.tv_sec || (now.tv_sec == end.tv_sec && now.tv_nsec >= end.tv_nsec)) break;
    timespec left{end.tv_sec - now.tv_sec, end.tv_nsec - now.tv_nsec};
    if (left.tv_nsec < 0) {
      --left.tv_sec;
      left.tv_nsec += 1000000000L;
    }
    ::sigtimedwait(&child, nullptr, &left);
  }
  ::kill(0, SIGKILL);  // what ignored SIGTERM, and the guard itself
  ::_exit(128 + SIGKILL);
}

[[noreturn]] void guard(const Spec& spec, pid_t caller) {
  // Signals are all blocked here (the caller blocked them around fork) and taken with sigwait.
  if (::setsid() < 0) report(errno);
  DescriptorLimit::restoreInChild();
  if (::prctl(PR_SET_PDEATHSIG, kCallerGone) != 0) report(errno);
  if (::getppid() != caller) ::_exit(127);  // the caller is already gone
  if (!placeOn(spec.input, 0, O_RDONLY) || !placeOn(spec.output, 1, O_WRONLY) || !placeOn(spec.errors, 2, O_WRONLY))
    report(errno);
  if (spec.folder && *spec.folder && ::chdir(spec.folder) != 0) report(errno);
  closeFrom(kReportFd + 1);

  const pid_t program = ::fork();
  if (program < 0) report(errno);
  if (program == 0) runProgram(spec);
  // The guard keeps none of the program's streams open, so their ends are the program's.
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) {
    if (null >= 0) ::dup2(null, fd);
    else ::close(fd);
  }
  if (null > 2) ::close(null);
  ::close(kReportFd);

  sigset_t all;
  sigfillset(&all);
  int status = 0;
  for (;;) {
    siginfo_t info{};
    const int sig = ::sigwaitinfo(&all, &info);
    if (sig == SIGCHLD && reaped(program, &status)) leaveAs(status);
    if (sig == kCallerGone) endGroup(program, spec.graceMs);
    // Anything else was sent to the group for the program; it has its own copy.
  }
}

}  // namespace

pid_t start(const Spec& spec, int* error) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    *error = errno;
    return -1;
  }
  // The guard starts with every signal blocked, so no handler of the application runs in it.
  sigset_t all, previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t caller = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    int writeEnd = report[1];
    if (writeEnd != kReportFd) {
      // Keep the stream sources clear of the report slot before taking it.
      if (spec.input == kReportFd || spec.output == kReportFd || spec.errors == kReportFd) {
        Spec moved = spec;
        const auto away = [](int fd) { return fd == kReportFd ? ::fcntl(fd, F_DUPFD_CLOEXEC, kReportFd + 1) : fd; };
        moved.input = away(spec.input);
        moved.output = away(spec.output);
        moved.errors = away(spec.errors);
        if (::dup3(writeEnd, kReportFd, O_CLOEXEC) != kReportFd) ::_exit(127);
        guard(moved, caller);
      }
      if (::dup3(writeEnd, kReportFd, O_CLOEXEC) != kReportFd) ::_exit(127);
    }
    guard(spec, caller);
  }
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    *error = forkError;
    return -1;
  }
  int failure = 0;
  ssize_t got;
  while ((got = ::read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got == ssize_t(sizeof failure)) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    *error = failure;
    return -1;
  }
  return pid;
}

}  // namespace GuardedSpawn
