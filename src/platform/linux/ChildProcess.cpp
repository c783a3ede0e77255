#include "platform/ChildProcess.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/CancelSignal.h"
#include "platform/linux/GuardedSpawn.h"
#include "platform/linux/ProcessTree.h"

extern char** environ;

namespace ChildProcess {

namespace {

using Clock = std::chrono::steady_clock;

// A child that stops reading its input must end only the writing, not the application.
void ignoreBrokenPipes() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
  });
}

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : m_fd(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return m_fd; }
  bool open() const { return m_fd >= 0; }
  void reset(int fd = -1) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd = -1;
};

bool makePipe(Fd& readEnd, Fd& writeEnd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd.reset(fds[0]);
  writeEnd.reset(fds[1]);
  return true;
}

void setNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

std::vector<char*> pointers(std::vector<QByteArray>& storage) {
  std::vector<char*> result;
  result.reserve(storage.size() + 1);
  for (QByteArray& item : storage) result.push_back(item.data());
  result.push_back(nullptr);
  return result;
}

QString errorText(int error) {
  char buffer[256];
  return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}

int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// True once the child has ended; it stays unreaped (WNOWAIT), which keeps its pid and group id
// from being handed to another process while signals may still go out.
bool peekExit(pid_t pid, siginfo_t* info) {
  std::memset(info, 0, sizeof *info);
  if (::waitid(P_PID, id_t(pid), info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info->si_pid == pid;
}

// Reads what is there, keeping up to cap bytes; false at end of file or on an error. Past the cap
// it stops at once when asked to, else it reads on and drops the rest.
bool drain(int fd, QByteArray& into, qsizetype cap, bool stopAtCap, bool* overCap) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      const qsizetype room = std::max<qsizetype>(0, cap - into.size());
      into.append(buffer, std::min<qsizetype>(room, n));
      if (n > room) {
        *overCap = true;
        if (stopAtCap) return true;
      }
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

std::mutex observerMutex;
GroupSignalObserver groupObserver;

// Signals the guard's group (the guard alone), then lets a stopped guard go on to act on it.
void signalGroup(pid_t pid, int signal) {
  GroupSignalObserver observer;
  {
    std::lock_guard lock(observerMutex);
    observer = groupObserver;
  }
  if (observer) observer(pid, signal);
  ::kill(-pid, signal);
  ::kill(-pid, SIGCONT);
}

// Through its pidfd, so a process that ended and whose pid was handed on is never signalled.
void signalProcess(int pidfd, int signal) {
#ifdef SYS_pidfd_send_signal
  if (pidfd >= 0) ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0);
#else
  (void)pidfd;
  (void)signal;
#endif
}

// A pidfd becomes readable once its process has ended.
bool hasEnded(int pidfd) {
  if (pidfd < 0) return true;
  pollfd fd{pidfd, POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0;
}

}  // namespace

void setGroupSignalObserver(GroupSignalObserver observer) {
  std::lock_guard lock(observerMutex);
  groupObserver = std::move(observer);
}

std::optional<QString> applicationPath() {
  const char* path = ::getenv("PATH");
  if (!path) return std::nullopt;
  return QFile::decodeName(path);
}

QStringList environmentWithPath(const std::optional<QString>& path) {
  QStringList entries;
  for (char** item = environ; item && *item; ++item) {
    const QString entry = QFile::decodeName(*item);
    if (!entry.startsWith(QLatin1String("PATH="))) entries << entry;
  }
  if (path) entries << QStringLiteral("PATH=") + *path;
  return entries;
}

Result run(const Request& request) {
  ignoreBrokenPipes();
  Result result;
  const Clock::time_point start = Clock::now();
  if (request.cancel && request.cancel->isCancelled()) {
    result.ending = Ending::cancelled;
    return result;
  }

  // A relative program would be looked up from the child's new folder, not where the caller meant.
  if (!request.program.startsWith(QLatin1Char('/'))) {
    result.launchError = QStringLiteral("The program path is not absolute: %1").arg(request.program);
    return result;
  }

  Fd inRead, inWrite, outRead, outWrite, errRead, errWrite;
  if ((!request.inputFromNull && !makePipe(inRead, inWrite)) || !makePipe(outRead, outWrite) ||
      (!request.discardErrors && !makePipe(errRead, errWrite))) {
    result.launchError = errorText(errno);
    return result;
  }

  std::vector<QByteArray> argStorage{QFile::encodeName(request.program)};
  for (const QString& argument : request.arguments) argStorage.push_back(argument.toUtf8());
  std::vector<QByteArray> envStorage;
  for (const QString& entry : request.environment) envStorage.push_back(QFile::encodeName(entry));
  std::vector<char*> argv = pointers(argStorage);
  std::vector<char*> envp = pointers(envStorage);
  const QByteArray program = QFile::encodeName(request.program);
  const QByteArray folder = QFile::encodeName(request.workingDirectory);

  GuardedSpawn::Spec spec;
  spec.program = program.constData();
  spec.argv = argv.data();
  spec.envp = envp.data();
  spec.folder = folder.isEmpty() ? nullptr : folder.constData();
  spec.input = request.inputFromNull ? -1 : inRead.get();
  spec.output = outWrite.get();
  spec.errors = request.discardErrors ? -1 : errWrite.get();
  spec.graceMs = int(std::clamp<long long>(request.killGrace.count(), 0, 60000));
  int spawnError = 0;
  pid_t programPid = -1;
  const pid_t pid = GuardedSpawn::start(spec, &spawnError, &programPid);
  inRead.reset();
  outWrite.reset();
  errWrite.reset();
  if (pid < 0) {
    result.launchError = errorText(spawnError);
    return result;
  }
  result.pid = pid;

  Fd pidfd(openPidfd(pid));
  // The program is the guard's child until the guard is gone, so its pid is not reused before this.
  Fd programFd(programPid > 0 ? openPidfd(programPid) : -1);
  if (inWrite.open()) setNonBlocking(inWrite.get());
  setNonBlocking(outRead.get());
  if (errRead.open()) setNonBlocking(errRead.get());

  qsizetype written = 0;
  if (request.input.isEmpty()) inWrite.reset();

  const Clock::time_point deadline = start + request.timeout;
  std::optional<Clock::time_point> killAt;
  std::optional<Clock::time_point> drainUntil;
  bool killed = false;
  siginfo_t exitInfo{};

  bool guardGone = false;
  bool programWatched = programFd.open();

  auto endGroup = [&](Ending why) {
    if (result.ending != Ending::none) return;
    result.ending = why;
    // The guard passes it to every process below it; the program gets it directly too, in case
    // the guard was stopped or ended.
    signalGroup(pid, SIGTERM);
    signalProcess(programFd.get(), SIGTERM);
    signalProcess(programFd.get(), SIGCONT);
    killAt = Clock::now() + request.killGrace;
    inWrite.reset();
  };

  // Kills every process of the run from here, not through the guard, which the program may have
  // stopped: what is below the guard, then the guard (held unreaped, so its id is its own); once
  // the guard is gone, what is below the program.
  auto killAll = [&] {
    if (!guardGone) {
      ProcessTree::killDescendants(pid);
      signalGroup(pid, SIGKILL);
    } else if (!hasEnded(programFd.get())) {
      signalProcess(programFd.get(), SIGSTOP);
      ProcessTree::killDescendants(programPid);
      signalProcess(programFd.get(), SIGKILL);
      signalProcess(programFd.get(), SIGCONT);
    }
  };

  for (;;) {
    const Clock::time_point now = Clock::now();
    if (!drainUntil && peekExit(pid, &exitInfo)) {
      drainUntil = now + request.drainAfterExit;
      inWrite.reset();
      guardGone = true;
      // The guard leaves only after the program; a program still running ended it (a kill of its
      // parent) and runs unguarded: it ends now with all below it.
      if (!hasEnded(programFd.get())) killAll();
    }
    if (drainUntil && ((!outRead.open() && !errRead.open()) || now >= *drainUntil)) break;
    if (!drainUntil) {
      if (result.ending == Ending::none && now >= deadline) endGroup(Ending::timeLimit);
      if (result.ending == Ending::none && request.cancel && request.cancel->isCancelled())
        endGroup(Ending::cancelled);
      if (killAt && !killed && now >= *killAt) {
        killAll();
        killed = true;
      }
    }

    Clock::time_point wake = now + std::chrono::seconds(1);
    if (drainUntil) wake = std::min(wake, *drainUntil);
    else if (result.ending == Ending::none) wake = std::min(wake, deadline);
    else if (!killed) wake = std::min(wake, *killAt);
    if (pidfd.get() < 0 && !drainUntil) wake = std::min(wake, now + std::chrono::milliseconds(20));
    const int waitMs = int(std::clamp<long long>(
        std::chrono::ceil<std::chrono::milliseconds>(wake - now).count(), 0, 1000));

    std::vector<pollfd> fds;
    enum Slot { input, output, errors, exit, cancel, programExit };
    std::vector<Slot> slots;
    auto watch = [&](int fd, short events, Slot slot) {
      if (fd < 0) return;
      fds.push_back(pollfd{fd, events, 0});
      slots.push_back(slot);
    };
    watch(inWrite.get(), POLLOUT, input);
    watch(outRead.get(), POLLIN, output);
    watch(errRead.get(), POLLIN, errors);
    if (!drainUntil) watch(pidfd.get(), POLLIN, exit);
    if (!drainUntil && programWatched) watch(programFd.get(), POLLIN, programExit);
    if (request.cancel && result.ending == Ending::none && !drainUntil) watch(request.cancel->fd(), POLLIN, cancel);

    const int ready = ::poll(fds.data(), nfds_t(fds.size()), waitMs);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;

    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      switch (slots[i]) {
        case input: {
          const ssize_t n = ::write(inWrite.get(), request.input.constData() + written,
                                    std::size_t(request.input.size() - written));
          if (n > 0) written += n;
          if ((n < 0 && errno != EAGAIN && errno != EINTR) || written >= request.input.size()) inWrite.reset();
          break;
        }
        case output: {
          bool over = false;
          if (!drain(outRead.get(), result.output, request.outputCap, true, &over)) outRead.reset();
          if (over) {
            outRead.reset();
            endGroup(Ending::outputCap);
          }
          break;
        }
        case errors: {
          bool over = false;
          // Error output past its cap is dropped, not a reason to end the child.
          if (!drain(errRead.get(), result.errors, request.errorCap, false, &over)) errRead.reset();
          break;
        }
        case programExit:
          // A guard the program stopped would never report its end.
          ::kill(pid, SIGCONT);
          programWatched = false;
          break;
        case exit:
        case cancel: break;  // looked at at the top of the loop
      }
    }
  }

  // A poll that failed leaves a run that may still go on: it is killed rather than waited on for
  // ever. Then what is left of the guard's group goes while the leader's id is still held.
  if (!drainUntil) {
    killAll();
    siginfo_t ended{};
    while (::waitid(P_PID, id_t(pid), &ended, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
  }
  signalGroup(pid, SIGKILL);
  siginfo_t info{};
  while (::waitid(P_PID, id_t(pid), &info, WEXITED) != 0 && errno == EINTR) {
  }
  if (info.si_code == CLD_EXITED) {
    result.exited = true;
    result.status = info.si_status;
  } else {
    result.signal = info.si_status;
  }
  return result;
}

}  // namespace ChildProcess
