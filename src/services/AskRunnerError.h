#pragma once

#include <QString>
#include <QtGlobal>

// How a run of a command-line tool failed. Compared by case and payload.
struct AskRunnerError {
  enum class Kind {
    launchFailed,   // the child could not start; message is the system's reason
    failed,         // the child exited with another status than 0, or crashed
    timedOut,       // the runner's own time limit ended the child
    cancelled,      // Stop ended the run
    emptyOutput,    // status 0 with nothing but white space on standard output
    outputTooLong,  // standard output passed its cap and the child was ended
  };

  Kind kind = Kind::failed;
  qint32 status = 0;  // failed
  QString message;    // launchFailed, failed

  static AskRunnerError launchFailed(const QString& message) { return {Kind::launchFailed, 0, message}; }
  static AskRunnerError failed(qint32 status, const QString& message) { return {Kind::failed, status, message}; }
  static AskRunnerError timedOut() { return {Kind::timedOut, 0, {}}; }
  static AskRunnerError cancelled() { return {Kind::cancelled, 0, {}}; }
  static AskRunnerError emptyOutput() { return {Kind::emptyOutput, 0, {}}; }
  static AskRunnerError outputTooLong() { return {Kind::outputTooLong, 0, {}}; }

  // The failure's detail: the message, else "exit code" and the status.
  QString detail() const;

  friend bool operator==(const AskRunnerError&, const AskRunnerError&) = default;
};
