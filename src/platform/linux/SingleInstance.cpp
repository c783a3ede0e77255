/*
 * Lets a later start find the copy already running and ask it to come forward instead of running
 * beside it. claim() meets the other copy through a D-Bus name when the bus is connected, and
 * through a Unix socket otherwise. The first start becomes primary; a later one reports handedOff
 * or noAnswer, depending on whether the running copy replied in time. On the primary's side both
 * routes end in the activated() signal and need a running event loop. Where no meeting place can
 * be set up, the start runs as primary and leaves the reason in m_problem.
 */
#include "platform/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/PrivateFiles.h"

namespace {

// sizeof counts the closing NUL, so this is 10 bytes of which 9 are sent; both ends rely on that
// subtraction.
constexpr char kRequest[] = "activate\n";

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool socketAddress(const QString& path, sockaddr_un* address) {
  const QByteArray native = QFile::encodeName(path);
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // One byte stays free for the terminating zero left by memset: with the 108-byte sun_path of
  // Linux, 107 bytes fit. An empty path is refused because it would not name a file to meet at.
  if (native.isEmpty() || native.size() >= qsizetype(sizeof address->sun_path)) return false;
  std::memcpy(address->sun_path, native.constData(), std::size_t(native.size()));
  return true;
}

// Sends the request on a connected socket and waits for the running copy to close it.
bool handOver(int fd, int timeoutMs) {
  // MSG_NOSIGNAL turns a peer that has already closed into a failed send rather than a SIGPIPE
  // that ends the program.
  if (::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) != ssize_t(sizeof kRequest - 1)) return false;
  pollfd wait{fd, POLLIN, 0};
  char reply[16];
  // Any reply byte counts as acceptance. A peer that closes without replying also wakes poll(),
  // but recv() then returns 0 and the request counts as not taken.
  return ::poll(&wait, 1, timeoutMs) > 0 && ::recv(fd, reply, sizeof reply, 0) > 0;
}

}  // namespace

SingleInstance::SingleInstance(const QString& service, const QString& socketPath, const QDBusConnection& bus,
                               QObject* parent)
    : QObject(parent), m_service(service), m_socketPath(socketPath), m_bus(bus) {}

SingleInstance::~SingleInstance() {
  // The path is removed only if this copy bound it; otherwise it may be the socket of the copy
  // still running.
  if (m_ownsSocket) ::unlink(QFile::encodeName(m_socketPath).constData());
  if (m_listener >= 0) ::close(m_listener);
  if (m_lockFd >= 0) ::close(m_lockFd);
}

QString SingleInstance::defaultSocketPath() {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  struct stat info {};
  // The runtime folder is used only if it exists and belongs to this user. The fallback carries
  // the user id in its name, so accounts sharing a temporary folder get separate paths.
  if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &info) != 0 || info.st_uid != ::getuid())
    folder = QDir::tempPath() + QStringLiteral("/quorvane-%1").arg(::getuid());
  return folder + QStringLiteral("/quorvane.instance");
}

// Call it once per object: the socket route stores new descriptors in m_lockFd and m_listener,
// which the destructor closes.
SingleInstance::Outcome SingleInstance::claim(int timeoutMs) {
  return m_bus.isConnected() ? claimOnBus(timeoutMs) : claimOnSocket(timeoutMs);
}

SingleInstance::Outcome SingleInstance::claimOnBus(int timeoutMs) {
  QDBusConnectionInterface* daemon = m_bus.interface();
  // DontQueueService makes a taken name come back as a refusal at once, instead of lining this
  // copy up to inherit it later. That refusal is the sign that another copy is running.
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
      daemon ? daemon->registerService(m_service, QDBusConnectionInterface::DontQueueService,
                                       QDBusConnectionInterface::DontAllowReplacement)
             : QDBusReply<QDBusConnectionInterface::RegisterServiceReply>();
  if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
    m_bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportScriptableSlots);
    return Outcome::primary;
  }
  // A bus that refuses the name leaves nothing to meet another copy by: this one runs.
  if (!reply.isValid()) {
    m_problem = reply.error().message();
    return Outcome::primary;
  }
  // Asked without blocking this thread's events, so a copy in this very process can answer too.
  QDBusMessage call = QDBusMessage::createMethodCall(m_service, QString::fromLatin1(kObjectPath),
                                                     QStringLiteral("org.freedesktop.Application"),
                                                     QStringLiteral("Activate"));
  // The interface's Activate method takes a map of platform data, so an empty one is sent to match
  // its signature.
  call << QVariantMap();
  QDBusPendingCallWatcher watcher(m_bus.asyncCall(call, timeoutMs));
  QEventLoop loop;
  QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
  // The extra 100 ms lets the call's own timeout arrive first, with its error text: for 3000 ms
  // the loop is stopped at 3100 only if the watcher has still not finished.
  QTimer::singleShot(timeoutMs + 100, &loop, &QEventLoop::quit);
  if (!watcher.isFinished()) loop.exec();
  if (watcher.isFinished() && !watcher.isError()) return Outcome::handedOff;
  m_problem = watcher.isFinished() ? watcher.error().message()
                                   : QStringLiteral("No answer from the running Quorvane within %1 s").arg(timeoutMs / 1000);
  return Outcome::noAnswer;
}

