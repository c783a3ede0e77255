#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A real systemd user manager of the test's own, in a private mount namespace and control group, with a private
// user bus when dbus-daemon is installed. It reads user units from unitFolder(); processes started with
// environment() (systemctl --user, the probe, a D-Bus client given busAddress() or privateSocket()) reach it.
// Ending the object ends the manager, every process of its units and its folders.
class UserManagerHarness {
 public:
  struct Result {
    int exitCode = -1;       // -1 when the command could not start, crashed or ran out of time
    QByteArray out;
    QByteArray err;
    // Processes of the run that outlived it (a copy of the program forked and never executed, say): ended and
    // reaped here, never left behind.
    QList<qint64> leftBehind;
  };

  // Null with the reason when no manager can start here (not root, no systemd, no unshare...).
  static std::unique_ptr<UserManagerHarness> start(QString* reason);
  ~UserManagerHarness();
  UserManagerHarness(const UserManagerHarness&) = delete;
  UserManagerHarness& operator=(const UserManagerHarness&) = delete;

  QString home() const { return m_home; }
  QString configHome() const { return m_home + QStringLiteral("/.config"); }
  QString dataHome() const { return m_home + QStringLiteral("/.local/share"); }
  QString cacheHome() const { return m_home + QStringLiteral("/.cache"); }
  QString runtimeDir() const { return m_home + QStringLiteral("/run"); }
  // $XDG_CONFIG_HOME/systemd/user, created.
  QString unitFolder() const { return configHome() + QStringLiteral("/systemd/user"); }
  // "unix:path=..." of the private user bus; empty when dbus-daemon is not installed.
  QString busAddress() const { return m_busAddress; }
  // The manager's own D-Bus socket (peer to peer, no bus daemon).
  QString privateSocket() const { return runtimeDir() + QStringLiteral("/systemd/private"); }
  qint64 managerPid() const { return m_managerPid; }

  // The test's environment with HOME, XDG_* and DBUS_SESSION_BUS_ADDRESS pointing at this manager.
  QProcessEnvironment environment() const;

  // Runs PROGRAM with ARGS (no shell) in environment(), standard input closed; waits up to timeoutMs. What it
  // leaves running comes to this process rather than to init and is ended (see Result::leftBehind).
  Result run(const QString& program, const QStringList& args, int timeoutMs = 60000) const;
  // As run(), but what it starts stays: a launcher's scope outlives the launcher by design.
  Result launch(const QString& program, const QStringList& args, int timeoutMs = 60000) const;
  // systemctl --user ARGS. Note: outside the manager's namespace "is-system-running" says "offline".
  Result systemctl(const QStringList& args, int timeoutMs = 60000) const;
  // Writes a unit file (relative to unitFolder(), folders made as needed); true when written.
  bool writeUnit(const QString& relativePath, const QByteArray& text) const;
  // systemctl --user daemon-reload; true on success.
  bool reload() const;

 private:
  UserManagerHarness() = default;
  Result runChild(const QString& program, const QStringList& args, int timeoutMs, const QByteArray& mark) const;

  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_home;
  QString m_busAddress;
  qint64 m_managerPid = 0;
  std::unique_ptr<QProcess> m_keeper;  // the script holding the manager until its input closes
};

// In a test body: starts a manager into VAR or skips the test with the reason.
#define QUORVANE_START_USER_MANAGER_OR_SKIP(var)                         \
  QString var##SkipReason;                                               \
  auto var = UserManagerHarness::start(&var##SkipReason);                \
  if (!var) GTEST_SKIP() << "no systemd user manager: " << var##SkipReason.toStdString()
