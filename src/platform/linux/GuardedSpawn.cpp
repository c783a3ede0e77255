// Everything between fork and exec (or _exit) runs in a copy of a threaded process, so it uses
// only async-signal-safe system calls: no allocation, no locks, no Qt.
#include "platform/linux/GuardedSpawn.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/DescriptorLimit.h"

namespace GuardedSpawn {

namespace {

// How long a start waits to hear of the program's exec.
constexpr int kStartWaitMs = 10000;
// The signal the kernel sends the guard when the thread that started it ends.
constexpr int kCallerGone = SIGUSR1;
// Where the guard and the program report a failure to start; closed on exec.
constexpr int kReportFd = 3;

// One record on the report pipe: a failure to start (its errno) or the program's pid.
enum : int { kFailed = 0, kStarted = 1 };

void sendRecord(int kind, int value) {
  const int record[2] = {kind, value};
  while (::write(kReportFd, record, sizeof record) < 0 && errno == EINTR) {
  }
}

[[noreturn]] void report(int error) {
  sendRecord(kFailed, error);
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

// Descendants of the guard, found through the kernel's list of each thread's children; the guard
// is their subreaper, so a process that left the group (setsid, setpgid) or whose parent ended is
// still below it. Fixed storage: nothing is allocated after fork.
constexpr int kMaxTree = 8192;

struct Tree {
  pid_t pids[kMaxTree];
  int count = 0;
  void add(pid_t pid) {
    for (int i = 0; i < count; ++i)
      if (pids[i] == pid) return;
    if (count < kMaxTree) pids[count++] = pid;
  }
};

// Writes "/proc/<a>/task/<b>/children" (or "/proc/<a>/task" when b < 0) into `out`.
void procPath(char* out, pid_t a, long b) {
  char* at = out;
  const auto put = [&at](const char* s) {
    while (*s) *at++ = *s++;
  };
  const auto number = [&at](long n) {
    char digits[24];
    int i = 0;
    do digits[i++] = char('0' + n % 10);
    while ((n /= 10) > 0);
    while (i > 0) *at++ = digits[--i];
  };
  put("/proc/");
  number(a);
  put("/task");
  if (b >= 0) {
    put("/");
    number(b);
    put("/children");
  }
  *at = 0;
}

void addChildrenOf(Tree& tree, pid_t pid) {
  char path[96];
  procPath(path, pid, -1);
  const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  alignas(8) char entries[4096];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, dir, entries, sizeof entries);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      long task = 0;
      const char* name = entry->d_name;
      if (*name < '0' || *name > '9') continue;
      while (*name >= '0' && *name <= '9') task = task * 10 + (*name++ - '0');
      procPath(path, pid, task);
      const int file = ::open(path, O_RDONLY | O_CLOEXEC);
      if (file < 0) continue;
      char text[4096];
      long child = -1;
      for (;;) {
        const ssize_t n = ::read(file, text, sizeof text);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
          if (text[i] >= '0' && text[i] <= '9') {
            child = (child < 0 ? 0 : child * 10) + (text[i] - '0');
          } else if (child >= 0) {
            tree.add(pid_t(child));
            child = -1;
          }
        }
      }
      if (child >= 0) tree.add(pid_t(child));
      ::close(file);
    }
  }
  ::close(dir);
}

Tree tree;  // too large for the stack of a forked copy; constant-initialized, so no guard variable

// Sends `sig` to every living descendant, then SIGCONT, so a stopped one acts on it; the number
// it was sent to.
int signalTree(int sig) {
  tree.count = 0;
  addChildrenOf(tree, ::getpid());
  for (int i = 0; i < tree.count; ++i) addChildrenOf(tree, tree.pids[i]);
  for (int i = 0; i < tree.count; ++i) {
    ::kill(tree.pids[i], sig);
    ::kill(tree.pids[i], SIGCONT);
  }
  return tree.count;
}

// Reaps every ended child (the program, or an orphan handed to the guard); true once the program
// has been reaped, with its status.
bool reapAll(pid_t program, int* status, bool programDone) {
  for (;;) {
    int got = 0;
    const pid_t pid = ::waitpid(-1, &got, WNOHANG);
    if (pid < 0 && errno == EINTR) continue;
    if (pid <= 0) return programDone;
    if (pid == program) {
      *status = got;
      programDone = true;
    }
  }
}

timespec after(int ms) {
  timespec end{};
  ::clock_gettime(CLOCK_MONOTONIC, &end);
  end.tv_sec += ms / 1000;
  end.tv_nsec += long(ms % 1000) * 1000000L;
  if (end.tv_nsec >= 1000000000L) {
    ++end.tv_sec;
    end.tv_nsec -= 1000000000L;
  }
  return end;
}

bool passed(const timespec& end) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec > end.tv_sec || (now.tv_sec == end.tv_sec && now.tv_nsec >= end.tv_nsec);
}

