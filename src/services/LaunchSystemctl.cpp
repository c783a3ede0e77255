#include "services/LaunchItemScanner.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <vector>

#include <unistd.h>

#include "platform/DescriptorLimit.h"

// systemctl as the scanner runs it where no bus reaches a manager: one run, its output read as the units' states.
namespace LaunchItemScanner {

namespace {

std::optional<QString> exitStatusText(const QHash<QString, QString>& block) {
  const int code = block.value(QStringLiteral("ExecMainCode")).toInt();
  const QString status = block.value(QStringLiteral("ExecMainStatus"));
  if (code == 0 || status.isEmpty()) return std::nullopt;  // it never exited
  if (code == 1) return status;                            // CLD_EXITED
  return QStringLiteral("signal ") + status;               // killed or dumped
}

LiveJob jobOf(const QHash<QString, QString>& block) {
  LiveJob job;
  job.loadState = block.value(QStringLiteral("LoadState"));
  job.activeState = block.value(QStringLiteral("ActiveState"));
  job.unitFileState = block.value(QStringLiteral("UnitFileState"));
  bool ok = false;
  const qint32 pid = block.value(QStringLiteral("MainPID")).toInt(&ok);
  if (ok && pid > 0) job.pid = pid;
  job.lastExitStatus = exitStatusText(block);
  job.subState = block.value(QStringLiteral("SubState"));
  job.result = block.value(QStringLiteral("Result"));
  return job;
}

const QStringList kShownProperties{QStringLiteral("Id"),           QStringLiteral("LoadState"),
                                   QStringLiteral("ActiveState"),  QStringLiteral("UnitFileState"),
                                   QStringLiteral("MainPID"),      QStringLiteral("ExecMainCode"),
                                   QStringLiteral("ExecMainStatus"), QStringLiteral("SubState"),
                                   QStringLiteral("Result")};

}  // namespace

RunResult run(const QStringList& arguments) {
  QList<QByteArray> native;
  native.reserve(arguments.size());
  for (const QString& argument : arguments) native << QFile::encodeName(argument);
  return run(native);
}

RunResult run(const QList<QByteArray>& arguments) {
  const Environment env = environment();
  if (!QFileInfo(env.systemctl).isExecutable())
    return {-1, QStringLiteral("systemctl was not found at %1.").arg(env.systemctl)};

  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  // QProcess passes text arguments; a path that is not UTF-8 must reach systemctl as its bytes,
  // so the child executes the byte list itself (prepared here: nothing is allocated after fork).
  QList<QByteArray> argv{QFile::encodeName(env.systemctl)};
  argv << arguments;
  std::vector<char*> pointers;
  pointers.reserve(size_t(argv.size()) + 1);
  for (QByteArray& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  QStringList shown;
  for (const QByteArray& argument : arguments) shown << QFile::decodeName(argument);
  // One modifier: a second would replace the first. The child gets the descriptor limit it was started with.
  process.setChildProcessModifier([&pointers] {
    DescriptorLimit::restoreInChild();
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  });
  process.start(env.systemctl, shown, QIODevice::ReadOnly);
  if (!process.waitForStarted(env.timeoutMs))
    return {-1, QStringLiteral("systemctl could not be started: %1").arg(process.errorString())};
  if (!process.waitForFinished(env.timeoutMs)) {
    process.kill();
    process.waitForFinished(1000);
    // A cut-off listing would show running units as stopped; give no listing instead.
    return {-1, QStringLiteral("systemctl did not finish within %1 seconds.").arg(env.timeoutMs / 1000.0)};
  }
  const QString output = QString::fromUtf8(process.readAll());
  if (process.exitStatus() != QProcess::NormalExit) return {-1, output};
  return {process.exitCode(), output};
}

QHash<QString, LiveJob> parseShow(const QString& text) {
  QHash<QString, LiveJob> jobs;
  QHash<QString, QString> block;
  auto finish = [&] {
    const QString id = block.value(QStringLiteral("Id"));
    if (!id.isEmpty()) jobs.insert(id, jobOf(block));
    block.clear();
  };
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) {
      finish();
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    block.insert(line.left(eq), line.mid(eq + 1));
  }
  finish();
  return jobs;
}

std::optional<QHash<QString, LiveJob>> showJobs(bool user, const QStringList& units) {
  QStringList arguments;
  if (user) arguments << QStringLiteral("--user");
  arguments << QStringLiteral("show") << QStringLiteral("--no-pager")
            << QStringLiteral("--property=") + kShownProperties.join(QLatin1Char(',')) << QStringLiteral("--");
  arguments << units;
  const RunResult result = run(arguments);
  if (result.status != 0) return std::nullopt;
  return parseShow(result.output);
}

}  // namespace LaunchItemScanner
