/*
 * Holds one file descriptor with a single owner: moving hands it on and leaves -1 behind, which
 * the destructor skips.
 */
#pragma once

#include <unistd.h>

#include <utility>

// A descriptor closed when it goes out of scope.
class OwnedFd {
 public:
  explicit OwnedFd(int fd = -1) : m_fd(fd) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  OwnedFd(OwnedFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    // The old descriptor goes to `other` and closes when that is destroyed.
    std::swap(m_fd, other.m_fd);
    return *this;
  }
  ~OwnedFd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }

 private:
  int m_fd;
};