// Waits up to `ms` for a child to end.
void awaitChild(int ms) {
  sigset_t child;
  sigemptyset(&child);
  sigaddset(&child, SIGCHLD);
  const timespec wait{ms / 1000, long(ms % 1000) * 1000000L};
  ::sigtimedwait(&child, nullptr, &wait);
}

// Ends every descendant: SIGTERM (when `grace` is above 0) until they are gone or the grace has
// passed, then SIGKILL, repeated until none is left, reaping them all. The program's status is
// kept when it is reaped on the way.
bool endDescendants(pid_t program, int* status, bool programDone, int graceMs) {
  if (graceMs > 0) {
    const timespec end = after(graceMs);
    while (!passed(end)) {
      programDone = reapAll(program, status, programDone);
      // Sent again each round: a process started since is ended too.
      if (signalTree(SIGTERM) == 0) return reapAll(program, status, programDone);
      awaitChild(20);
    }
  }
  // A process in an uninterruptible wait takes a while to go; one that never does is left after a minute.
  const timespec end = after(60000);
  for (;;) {
    programDone = reapAll(program, status, programDone);
    if (signalTree(SIGKILL) == 0 || passed(end)) return reapAll(program, status, programDone);
    awaitChild(10);
  }
}

[[noreturn]] void guard(const Spec& spec, pid_t caller) {
  // Signals are all blocked here (the caller blocked them around fork) and taken with sigwait.
  if (::setsid() < 0) report(errno);
  DescriptorLimit::restoreInChild();
  if (::prctl(PR_SET_PDEATHSIG, kCallerGone) != 0) report(errno);
  // Orphans below the guard come to it rather than to init, so none can slip away by leaving the group.
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) report(errno);
  if (::getppid() != caller) ::_exit(127);  // the caller is already gone
  if (!placeOn(spec.input, 0, O_RDONLY) || !placeOn(spec.output, 1, O_WRONLY) || !placeOn(spec.errors, 2, O_WRONLY))
    report(errno);
  if (spec.folder && *spec.folder && ::chdir(spec.folder) != 0) report(errno);
  closeFrom(kReportFd + 1);

  const pid_t program = ::fork();
  if (program < 0) report(errno);
  if (program == 0) {
    // A session and group of its own: nothing the program sends its group reaches the guard.
    if (::setsid() < 0) report(errno);
    runProgram(spec);
  }
  sendRecord(kStarted, program);
  ::close(kReportFd);
  // The guard keeps none of the program's streams open, so their ends are the program's.
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) {
    if (null >= 0) ::dup2(null, fd);
    else ::close(fd);
  }
  if (null > 2) ::close(null);

  sigset_t all;
  sigfillset(&all);
  int status = 0;
  bool programDone = false;
  for (;;) {
    siginfo_t info{};
    const int sig = ::sigwaitinfo(&all, &info);
    if (sig == SIGCHLD && (programDone = reapAll(program, &status, programDone))) {
      // What the program left behind ends with it, as the group's leftovers always did: at once.
      endDescendants(program, &status, true, 0);
      leaveAs(status);
    }
    if (sig == SIGTERM) signalTree(SIGTERM);  // the caller's request that the program end
    if (sig == kCallerGone) {
      endDescendants(program, &status, programDone, spec.graceMs);
      ::_exit(128 + SIGKILL);
    }
  }
}

}  // namespace

pid_t start(const Spec& spec, int* error, pid_t* program) {
  *program = -1;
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
  // Records until both the guard and the program have closed the pipe (the program by its exec).
  // Bounded: a program may stop its guard before the guard lets go of the pipe; it is then
  // taken as started, and the caller's deadline ends it.
  int failure = 0;
  bool failed = false;
  const timespec end = after(kStartWaitMs);
  for (;;) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long left = (end.tv_sec - now.tv_sec) * 1000LL + (end.tv_nsec - now.tv_nsec) / 1000000L;
    pollfd wait{report[0], POLLIN, 0};
    const int ready = ::poll(&wait, 1, int(left < 0 ? 0 : left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    int record[2];
    const ssize_t got = ::read(report[0], record, sizeof record);
    if (got < 0 && errno == EINTR) continue;
    if (got != ssize_t(sizeof record)) break;
    if (record[0] == kStarted) {
      *program = record[1];
    } else if (!failed) {
      failed = true;
      failure = record[1];
    }
  }
  ::close(report[0]);
  if (!failed && *program <= 0) {
    // Never told of the program: nothing of the run can be found, so the guard goes at once.
    ::kill(pid, SIGKILL);
    failed = true;
    failure = ETIMEDOUT;
  }
  if (failed) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    *error = failure;
    return -1;
  }
  return pid;
}

}  // namespace GuardedSpawn
