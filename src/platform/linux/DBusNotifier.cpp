/*
 * Sends findings to the desktop's notification service over D-Bus. A post goes out at once when a
 * connection is stored; otherwise it is queued while a pool thread connects, then sent from this
 * object's own thread. The availability check takes the blocking route through connection()
 * instead. Both routes store their result in bus_ under lock_, and the first one stored stays.
 * shown_ has no lock: posts, the queued continuation and the reply handler use it, so posts belong
 * on this object's thread.
 */
#include "platform/linux/DBusNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMutexLocker>
#include <QThreadPool>
#include <QVariantMap>
#include <QtConcurrent>

#include "platform/Notifications.h"
#include "platform/SessionBus.h"

DBusNotifier::DBusNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

DBusNotifier::DBusNotifier(std::function<QDBusConnection()> connect, QObject* parent)
    : QObject(parent), connect_(std::move(connect)) {}

QDBusConnection DBusNotifier::connection() {
  {
    QMutexLocker lock(&lock_);
    if (bus_) return *bus_;
  }
  // Made with the lock released, so a slow bus does not hold up a post that needs lock_. Two
  // threads may therefore both connect; the check below keeps the first result and drops the
  // other.
  const QDBusConnection made = connect_ ? connect_() : QDBusConnection(QString());
  QMutexLocker lock(&lock_);
  if (!bus_) bus_ = made;
  return *bus_;
}

std::optional<QString> DBusNotifier::unavailableReason() {
  const QDBusConnection bus = connection();
  if (!bus.isConnected())
    return SessionBus::isSilent() ? QStringLiteral("The session bus did not answer in time to deliver notifications.")
                                  : QStringLiteral("There is no session bus to deliver notifications.");
  const auto ask = [&bus](const char* method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QLatin1String(method));
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, kCallTimeoutMs);
  };
  // Two questions in turn: does the service name have an owner now, and if not, could the bus
  // start one on demand? Either yes means available.
  const QDBusMessage owner = ask("NameHasOwner", {service});
  if (owner.type() == QDBusMessage::ReplyMessage && !owner.arguments().isEmpty() && owner.arguments().first().toBool())
    return std::nullopt;
  // A notification daemon is often started on the first call.
  const QDBusMessage activatable = ask("ListActivatableNames", {});
  if (activatable.type() == QDBusMessage::ReplyMessage && !activatable.arguments().isEmpty() &&
      activatable.arguments().first().toStringList().contains(service))
    return std::nullopt;
  if (owner.type() != QDBusMessage::ReplyMessage)
    return QStringLiteral("The session bus did not answer in time to deliver notifications.");
  return QStringLiteral("No notification service is running on the session bus.");
}

void DBusNotifier::postNewFinding(const Finding& finding) {
  {
    QMutexLocker lock(&lock_);
    if (!bus_) {
      // Connecting may block as long as the bus takes to answer: never on this thread.
      waiting_ << finding;
      // One connection attempt serves the whole queue: a second post made meanwhile finds true
      // here and leaves its finding in waiting_.
      if (std::exchange(connecting_, true)) return;
      lock.unlock();
      // The pool thread gets a copy of connect_ and touches no member; the continuation runs in
      // this object's thread, where send() may use shown_.
      QtConcurrent::run(QThreadPool::globalInstance(),
                        [connect = connect_] { return connect ? connect() : QDBusConnection(QString()); })
          .then(this, [this](const QDBusConnection& made) {
            QList<Finding> due;
            {
              QMutexLocker lock(&lock_);
              if (!bus_) bus_ = made;
              connecting_ = false;
              // The queue is emptied under the lock but sent after it is released, because
              // connection() takes the same non-recursive mutex.
              due = std::exchange(waiting_, {});
            }
            for (const Finding& f : std::as_const(due)) send(connection(), f);
          });
      return;
    }
  }
  send(connection(), finding);
}

void DBusNotifier::send(const QDBusConnection& bus, const Finding& finding) {
  if (!bus.isConnected()) return;
  const auto [title, body] = Notifications::content(finding);
  // Servers with body markup read &, < and > as markup; the name comes from another program.
  QString escapedBody = body;
  // The ampersand goes first: replaced last, it would turn the "&lt;" made from "<" into
  // "&amp;lt;".
  escapedBody.replace(QLatin1Char('&'), QLatin1String("&amp;"))
      .replace(QLatin1Char('<'), QLatin1String("&lt;"))
      .replace(QLatin1Char('>'), QLatin1String("&gt;"));
  const QString id = finding.id();
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
  const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
  // The order and integer types must match the Notify signature. The second argument is the id to
  // replace, where 0 asks for a new notification; the final -1 leaves the expiry to the server.
  call << QStringLiteral("Quorvane") << shown_.value(id, 0u) << QString() << title << escapedBody << QStringList()
       << hints << qint32(-1);
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id](QDBusPendingCallWatcher* done) {
    const QDBusPendingReply<quint32> reply = *done;
    if (reply.isValid()) shown_.insert(id, reply.value());  // an error reply is a refusal: dropped
    done->deleteLater();
  });
}

std::optional<quint32> DBusNotifier::notificationId(const QString& findingId) const {
  const auto found = shown_.constFind(findingId);
  if (found == shown_.constEnd()) return std::nullopt;
  return *found;
}
