#pragma once

#include <gtest/gtest.h>

#include <QDeadlineTimer>

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "support/PollUntil.h"

namespace testsupport {

// A body run in a network namespace of its own, where the kernel's socket tables hold only the
// sockets the body opens, however many the machine holds.
struct OwnNetwork {
  enum class Outcome { unavailable, passed, failed, skipped };
  Outcome outcome = Outcome::unavailable;
  std::string message;  // why no namespace could be made, why the body skipped, or how the child failed

  // Runs `body` in a forked child inside a new network namespace with its loopback up: a network
  // namespace alone where the account may make one (root), else one inside a user namespace of
  // its own. The child is single-threaded, so it runs no event loop: the body waits by polling.
  // Its failures print as they happen; a skip's reason comes back here. The child is killed
  // after `limitMs`.
  static OwnNetwork run(const std::function<void()>& body, int limitMs = 180000) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return {Outcome::unavailable, "no pipe: " + std::string(strerror(errno))};
    // What this process has buffered would otherwise print twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) {
      const int error = errno;
      ::close(channel[0]);
      ::close(channel[1]);
      return {Outcome::unavailable, "no fork: " + std::string(strerror(error))};
    }
    if (pid == 0) {
      ::close(channel[0]);
      std::string report;
      if (const int error = enter(); error != 0) {
        report = "unavailable " + std::string(strerror(error));
      } else {
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        if (::testing::Test::HasFailure()) {
          report = "failed";
        } else if (::testing::Test::IsSkipped() && test) {
          report = "skipped";
          for (int i = 0; i < test->result()->total_part_count(); ++i)
            if (test->result()->GetTestPartResult(i).skipped())
              report += std::string(" ") + test->result()->GetTestPartResult(i).message();
        } else {
          report = "passed";
        }
      }
      for (size_t at = 0; at < report.size();) {
        const ssize_t n = ::write(channel[1], report.data() + at, report.size() - at);
        if (n <= 0) break;
        at += size_t(n);
      }
      ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    QDeadlineTimer deadline(limitMs);
    bool ended = false;
    while (!ended && !deadline.hasExpired()) {
      pollfd wait{channel[0], POLLIN, 0};
      const int ready = ::poll(&wait, 1, int(std::max<qint64>(1, deadline.remainingTime())));
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;
      char buffer[512];
      const ssize_t n = ::read(channel[0], buffer, sizeof(buffer));
      if (n > 0) report.append(buffer, size_t(n));
      else if (n == 0 || errno != EINTR) ended = true;
    }
    ::close(channel[0]);
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended) return {Outcome::failed, "the child in its own network namespace did not end within the limit"};
    const auto word = [&](const char* w) { return report.rfind(w, 0) == 0; };
    if (word("unavailable ")) return {Outcome::unavailable, report.substr(12)};
    if (word("passed")) return {Outcome::passed, {}};
    if (word("skipped")) return {Outcome::skipped, report.size() > 8 ? report.substr(8) : std::string()};
    if (word("failed")) return {Outcome::failed, "expectations failed in the child (printed above)"};
    return {Outcome::failed, "the child ended without a report, status " + std::to_string(status)};
  }

  // Runs `body` in a network namespace of its own, or in this process where none can be made.
  static void runOrHere(const std::function<void()>& body) {
    const OwnNetwork own = run(body);
    switch (own.outcome) {
      case Outcome::passed: return;
      case Outcome::failed: ADD_FAILURE() << own.message; return;
      case Outcome::skipped: GTEST_SKIP() << own.message;
      case Outcome::unavailable:
        GTEST_LOG_(INFO) << "no network namespace of the test's own (" << own.message << "): the machine's sockets";
        body();
    }
  }

 private:
  // 0 once this process is in a network namespace of its own with its loopback up, else the errno.
  static int enter() {
    if (::unshare(CLONE_NEWNET) != 0) {
      const int plain = errno;
      const uid_t uid = ::geteuid();
      const gid_t gid = ::getegid();
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return errno == EINVAL ? plain : errno;
      // The account keeps its ids inside, so owners read as they do outside.
      writeFile("/proc/self/setgroups", "deny");
      writeFile("/proc/self/uid_map", std::to_string(uid) + ' ' + std::to_string(uid) + " 1");
      writeFile("/proc/self/gid_map", std::to_string(gid) + ' ' + std::to_string(gid) + " 1");
    }
    const int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return errno;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    int error = 0;
    if (::ioctl(sock, SIOCGIFFLAGS, &request) != 0) {
      error = errno;
    } else {
      request.ifr_flags = short(request.ifr_flags | IFF_UP);
      if (::ioctl(sock, SIOCSIFFLAGS, &request) != 0) error = errno;
    }
    ::close(sock);
    return error;
  }
  static void writeFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
  }
};

}  // namespace testsupport
