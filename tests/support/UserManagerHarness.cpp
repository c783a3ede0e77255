/*
 * Starts a systemd user manager by way of a helper script and runs commands against it. start()
 * makes a home with a short path, launches the script as the keeper process and waits for its
 * first line, which carries the manager's pid. The script holds the manager until its input
 * closes, and the destructor closes it. Commands all go through runChild(), which points them at
 * the home and marks their environment; run() then uses that mark to find and end what they left
 * behind.
 */
#include "support/UserManagerHarness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ProcessGroupScan.h"

#ifndef QUORVANE_TEST_SUPPORT
#error QUORVANE_TEST_SUPPORT must name tests/support
#endif

namespace {

// Socket paths are limited to 108 bytes: keep the home short rather than under a long TMPDIR.
QString homeParent() {
  // With /var/tmp the home path has 21 characters, so the manager's private socket, 20 more, comes
  // to 41 of the 108.
  const QFileInfo varTmp(QStringLiteral("/var/tmp"));
  if (varTmp.isDir() && varTmp.isWritable()) return varTmp.filePath();
  return QDir::tempPath();
}

// The environment entry that marks the processes of one run, and of everything they start.
QByteArray runMark() {
  // The counter is atomic, so runs begun on several threads get different marks, and the pid keeps
  // test processes apart. The first run of process 4321 is marked "QUORVANE_HARNESS_RUN=4321.0",
  // the next "QUORVANE_HARNESS_RUN=4321.1".
  static std::atomic_int next{0};
  return "QUORVANE_HARNESS_RUN=" + QByteArray::number(qint64(::getpid())) + '.' + QByteArray::number(next++);
}

// This process's live children that carry MARK. Once this process is a subreaper, what a run leaves behind comes
// here instead of to init; children other threads started carry no mark. (One that ended shows no environment:
// it stays a zombie until the test ends.)
QList<qint64> marked(const QByteArray& mark) {
  const QByteArray self = QByteArray::number(qint64(::getpid()));
  return processesWhere([&](qint64 pid, const QList<QByteArray>& fields) {
    if (fields.size() < 2 || fields[1] != self || fields[0] == "Z") return false;
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    // Entries are separated by NUL bytes and compared whole, so a mark ending in ".1" does not
    // match one ending in ".12".
    return environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(mark);
  });
}

}  // namespace

// A failure return drops the half-built object, whose destructor ends a script still running and
// removes the home.
std::unique_ptr<UserManagerHarness> UserManagerHarness::start(QString* reason) {
  auto fail = [reason](const QString& why) -> std::unique_ptr<UserManagerHarness> {
    if (reason) *reason = why;
    return nullptr;
  };
  std::unique_ptr<UserManagerHarness> h(new UserManagerHarness);
  h->m_dir = std::make_unique<QTemporaryDir>(homeParent() + QStringLiteral("/qv-um-XXXXXX"));
  if (!h->m_dir->isValid()) return fail(QStringLiteral("cannot make a home folder: ") + h->m_dir->errorString());
  h->m_home = h->m_dir->path();

  h->m_keeper = std::make_unique<QProcess>();
  QProcess& keeper = *h->m_keeper;
  keeper.setProgram(QStringLiteral("bash"));
  keeper.setArguments({QStringLiteral(QUORVANE_TEST_SUPPORT "/user-manager-harness.sh"), h->m_home});
  keeper.start();
  if (!keeper.waitForStarted(30000)) return fail(QStringLiteral("bash did not start: ") + keeper.errorString());

  // The script prints "ready PID" once the manager answers, or ends with the reason.
  QByteArray out;
  // Output can arrive in pieces, so this reads until a whole line is there. The limit of 120
  // seconds is for each wait, not for the whole start.
  while (!out.contains('\n')) {
    // waitForReadyRead() also returns false when the process ends, so the state must be checked
    // again to tell a timeout from an exit.
    if (keeper.state() == QProcess::NotRunning || !keeper.waitForReadyRead(120000)) {
      if (keeper.state() != QProcess::NotRunning) {
        keeper.kill();
        keeper.waitForFinished(10000);
        return fail(QStringLiteral("the manager did not answer in time"));
      }
      // A script that ended may have left output unread; a whole line in it is still judged below.
      out += keeper.readAllStandardOutput();
      if (out.contains('\n')) break;
      const QString err = QString::fromLocal8Bit(keeper.readAllStandardError()).trimmed();
      return fail(err.isEmpty() ? QStringLiteral("the harness ended with status %1").arg(keeper.exitCode()) : err);
    }
    out += keeper.readAllStandardOutput();
  }
  const QByteArray line = out.left(out.indexOf('\n')).trimmed();
  if (!line.startsWith("ready ")) return fail(QStringLiteral("unexpected harness output: ") + QString::fromUtf8(line));
  // "ready " has six characters, so "ready 1234" gives 1234.
  h->m_managerPid = line.mid(6).toLongLong();
  const QString bus = h->runtimeDir() + QStringLiteral("/bus");
  if (QFileInfo(bus).exists()) h->m_busAddress = QStringLiteral("unix:path=") + bus;
  return h;
}

