#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/CancelSignal.h"
#include "services/AskRunnerError.h"

class QThreadPool;

// The outcome of one run: the trimmed standard output, or the error.
struct AskRunResult {
  QString output;
  std::optional<AskRunnerError> error;

  bool ok() const { return !error.has_value(); }
  static AskRunResult success(const QString& output) { return {output, std::nullopt}; }
  static AskRunResult failure(const AskRunnerError& error) { return {QString(), error}; }
};

// Runs a command-line tool with the request on its standard input. `run` blocks until the child
// has ended, so it is called on the Ask pool (startRun), never on the GUI thread; `cancel`
// raised from any thread (Stop) ends the child and the run fails with `cancelled`.
class AskRunner {
 public:
  virtual ~AskRunner() = default;
  virtual AskRunResult run(const QString& executable, const QStringList& arguments, const QString& workingDirectory,
                           const QString& input, double timeout, const CancelSignal& cancel) = 0;
};

// The one real runner: a child process in its own process group (see ChildProcess).
class ProcessRunner final : public AskRunner {
 public:
  AskRunResult run(const QString& executable, const QStringList& arguments, const QString& workingDirectory,
                   const QString& input, double timeout, const CancelSignal& cancel) override;

  // Caps and grace periods; tests shorten the grace, the rest are fixed.
  struct Limits {
    qsizetype outputCap = 4 * 1024 * 1024;
    qsizetype errorCap = 64 * 1024;
    int killGraceMs = 2000;
    int drainAfterExitMs = 500;
  };
  ProcessRunner() = default;
  explicit ProcessRunner(const Limits& limits) : m_limits(limits) {}

 private:
  Limits m_limits;
};

// The pool every Ask child runs on: its own threads, never the global pool the refresh scan
// uses, with room for many hanging runs at once.
QThreadPool* askThreadPool();

// Starts a run on the Ask pool. The runner and the cancellation are held until it ends.
QFuture<AskRunResult> startRun(std::shared_ptr<AskRunner> runner, const QString& executable,
                               const QStringList& arguments, const QString& workingDirectory, const QString& input,
                               double timeout, std::shared_ptr<CancelSignal> cancel);
