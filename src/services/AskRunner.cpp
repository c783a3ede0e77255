#include "services/AskRunner.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

#include "platform/ChildProcess.h"
#include "services/AskCommand.h"

QString AskRunnerError::detail() const {
  return message.isEmpty() ? QStringLiteral("exit code %1").arg(status) : message;
}

namespace {

QString decoded(const QByteArray& bytes) { return QString::fromUtf8(bytes).trimmed(); }

std::chrono::milliseconds limitOf(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return std::chrono::milliseconds(0);
  // More than a day is as good as no limit; keeps the arithmetic in range.
  return std::chrono::milliseconds(qint64(std::min(seconds, 86400.0) * 1000.0));
}

}  // namespace

AskRunResult ProcessRunner::run(const QString& executable, const QStringList& arguments,
                                const QString& workingDirectory, const QString& input, double timeout,
                                const CancelSignal& cancel) {
  ChildProcess::Request request;
  request.program = executable;
  request.arguments = arguments;
  request.workingDirectory = workingDirectory;
  request.environment = ChildProcess::environmentWithPath(AskCommand::childPath(
      QFileInfo(executable).absolutePath(), ChildProcess::applicationPath(), AskCommand::fixedPathFolders()));
  request.input = input.toUtf8();
  request.timeout = limitOf(timeout);
  request.outputCap = m_limits.outputCap;
  request.errorCap = m_limits.errorCap;
  request.killGrace = std::chrono::milliseconds(m_limits.killGraceMs);
  request.drainAfterExit = std::chrono::milliseconds(m_limits.drainAfterExitMs);
  request.cancel = &cancel;

  const ChildProcess::Result child = ChildProcess::run(request);
  if (child.ending == ChildProcess::Ending::cancelled || cancel.isCancelled())
    return AskRunResult::failure(AskRunnerError::cancelled());
  if (child.launchError) return AskRunResult::failure(AskRunnerError::launchFailed(*child.launchError));
  if (child.ending == ChildProcess::Ending::outputCap) return AskRunResult::failure(AskRunnerError::outputTooLong());
  if (child.ending == ChildProcess::Ending::timeLimit) return AskRunResult::failure(AskRunnerError::timedOut());

  const QString output = decoded(child.output);
  if (child.exited && child.status == 0) {
    if (output.isEmpty()) return AskRunResult::failure(AskRunnerError::emptyOutput());
    return AskRunResult::success(output);
  }
  QString message = decoded(child.errors);
  if (message.isEmpty()) message = output;
  if (child.exited) return AskRunResult::failure(AskRunnerError::failed(child.status, message));
  // A crash is the tool's failure, not a time-out: only the runner's own deadline is one. The
  // signal is named even when the tool wrote something first.
  const QString ending = QStringLiteral("terminated by signal %1").arg(child.signal);
  message = message.isEmpty() ? ending : ending + QStringLiteral(": ") + message;
  return AskRunResult::failure(AskRunnerError::failed(128 + child.signal, message));
}

QThreadPool* askThreadPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setObjectName(QStringLiteral("Ask"));
    p->setMaxThreadCount(64);
    p->setExpiryTimeout(30000);
    return p;
  }();
  return pool;
}

QFuture<AskRunResult> startRun(std::shared_ptr<AskRunner> runner, const QString& executable,
                               const QStringList& arguments, const QString& workingDirectory, const QString& input,
                               double timeout, std::shared_ptr<CancelSignal> cancel) {
  return QtConcurrent::run(askThreadPool(), [=]() { return runner->run(executable, arguments, workingDirectory, input,
                                                                       timeout, *cancel); });
}
