/*
 * Swaps two pieces of process-wide state together, the environment variables and the scanner's
 * environment, and puts both back on destruction. Child processes started meanwhile inherit the
 * swapped variables. Where two such objects overlap, the later one must end first, or the earlier
 * values come back in the wrong order.
 */
#pragma once

#include <QFileInfo>
#include <QHash>
#include <QProcessEnvironment>
#include <optional>

#include <unistd.h>

#include "services/LaunchItemScanner.h"
#include "support/UserManagerHarness.h"

// Points this process (its D-Bus clients, systemctl, the Trash, the unit folders) at a harness's manager while it lives. The
// machine's folders are those under machineRoot; useBus: whether the scanner asks over D-Bus first.
class ManagerEnvironment {
 public:
  ManagerEnvironment(const UserManagerHarness& manager, const QString& machineRoot, bool useBus = false) {
    m_saved = LaunchItemScanner::environment();
    const QProcessEnvironment env = manager.environment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                             "DBUS_SESSION_BUS_ADDRESS"}) {
      const QString key = QString::fromLatin1(name);
      // An unset variable is kept as nullopt, apart from one set to an empty value, so the
      // destructor can tell which to unset and which to set empty.
      m_previous.insert(key, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
      // A variable the harness does not define is removed, since the value from the surrounding
      // session would otherwise leak through.
      if (env.contains(key))
        qputenv(name, env.value(key).toLocal8Bit());
      else
        qunsetenv(name);
    }
    LaunchItemScanner::Environment scanner;
    scanner.home = manager.home();
    scanner.folders = LaunchFolders::standard(manager.configHome(), machineRoot, QString(), manager.runtimeDir());
    scanner.uid = static_cast<quint32>(::getuid());
    scanner.systemctl = QFileInfo::exists(QStringLiteral("/usr/bin/systemctl")) ? QStringLiteral("/usr/bin/systemctl")
                                                                                 : QStringLiteral("/bin/systemctl");
    scanner.useBus = useBus;
    scanner.installsClientSide = LaunchItemScanner::systemctlInstallsClientSide();
    LaunchItemScanner::setEnvironment(scanner);
  }
  ~ManagerEnvironment() {
    LaunchItemScanner::setEnvironment(m_saved);
    for (auto it = m_previous.cbegin(); it != m_previous.cend(); ++it) {
      const QByteArray name = it.key().toLatin1();
      if (*it)
        qputenv(name.constData(), **it);
      else
        qunsetenv(name.constData());
    }
  }
  // A copy would restore the saved state a second time, possibly over a newer one.
  ManagerEnvironment(const ManagerEnvironment&) = delete;
  ManagerEnvironment& operator=(const ManagerEnvironment&) = delete;

 private:
  LaunchItemScanner::Environment m_saved;
  QHash<QString, std::optional<QByteArray>> m_previous;
};