// The order matters: take the lock, try to connect, and only when that fails replace the socket
// and listen. The lock is released after listen(), so the next start in line finds a socket that
// accepts connections.
SingleInstance::Outcome SingleInstance::claimOnSocket(int timeoutMs) {
  const QString folder = m_socketPath.left(m_socketPath.lastIndexOf(QLatin1Char('/')));
  sockaddr_un address{};
  if (!PrivateFiles::ensureDirectory(folder) || !socketAddress(m_socketPath, &address)) {
    // Nowhere to meet another copy: this one runs.
    m_problem = QStringLiteral("No place for the instance socket at %1").arg(m_socketPath);
    return Outcome::primary;
  }
  // Starts that overlap take turns, so a stale socket is replaced by one of them only.
  m_lockFd = ::open(QFile::encodeName(m_socketPath + QStringLiteral(".lock")).constData(),
                    O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Each try sleeps 5 ms, so timeoutMs / 5 tries add up to about timeoutMs: 1000 gives 200 tries,
  // roughly one second.
  if (m_lockFd >= 0)
    for (int i = 0; i < timeoutMs / 5 && ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0; ++i) ::usleep(5000);

  const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The kernel completes a connection as soon as there is room in the listener's queue, even if
  // that copy is hung, so only the reply in handOver() shows that it is responding.
  if (client >= 0 && ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const bool taken = handOver(client, timeoutMs);
    ::close(client);
    if (m_lockFd >= 0) ::flock(m_lockFd, LOCK_UN);
    if (taken) return Outcome::handedOff;
    m_problem = QStringLiteral("No answer from the running Quorvane within %1 s").arg(timeoutMs / 1000);
    return Outcome::noAnswer;
  }
  if (client >= 0) ::close(client);

  // No copy answers there: whatever is at the path is left over, and only a socket is replaced.
  struct stat info {};
  const QByteArray native = QFile::encodeName(m_socketPath);
  // lstat() looks at the entry itself, not at a link's target. Anything other than a socket is
  // left alone, and bind() then fails because the path is taken.
  if (::lstat(native.constData(), &info) == 0 && S_ISSOCK(info.st_mode)) ::unlink(native.constData());
  // The listener must not block, because acceptClients() calls accept4() until nothing is waiting.
  m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(m_listener, 8) != 0) {
    m_problem = QStringLiteral("Could not listen at %1: %2").arg(m_socketPath, errorText(errno));
    if (m_lockFd >= 0) ::flock(m_lockFd, LOCK_UN);
    return Outcome::primary;
  }
  ::chmod(native.constData(), 0600);
  m_ownsSocket = true;
  // A later start that waited for the turn finds this socket and connects.
  if (m_lockFd >= 0) ::flock(m_lockFd, LOCK_UN);
  // Starts that connect before the event loop runs wait in the listen queue and are served once it
  // does.
  m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptClients);
  return Outcome::primary;
}

void SingleInstance::acceptClients() {
  for (;;) {
    const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    // Only this account's own starts; the folder is private, so this holds twice.
    ucred peer{};
    socklen_t size = sizeof peer;
    // Zero-filled and one byte longer than the most recv() may store, so strcmp() finds an end
    // even after a short or unexpected request.
    char request[sizeof kRequest] = {};
    pollfd wait{client, POLLIN, 0};
    const bool ours = ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
    // A client that connects and says nothing is given a moment, not the event loop.
    if (ours && ::poll(&wait, 1, 1000) > 0 && ::recv(client, request, sizeof request - 1, 0) > 0 &&
        std::strcmp(request, kRequest) == 0) {
      ::send(client, "ok\n", 3, MSG_NOSIGNAL);
      // The reply has already gone out, so slow work in a connected slot does not use up the other
      // start's waiting time.
      Q_EMIT activated();
    }
    ::close(client);
  }
}

// The bus counterpart of acceptClients(). Its return produces the D-Bus reply that claimOnBus()
// waits for in the other copy, so slots connected directly to activated() run before that reply.
void SingleInstance::Activate(const QVariantMap& platformData) {
  Q_UNUSED(platformData);
  Q_EMIT activated();
}
