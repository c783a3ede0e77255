#include "platform/SystemdManager.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <span>

#include <unistd.h>

namespace SystemdManager {

namespace {

const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

QMutex countsMutex;
QHash<QString, QHash<QString, quint64>> counts;  // by connection name, then method

void count(const QString& connection, const QString& method) {
  QMutexLocker lock(&countsMutex);
  ++counts[connection][method];
}

// Connections are per address; one name each, shared by every thread.
QString connectionName(const QString& route, const QString& address) {
  return QStringLiteral("quorvane-systemd-%1-%2").arg(route, address);
}

bool answers(const QDBusConnection& bus, bool peer) {
  QDBusMessage ping = QDBusMessage::createMethodCall(peer ? QString() : kService, kPath,
                                                     QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
  // Qt loses the reply to a call made on a peer connection before it starts dispatching it (the manager's answer
  // arrives, the call still times out): a ping that goes unanswered soon is sent again.
  static constexpr int kPeerWaits[] = {250, 1000, 5000};
  for (const int timeoutMs : peer ? std::span<const int>(kPeerWaits) : std::span<const int>(kPeerWaits).last(1)) {
    const QDBusMessage reply = bus.call(ping, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NoReply")) return false;
  }
  return false;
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

Connection Connection::user() {
  Connection c;
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (!address.isEmpty()) {
    const QString name = connectionName(QStringLiteral("bus"), address);
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (bus.isConnected() && answers(bus, false)) {
      c.m_name = name;
      c.m_route = QStringLiteral("user bus");
      return c;
    }
  }
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.startsWith(QLatin1Char('/'))) runtime = QStringLiteral("/run/user/%1").arg(::getuid());
  const QString socket = runtime + QStringLiteral("/systemd/private");
  if (!QFileInfo(socket).exists()) return c;
  const QString peerAddress = QStringLiteral("unix:path=") + socket;
  const QString name = connectionName(QStringLiteral("peer"), peerAddress);
  // A manager that re-executed closed the last connection: Qt keeps handing out the closed one under its name.
  if (!QDBusConnection(name).isConnected()) QDBusConnection::disconnectFromPeer(name);
  QDBusConnection peer = QDBusConnection::connectToPeer(peerAddress, name);
  if (peer.isConnected() && answers(peer, true)) {
    c.m_name = name;
    c.m_route = QStringLiteral("private socket");
    c.m_peer = true;
  }
  return c;
}

Connection Connection::system() {
  Connection c;
  QDBusConnection bus = QDBusConnection::systemBus();
  if (bus.isConnected() && answers(bus, false)) {
    c.m_name = bus.name();
    c.m_route = QStringLiteral("system bus");
  }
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
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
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

std::optional<QVariantMap> mapOf(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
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
    return mapOf(QDBusConnection(m_name).call(getAllCall(m_peer, objectPath, interface), QDBus::Block, timeoutMs));
  };
  const auto unit = getAll(QStringLiteral("org.freedesktop.systemd1.Unit"));
  if (!unit) return std::nullopt;
  const QString typed = interfaceOf(unitName);
  return propertiesOf(unitName, *unit, typed.isEmpty() ? std::nullopt : getAll(typed));
}

QHash<QString, Properties> Connection::properties(const QList<std::pair<QString, QString>>& units) const {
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
      Pending p{i, bus.asyncCall(getAllCall(m_peer, path, QStringLiteral("org.freedesktop.systemd1.Unit")), timeoutMs),
                std::nullopt};
      if (const QString typed = interfaceOf(name); !typed.isEmpty()) {
        count(m_name, QStringLiteral("GetAll"));
        p.typed = bus.asyncCall(getAllCall(m_peer, path, typed), timeoutMs);
      }
      window << p;
    }
    bool anyAnswered = false;
    for (Pending& p : window) {
      p.unit.waitForFinished();
      const auto unit = mapOf(p.unit.reply());
      std::optional<QVariantMap> typed;
      if (p.typed) {
        p.typed->waitForFinished();
        typed = mapOf(p.typed->reply());
      }
      if (!unit) continue;
      anyAnswered = true;
      const QString& name = units[p.index].second;
      out.insert(name, propertiesOf(name, *unit, typed));
    }
    // A manager that answered none of a window has stopped answering: the pass ends within one time limit.
    if (!anyAnswered) break;
  }
  return out;
}

bool Connection::subscribe() const {
  if (m_name.isEmpty()) return false;
  const QDBusMessage call =
      QDBusMessage::createMethodCall(m_peer ? QString() : kService, kPath, kManager, QStringLiteral("Subscribe"));
  count(m_name, QStringLiteral("Subscribe"));
  const QDBusMessage reply = QDBusConnection(m_name).call(call, QDBus::Block, timeoutMs);
  return reply.type() == QDBusMessage::ReplyMessage ||
         reply.errorName() == QLatin1String("org.freedesktop.systemd1.AlreadySubscribed");
}

void Connection::unsubscribe() const {
  if (m_name.isEmpty()) return;
  const QDBusMessage call =
      QDBusMessage::createMethodCall(m_peer ? QString() : kService, kPath, kManager, QStringLiteral("Unsubscribe"));
  count(m_name, QStringLiteral("Unsubscribe"));
  QDBusConnection(m_name).call(call, QDBus::NoBlock);
}

bool Connection::isConnected() const { return !m_name.isEmpty() && QDBusConnection(m_name).isConnected(); }

}  // namespace SystemdManager
