#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDBusConnection;
class QObject;

// A blocking client of a systemd manager's D-Bus API (org.freedesktop.systemd1): the user's on the session bus or
// on its private socket, the machine's on the system bus. Safe on any thread; every call may block up to the
// timeout, so none is made on the GUI thread.
namespace SystemdManager {

// How long one call (or one pass of calls sent together) waits for the manager: a manager that stalls is told
// apart from a slow one well within two seconds.
inline constexpr int kCallTimeoutMs = 1500;

enum class Which { user, system };

struct Unit {
  QString name;
  QString loadState;    // "loaded", "not-found", "bad-setting", "error", "masked"
  QString activeState;  // "active", "activating", "deactivating", "inactive", "failed", "reloading"
  QString subState;     // "running", "exited", "auto-restart", "dead", …
  QString objectPath;
  bool operator==(const Unit&) const = default;
};

// One command of ExecStart= and friends: the program and its argv.
struct Command {
  QString path;
  QStringList argv;
  bool operator==(const Command&) const = default;
};

struct Properties {
  QString id;
  QString loadState;
  QString loadError;  // the error's message, empty when it loaded
  QString activeState;
  QString subState;
  QString unitFileState;
  QString fragmentPath;
  QString sourcePath;
  QStringList dropInPaths;
  QStringList triggeredBy;
  bool transient = false;
  bool needDaemonReload = false;  // its files changed on disk since the manager loaded them
  // Of a service only.
  QString result;
  qint32 mainPid = 0;
  qint32 execMainCode = 0;  // CLD_EXITED (1), CLD_KILLED (2), CLD_DUMPED (3); 0 while it never ended
  qint32 execMainStatus = 0;
  QList<Command> execStart;
  QList<Command> execStartPre;
  QList<Command> execStartPost;
  QStringList execSearchPath;  // where a command without a slash is looked up; empty: the default path
  QString controlGroup;        // its control group, relative to the hierarchy's root; empty when none
  // Of a timer only: next elapse on the wall clock, microseconds since the epoch, 0 when none.
  quint64 nextElapseUSecRealtime = 0;
  bool operator==(const Properties&) const = default;
};

// A connection to one manager; invalid when none answers.
class Connection {
 public:
  // The user's manager: $DBUS_SESSION_BUS_ADDRESS when it serves systemd there, else the manager's private socket
  // in $XDG_RUNTIME_DIR (or /run/user/UID).
  // A connection reached before is handed out again while it stays open and its manager answered its last call, so
  // reaching it costs no call.
  static Connection user();
  // Another user's manager on its private socket in runtimeDir (only root may reach it).
  static Connection userAt(const QString& runtimeDir);
  static Connection system();
  bool isValid() const { return !m_name.isEmpty(); }
  // A manager that was reached (it holds its bus name or its socket) but did not answer in time: it stalls, and
  // asking it another way (systemctl) would stall as well.
  bool isStalled() const { return m_stalled; }
  // Where it answered: "user bus", "private socket", "system bus".
  QString route() const { return m_route; }
  QString name() const { return m_name; }

  // Every unit it has loaded (running, failed, transient, instances…); null when it did not answer.
  std::optional<QList<Unit>> listUnits(const QStringList& patterns = {}) const;
  // The unit's properties by object path (from listUnits); null when it did not answer.
  std::optional<Properties> properties(const QString& objectPath, const QString& unitName) const;
  // The properties of many units (object path, name) in one pass: the requests go out in windows before any answer
  // is awaited, so the cost is the manager's work rather than one round trip each. A unit that did not answer is
  // left out.
  QHash<QString, Properties> properties(const QList<std::pair<QString, QString>>& units) const;
  // The same by unit name; null when the manager answered for none of them.
  std::optional<QHash<QString, Properties>> properties(const QStringList& unitNames) const;
  // The manager's own control group, relative to the hierarchy's root (where its units' groups are); null when it
  // did not answer.
  std::optional<QString> controlGroup() const;
  // Asks the manager to emit its signals (UnitNew, UnitRemoved, PropertiesChanged, Reloading, UnitFilesChanged) to
  // this connection; true also when it already does.
  bool subscribe() const;
  // Sends Unsubscribe without waiting for the answer.
  void unsubscribe() const;
  // Sends a Ping without waiting: `done` runs on the receiver's thread with whether the manager answered within the
  // timeout (noted as any call's answer is, see isStalled()).
  void ping(QObject* receiver, std::function<void(bool answered)> done) const;
  bool isPeer() const { return m_peer; }
  // Whether the connection is still open (a manager that re-executed or ended closes its private socket).
  bool isConnected() const;

  int timeoutMs = kCallTimeoutMs;

 private:
  static Connection reachPeer(const QString& runtimeDir);
  // Pings the manager over the bus: answered, it is this connection; silent, it stalls. False when it refused.
  bool settle(const QDBusConnection& bus, bool peer, const QString& route);
  // The properties of (object path, name) pairs in windows; sets *anyAnswer when any unit answered.
  QHash<QString, Properties> batch(const QList<std::pair<QString, QString>>& units, bool* anyAnswer) const;

  QString m_name;   // the QDBusConnection's name
  QString m_route;
  bool m_peer = false;
  bool m_stalled = false;
};

// Whether the last call over the named connection went unanswered in time (the manager stalls).
bool isStalled(const QString& connectionName);
// Whether a connection to a manager's bus or socket is still being made (a stalled one holds it up); Qt waits for
// it before the process can end.
bool connectionPending();

// systemd's escaping of a unit name in an object path ("-" → "_2d").
QString objectPathOf(const QString& unitName);
// The unit name of a unit's object path; empty for any other path.
QString unitNameOfObjectPath(const QString& objectPath);

// How many times this process called each manager method ("ListUnits", "GetAll", …) over the named connection
// (Connection::name()), or over every connection.
QHash<QString, quint64> callCounts(const QString& connectionName = {});

}  // namespace SystemdManager