// Closing the input lets the script end the manager itself; terminate() and kill() follow only
// when that takes too long. Members are destroyed after this body in reverse order, so the home
// folder goes after the keeper.
UserManagerHarness::~UserManagerHarness() {
  if (m_keeper && m_keeper->state() != QProcess::NotRunning) {
    m_keeper->closeWriteChannel();
    if (!m_keeper->waitForFinished(60000)) {
      m_keeper->terminate();
      if (!m_keeper->waitForFinished(10000)) {
        m_keeper->kill();
        m_keeper->waitForFinished(10000);
      }
    }
  }
}

QProcessEnvironment UserManagerHarness::environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
  env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
  env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome());
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
  // An inherited address would lead clients to the session bus of whoever runs the tests, so it is
  // removed when there is no private one.
  if (m_busAddress.isEmpty())
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  else
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
  return env;
}

// This process must be a subreaper before the command starts, or orphans of the command would go
// to init and marked() would not find them.
UserManagerHarness::Result UserManagerHarness::run(const QString& program, const QStringList& args,
                                                   int timeoutMs) const {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const QByteArray mark = runMark();
  Result r = runChild(program, args, timeoutMs, mark);
  for (const qint64 pid : marked(mark)) {
    // SIGKILL cannot be ignored, so the blocking waitpid() gets its child and leaves no zombie.
    r.leftBehind << pid;
    ::kill(pid_t(pid), SIGKILL);
    ::waitpid(pid_t(pid), nullptr, 0);
  }
  return r;
}

UserManagerHarness::Result UserManagerHarness::launch(const QString& program, const QStringList& args,
                                                      int timeoutMs) const {
  return runChild(program, args, timeoutMs, runMark());
}

UserManagerHarness::Result UserManagerHarness::runChild(const QString& program, const QStringList& args,
                                                        int timeoutMs, const QByteArray& mark) const {
  Result r;
  QProcess p;
  QProcessEnvironment env = environment();
  // Split at the first '=': the name is "QUORVANE_HARNESS_RUN", the value "4321.0". Child
  // processes inherit it.
  env.insert(QString::fromLatin1(mark.left(mark.indexOf('='))), QString::fromLatin1(mark.mid(mark.indexOf('=') + 1)));
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(home());
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(program, args);
  if (!p.waitForStarted(30000)) {
    r.err = p.errorString().toLocal8Bit();
    return r;
  }
  // The output so far is kept and exitCode stays -1, so a timeout cannot pass for a normal exit.
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished(10000);
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError() + "\n(ran out of time)";
    return r;
  }
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  if (p.exitStatus() == QProcess::NormalExit) r.exitCode = p.exitCode();
  return r;
}

UserManagerHarness::Result UserManagerHarness::systemctl(const QStringList& args, int timeoutMs) const {
  return run(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + args, timeoutMs);
}

// QSaveFile replaces the target only in commit(), so the manager does not read a half-written
// unit. A failed write also makes commit() return false.
bool UserManagerHarness::writeUnit(const QString& relativePath, const QByteArray& text) const {
  const QString path = unitFolder() + QLatin1Char('/') + relativePath;
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(text);
  return f.commit();
}

bool UserManagerHarness::reload() const { return systemctl({QStringLiteral("daemon-reload")}).exitCode == 0; }
