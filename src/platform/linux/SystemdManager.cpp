#include "platform/SystemdManager.h"

#include "platform/BusProbe.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <future>
#include <span>
#include <thread>
#include <vector>

#include <unistd.h>

namespace SystemdManager {

namespace {

const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

QMutex countsMutex;
QHash<QString, QHash<QString, quint64>> counts;  // by connection name, then method
// What the last call over each connection met: the manager stalled, or it is gone from where it was reached.
QSet<QString> stalledNames;
QSet<QString> lostNames;
// The connections reached, by where they were looked for (bus address and runtime folder, or "system").
QHash<QString, Connection> reached;

void count(const QString& connection, const QString& method) {
  QMutexLocker lock(&countsMutex);
  ++counts[connection][method];
}

// Notes what a reply says of its manager; true when it is a reply.
bool note(const QString& connection, const QDBusMessage& reply) {
  const bool answered = reply.type() == QDBusMessage::ReplyMessage;
  const bool stalled = reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                       reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout");
  // Any other error (an unknown unit, a refusal) is the manager's own answer.
  static const QSet<QString> kGone{QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
                                   QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                                   QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
                                   QStringLiteral("org.freedesktop.DBus.Error.NoServer")};
  const bool lost = kGone.contains(reply.errorName());
  QMutexLocker lock(&countsMutex);
  if (stalled)
    stalledNames.insert(connection);
  else
    stalledNames.remove(connection);
  if (lost) lostNames.insert(connection);
  return answered;
}

bool anyConnecting();

Connection cachedConnection(const QString& key) {
  if (anyConnecting()) return {};
  QMutexLocker lock(&countsMutex);
  const auto found = reached.constFind(key);
  if (found == reached.cend()) return {};
  if (stalledNames.contains(found->name()) || lostNames.contains(found->name()) || !found->isConnected()) {
    reached.remove(key);
    return {};
  }
  return *found;
}

void keepConnection(const QString& key, const Connection& connection) {
  QMutexLocker lock(&countsMutex);
  lostNames.remove(connection.name());
  stalledNames.remove(connection.name());
  reached.insert(key, connection);
}

// Connections are per address; one name each, shared by every thread.
QString connectionName(const QString& route, const QString& address) {
  return QStringLiteral("quorvane-systemd-%1-%2").arg(route, address);
}

// Connecting waits for the bus daemon's (or the manager's) answer, which a stalled manager holds up with no limit
// of Qt's: it runs on a thread of its own, waited for within one call's time. One still under way is not started
// again; once it ends, the connection is there under its name.
QMutex connectingMutex;
QHash<QString, std::shared_future<void>> connecting;

// Qt holds a lock of the whole process while it connects, which every lookup of a connection by name waits on:
// while one of ours is under way, none is looked up.
bool anyConnecting() {
  QMutexLocker lock(&connectingMutex);
  for (const auto& pending : std::as_const(connecting))
    if (pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return true;
  return false;
}

enum class Made { connected, failed, stalled };

// Connected within the time; failed; or stalled: the listener said nothing in time, or the connection is still under
// way. An address is tried by our own hand first: Qt makes the connection on its one D-Bus thread holding the lock
// every other D-Bus use takes, and a listener that takes the connection and never answers (the user manager's
// socket for the bus while it is stopped) would hold them all for as long as it stays silent.
Made connectWithin(const QString& name, const QString& address, std::function<void()> connect) {
  std::shared_future<void> pending;
  {
    QMutexLocker lock(&connectingMutex);
    auto found = connecting.find(name);
    if (found == connecting.end() || found->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      lock.unlock();
      if (anyConnecting()) return Made::stalled;
      if (QDBusConnection(name).isConnected()) return Made::connected;
      switch (BusProbe::probe(address, kCallTimeoutMs)) {
        case BusProbe::Reach::silent: return Made::stalled;
        case BusProbe::Reach::refused: return Made::failed;
        case BusProbe::Reach::answered:
        case BusProbe::Reach::unknown: break;
      }
      lock.relock();
      auto promise = std::make_shared<std::promise<void>>();
      found = connecting.insert(name, promise->get_future().share());
      std::thread([promise, connect = std::move(connect)] {
        connect();
        promise->set_value();
      }).detach();
    }
    pending = *found;
  }
  if (pending.wait_for(std::chrono::milliseconds(kCallTimeoutMs)) != std::future_status::ready) return Made::stalled;
  return QDBusConnection(name).isConnected() ? Made::connected : Made::failed;
}

enum class Reach { answered, refused, stalled };

Reach answers(const QDBusConnection& bus, bool peer) {
  QDBusMessage ping = QDBusMessage::createMethodCall(peer ? QString() : kService, kPath,
                                                     QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
  // Qt loses the reply to a call made on a peer connection before it starts dispatching it (the manager's answer
  // arrives, the call still times out): a ping that goes unanswered soon is sent again, within one call's time.
  static constexpr int kPeerWaits[] = {250, kCallTimeoutMs - 250};
  static constexpr int kBusWaits[] = {kCallTimeoutMs};
  for (const int timeoutMs : peer ? std::span<const int>(kPeerWaits) : std::span<const int>(kBusWaits)) {
    const QDBusMessage reply = bus.call(ping, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return Reach::answered;
    if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NoReply") &&
        reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.Timeout"))
      return Reach::refused;
  }
  return Reach::stalled;
}

QStringList stringList(const QVariant& value) {
  if (value.canConvert<QStringList>()) return value.toStringList();
  QStringList out;
  if (value.canConvert<QDBusArgument>()) {
    const QDBusArgument arg = value.value<QDBusArgument>();
    arg >> out;
  }
  return out;
}

// ExecStart= and friends: a(sasbttttuii).
QList<Command> commands(const QVariant& value) {
  QList<Command> out;
  if (!value.canConvert<QDBusArgument>()) return out;
  const QDBusArgument arg = value.value<QDBusArgument>();
  arg.beginArray();
  while (!arg.atEnd()) {
    Command c;
    bool ignoreErrors = false;
    quint64 t1 = 0, t2 = 0, t3 = 0, t4 = 0;
    quint32 pid = 0;
    qint32 code = 0, status = 0;
    arg.beginStructure();
    arg >> c.path >> c.argv >> ignoreErrors >> t1 >> t2 >> t3 >> t4 >> pid >> code >> status;
    arg.endStructure();
    out << c;
  }
  arg.endArray();
  return out;
}

// LoadError: (ss), the error's name and message.
QString loadErrorText(const QVariant& value) {
  if (!value.canConvert<QDBusArgument>()) return {};
  const QDBusArgument arg = value.value<QDBusArgument>();
  QString name, message;
  arg.beginStructure();
  arg >> name >> message;
  arg.endStructure();
  return name.isEmpty() ? QString() : message;
}

QVariantMap readMap(const QVariant& value) {
  QVariantMap map;
  if (value.canConvert<QDBusArgument>()) value.value<QDBusArgument>() >> map;
  return map;
}

QVariant unwrap(const QVariant& v) {
  if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>()) return v.value<QDBusVariant>().variant();
  return v;
}

}  // namespace

QHash<QString, quint64> callCounts(const QString& connectionName) {
  QMutexLocker lock(&countsMutex);
  if (!connectionName.isEmpty()) return counts.value(connectionName);
  QHash<QString, quint64> all;
  for (const auto& byMethod : std::as_const(counts))
    for (auto it = byMethod.cbegin(); it != byMethod.cend(); ++it) all[it.key()] += it.value();
  return all;
}

QString unitNameOfObjectPath(const QString& objectPath) {
  const QString prefix = kPath + QStringLiteral("/unit/");
  if (!objectPath.startsWith(prefix)) return {};
  const QStringView escaped = QStringView(objectPath).mid(prefix.size());
  QByteArray out;
  for (qsizetype i = 0; i < escaped.size(); ++i) {
    const QChar c = escaped[i];
    if (c == QLatin1Char('_')) {
      bool ok = false;
      const QStringView hex = escaped.mid(i + 1, 2);
      const uint byte = hex.toUInt(&ok, 16);
      if (!ok || hex.size() != 2) return {};
      out += char(byte);
      i += 2;
    } else if (c.unicode() < 0x80 && c.isLetterOrNumber()) {
      out += char(c.unicode());
    } else {
      return {};
    }
  }
  return QString::fromUtf8(out);
}

QString objectPathOf(const QString& unitName) {
  QString out = kPath + QStringLiteral("/unit/");
  const QByteArray bytes = unitName.toUtf8();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9' && i > 0);
    if (plain)
      out += QLatin1Char(c);
    else
      out += QLatin1Char('_') + QString::number(static_cast<uchar>(c), 16).rightJustified(2, QLatin1Char('0'));
  }
  return out;
}

namespace {

QString runtimeFolder() {
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.startsWith(QLatin1Char('/'))) runtime = QStringLiteral("/run/user/%1").arg(::getuid());
  return runtime;
}

}  // namespace

bool connectionPending() { return anyConnecting(); }

bool isStalled(const QString& connectionName) {
  QMutexLocker lock(&countsMutex);
  return stalledNames.contains(connectionName);
}

bool Connection::settle(const QDBusConnection& bus, bool peer, const QString& route) {
  switch (answers(bus, peer)) {
    case Reach::answered:
      m_name = bus.name();
      m_route = route;
      m_peer = peer;
      return true;
    case Reach::stalled:
      m_stalled = true;
      return true;
    case Reach::refused:
      return false;
  }
  return false;
}

Connection Connection::user() {
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  const QString runtime = runtimeFolder();
  const QString key = address + QLatin1Char('\n') + runtime;
  if (const Connection kept = cachedConnection(key); kept.isValid()) return kept;
  Connection c;
  if (!address.isEmpty()) {
    const QString name = connectionName(QStringLiteral("bus"), address);
    // Still connecting, or silent, when a call would have timed out: the bus or its manager holds it up.
    if (connectWithin(name, address, [address, name] { QDBusConnection::connectToBus(address, name); }) == Made::stalled) {
      c.m_stalled = true;
      return c;
    }
    // A manager that holds its name on the bus and does not answer: its private socket is the same stalled manager.
    if (const QDBusConnection bus(name); bus.isConnected() && c.settle(bus, false, QStringLiteral("user bus"))) {
      if (c.isValid()) keepConnection(key, c);
      return c;
    }
  }
  c = reachPeer(runtime);
  if (c.isValid()) keepConnection(key, c);
  return c;
}

Connection Connection::userAt(const QString& runtimeDir) {
  if (!runtimeDir.startsWith(QLatin1Char('/'))) return {};
  const QString key = QStringLiteral("peer\n") + runtimeDir;
  if (const Connection kept = cachedConnection(key); kept.isValid()) return kept;
  Connection c = reachPeer(runtimeDir);
  if (c.isValid()) keepConnection(key, c);
  return c;
}

Connection Connection::reachPeer(const QString& runtimeDir) {
  Connection c;
  const QString socket = runtimeDir + QStringLiteral("/systemd/private");
  if (!QFileInfo(socket).exists()) return c;
  const QString peerAddress = QStringLiteral("unix:path=") + socket;
  const QString name = connectionName(QStringLiteral("peer"), peerAddress);
  // A manager that re-executed closed the last connection: Qt keeps handing out the closed one under its name.
  if (anyConnecting()) {
    c.m_stalled = true;
    return c;
  }
  if (!QDBusConnection(name).isConnected()) QDBusConnection::disconnectFromPeer(name);
  switch (connectWithin(name, peerAddress, [peerAddress, name] { QDBusConnection::connectToPeer(peerAddress, name); })) {
    case Made::stalled: c.m_stalled = true; return c;
    case Made::failed: return c;
    case Made::connected: break;
  }
  c.settle(QDBusConnection(name), true, QStringLiteral("private socket"));
  return c;
}

Connection Connection::system() {
  const QString key = QStringLiteral("system");
  if (const Connection kept = cachedConnection(key); kept.isValid()) return kept;
  Connection c;
  // Qt connects to the system bus on the calling thread, with no limit of its own: its address is tried first.
  QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
  if (address.isEmpty()) address = QStringLiteral("unix:path=/run/dbus/system_bus_socket");
  if (!QDBusConnection(QStringLiteral("qt_default_system_bus")).isConnected()) {
    switch (BusProbe::probe(address, kCallTimeoutMs)) {
      case BusProbe::Reach::silent: c.m_stalled = true; return c;
      case BusProbe::Reach::refused: return c;
      case BusProbe::Reach::answered:
      case BusProbe::Reach::unknown: break;
    }
  }
  const QDBusConnection bus = QDBusConnection::systemBus();
  if (bus.isConnected() && c.settle(bus, false, QStringLiteral("system bus")) && c.isValid()) keepConnection(key, c);
  return c;
}

namespace {

std::optional<QDBusMessage> callManager(const QString& name, bool peer, int timeoutMs, const QString& method,
                                        const QVariantList& arguments) {
  if (name.isEmpty()) return std::nullopt;
  QDBusMessage call = QDBusMessage::createMethodCall(peer ? QString() : kService, kPath, kManager, method);
  call.setArguments(arguments);
  count(name, method);
  const QDBusMessage reply = QDBusConnection(name).call(call, QDBus::Block, timeoutMs);
  if (!note(name, reply) || reply.arguments().isEmpty()) return std::nullopt;
  return reply;
}

}  // namespace

std::optional<QList<Unit>> Connection::listUnits(const QStringList& patterns) const {
  const auto reply = patterns.isEmpty()
                         ? callManager(m_name, m_peer, timeoutMs, QStringLiteral("ListUnits"), {})
                         : callManager(m_name, m_peer, timeoutMs, QStringLiteral("ListUnitsByPatterns"),
                                       {QStringList(), patterns});
  if (!reply) return std::nullopt;
  QList<Unit> out;
  const QDBusArgument arg = reply->arguments().first().value<QDBusArgument>();
  arg.beginArray();
  while (!arg.atEnd()) {
    Unit u;
    QString description, following, jobType;
    QDBusObjectPath path, jobPath;
    quint32 jobId = 0;
    arg.beginStructure();
    arg >> u.name >> description >> u.loadState >> u.activeState >> u.subState >> following >> path >> jobId >>
        jobType >> jobPath;
    arg.endStructure();
    u.objectPath = path.path();
    out << u;
  }
  arg.endArray();
  return out;
}

namespace {

const QString kUnitInterface = QStringLiteral("org.freedesktop.systemd1.Unit");

// The interface of the unit's own type whose properties are read, if any.
QString interfaceOf(const QString& unitName) {
  if (unitName.endsWith(QLatin1String(".service"))) return QStringLiteral("org.freedesktop.systemd1.Service");
  if (unitName.endsWith(QLatin1String(".timer"))) return QStringLiteral("org.freedesktop.systemd1.Timer");
  return {};
}

QDBusMessage getAllCall(bool peer, const QString& objectPath, const QString& interface) {
  QDBusMessage call = QDBusMessage::createMethodCall(peer ? QString() : kService, objectPath, kProperties,
                                                     QStringLiteral("GetAll"));
  call << interface;
  return call;
}

// The reply's map; null when it is no reply (noted for the connection, so a stall is said).
std::optional<QVariantMap> mapOf(const QString& connection, const QDBusMessage& reply) {
  if (!note(connection, reply) || reply.arguments().isEmpty()) return std::nullopt;
  return readMap(reply.arguments().first());
}

// The unit's properties from its Unit interface and, when answered, its type's.
Properties propertiesOf(const QString& unitName, const QVariantMap& unit, const std::optional<QVariantMap>& typed) {
  Properties p;
  auto s = [](const QVariantMap& m, const char* key) { return unwrap(m.value(QLatin1String(key))).toString(); };
  p.id = s(unit, "Id");
  p.loadState = s(unit, "LoadState");
  p.loadError = loadErrorText(unwrap(unit.value(QStringLiteral("LoadError"))));
  p.activeState = s(unit, "ActiveState");
  p.subState = s(unit, "SubState");
  p.unitFileState = s(unit, "UnitFileState");
  p.fragmentPath = s(unit, "FragmentPath");
  p.sourcePath = s(unit, "SourcePath");
  p.dropInPaths = stringList(unwrap(unit.value(QStringLiteral("DropInPaths"))));
  p.triggeredBy = stringList(unwrap(unit.value(QStringLiteral("TriggeredBy"))));
  p.transient = unwrap(unit.value(QStringLiteral("Transient"))).toBool();
  p.needDaemonReload = unwrap(unit.value(QStringLiteral("NeedDaemonReload"))).toBool();
  if (!typed) return p;
  if (unitName.endsWith(QLatin1String(".service"))) {
    p.result = s(*typed, "Result");
    p.mainPid = unwrap(typed->value(QStringLiteral("MainPID"))).toInt();
    p.execMainCode = unwrap(typed->value(QStringLiteral("ExecMainCode"))).toInt();
    p.execMainStatus = unwrap(typed->value(QStringLiteral("ExecMainStatus"))).toInt();
    p.execStart = commands(unwrap(typed->value(QStringLiteral("ExecStart"))));
    p.execStartPre = commands(unwrap(typed->value(QStringLiteral("ExecStartPre"))));
    p.execStartPost = commands(unwrap(typed->value(QStringLiteral("ExecStartPost"))));
    p.execSearchPath = stringList(unwrap(typed->value(QStringLiteral("ExecSearchPath"))));
    p.controlGroup = s(*typed, "ControlGroup");
  } else if (unitName.endsWith(QLatin1String(".timer"))) {
    p.result = s(*typed, "Result");
    p.nextElapseUSecRealtime = unwrap(typed->value(QStringLiteral("NextElapseUSecRealtime"))).toULongLong();
  }
  return p;
}

}  // namespace

std::optional<Properties> Connection::properties(const QString& objectPath, const QString& unitName) const {
  if (m_name.isEmpty()) return std::nullopt;
  auto getAll = [&](const QString& interface) -> std::optional<QVariantMap> {
    count(m_name, QStringLiteral("GetAll"));
    return mapOf(m_name,
                 QDBusConnection(m_name).call(getAllCall(m_peer, objectPath, interface), QDBus::Block, timeoutMs));
  };
  const auto unit = getAll(kUnitInterface);
  if (!unit) return std::nullopt;
  const QString typed = interfaceOf(unitName);
  return propertiesOf(unitName, *unit, typed.isEmpty() ? std::nullopt : getAll(typed));
}

QHash<QString, Properties> Connection::properties(const QList<std::pair<QString, QString>>& units) const {
  return batch(units, nullptr);
}

std::optional<QHash<QString, Properties>> Connection::properties(const QStringList& unitNames) const {
  if (m_name.isEmpty()) return std::nullopt;
  QList<std::pair<QString, QString>> units;
  units.reserve(unitNames.size());
  for (const QString& name : unitNames) units.append({objectPathOf(name), name});
  bool anyAnswer = unitNames.isEmpty();
  QHash<QString, Properties> out = batch(units, &anyAnswer);
  if (!anyAnswer) return std::nullopt;
  return out;
}

QHash<QString, Properties> Connection::batch(const QList<std::pair<QString, QString>>& units, bool* anyAnswer) const {
  QHash<QString, Properties> out;
  if (m_name.isEmpty()) return out;
  // A bus limits the answers one connection may await (128 on the system bus): a window stays below it.
  constexpr qsizetype kWindow = 48;
  const QDBusConnection bus(m_name);
  for (qsizetype from = 0; from < units.size(); from += kWindow) {
    struct Pending {
      qsizetype index;
      QDBusPendingCall unit;
      std::optional<QDBusPendingCall> typed;
    };
    QList<Pending> window;
    for (qsizetype i = from; i < std::min(units.size(), from + kWindow); ++i) {
      const auto& [path, name] = units[i];
      count(m_name, QStringLiteral("GetAll"));
      Pending p{i, bus.asyncCall(getAllCall(m_peer, path, kUnitInterface), timeoutMs),
                std::nullopt};
      if (const QString typed = interfaceOf(name); !typed.isEmpty()) {
        count(m_name, QStringLiteral("GetAll"));
        p.typed = bus.asyncCall(getAllCall(m_peer, path, typed), timeoutMs);
      }
      window << p;
    }
    for (Pending& p : window) {
      p.unit.waitForFinished();
      const auto unit = mapOf(m_name, p.unit.reply());
      std::optional<QVariantMap> typed;
      if (p.typed) {
        p.typed->waitForFinished();
        typed = mapOf(m_name, p.typed->reply());
      }
      if (!unit) continue;
      if (anyAnswer) *anyAnswer = true;
      const QString& name = units[p.index].second;
      out.insert(name, propertiesOf(name, *unit, typed));
    }
    // A manager that let a whole window time out would let every later one do the same: one limit is enough.
    QMutexLocker lock(&countsMutex);
    if (stalledNames.contains(m_name)) break;
  }
  return out;
}

std::optional<QString> Connection::controlGroup() const {
  if (m_name.isEmpty()) return std::nullopt;
  QDBusMessage call =
      QDBusMessage::createMethodCall(m_peer ? QString() : kService, kPath, kProperties, QStringLiteral("Get"));
  call << kManager << QStringLiteral("ControlGroup");
  count(m_name, QStringLiteral("Get"));
  const QDBusMessage reply = QDBusConnection(m_name).call(call, QDBus::Block, timeoutMs);
  if (!note(m_name, reply) || reply.arguments().isEmpty()) return std::nullopt;
  return unwrap(reply.arguments().first()).toString();
}

bool Connection::subscribe() const {
  if (m_name.isEmpty()) return false;
  const QDBusMessage call =
      QDBusMessage::createMethodCall(m_peer ? QString() : kService, kPath, kManager, QStringLiteral("Subscribe"));
  count(m_name, QStringLiteral("Subscribe"));
  const QDBusMessage reply = QDBusConnection(m_name).call(call, QDBus::Block, timeoutMs);
  return note(m_name, reply) ||
         reply.errorName() == QLatin1String("org.freedesktop.systemd1.AlreadySubscribed");
}

void Connection::unsubscribe() const {
  if (m_name.isEmpty()) return;
  const QDBusMessage call =
      QDBusMessage::createMethodCall(m_peer ? QString() : kService, kPath, kManager, QStringLiteral("Unsubscribe"));
  count(m_name, QStringLiteral("Unsubscribe"));
  QDBusConnection(m_name).call(call, QDBus::NoBlock);
}

void Connection::ping(QObject* receiver, std::function<void(bool)> done) const {
  if (m_name.isEmpty()) {
    done(false);
    return;
  }
  const QDBusMessage call = QDBusMessage::createMethodCall(m_peer ? QString() : kService, kPath,
                                                           QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
  count(m_name, QStringLiteral("Ping"));
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(m_name).asyncCall(call, timeoutMs), receiver);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, receiver,
                   [name = m_name, done = std::move(done)](QDBusPendingCallWatcher* finished) {
                     const bool answered = note(name, finished->reply());
                     finished->deleteLater();
                     done(answered);
                   });
}

bool Connection::isConnected() const { return !m_name.isEmpty() && QDBusConnection(m_name).isConnected(); }

}  // namespace SystemdManager
