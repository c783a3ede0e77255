/*
 * Turns termination signals into a Qt signal through a pipe: the handler writes the signal's
 * number as one byte, and a socket notifier on the read end has readPipe emit it from the event
 * loop. The pipe ends are shared by the whole process, so while one object holds them a second
 * returns from its constructor without installing anything.
 */
#include "platform/QuitSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
std::atomic<int> writeEnd{-1};
int readEnd = -1;

// errno is restored because the interrupted code may be about to read its own.
void onSignal(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  const int fd = writeEnd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const ssize_t written = ::write(fd, &number, 1);  // a full pipe already holds a request
    (void)written;
  }
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
  int fds[2];
  if (writeEnd.load() >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readEnd = fds[0];
  writeEnd.store(fds[1]);
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // Installed after writeEnd is set, so the first signal already has a pipe to go to.
  for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
  m_notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);
}

QuitSignals::~QuitSignals() {
  if (!m_notifier) return;
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  for (const int signal : kSignals) ::sigaction(signal, &plain, nullptr);
  delete m_notifier;
  ::close(writeEnd.exchange(-1));
  ::close(readEnd);
  readEnd = -1;
}

void QuitSignals::readPipe() {
  unsigned char numbers[64];
  const ssize_t n = ::read(readEnd, numbers, sizeof numbers);
  for (ssize_t i = 0; i < n; ++i) Q_EMIT quitRequested(numbers[i]);
}
