#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>

class CancelSignal;

// One child process run to its end from a blocking call on a worker thread: the input is written
// while standard output and error are drained, so neither side can stall the other. The child
// runs under a guard (`pid`, the leader of a group of its own) that reports the child's ending as
// its own, ends every process the child left behind (in its group or not) before it does, and
// ends them all when the application dies abruptly. The child leads a session and group apart
// from the guard's, so nothing it does to its group reaches the guard. A time limit, a
// cancellation or an output past its cap sends SIGTERM through the guard to every process below
// it; after a grace period this call kills them all and the guard itself (SIGKILL, with SIGCONT
// for a stopped one), whether or not the guard still answers. A guard ended under a running
// child (a kill of its parent) has the child and all below it killed at once. Signals to the
// guard go out only while it is unreaped, so its id cannot have been reused.
namespace ChildProcess {

struct Request {
  QString program;  // absolute path, run without a shell
  QStringList arguments;
  QString workingDirectory;  // empty: the caller's
  QStringList environment;   // "NAME=value" entries, the child's whole environment
  QByteArray input;
  bool inputFromNull = false;   // standard input from /dev/null instead of a pipe
  bool discardErrors = false;   // standard error to /dev/null
  std::chrono::milliseconds timeout{5000};  // counted from the start of the call
  qsizetype outputCap = 4 * 1024 * 1024;
  qsizetype errorCap = 64 * 1024;
  std::chrono::milliseconds killGrace{2000};       // from SIGTERM to SIGKILL
  std::chrono::milliseconds drainAfterExit{500};   // pipes held open by a leftover helper
  const CancelSignal* cancel = nullptr;
};

enum class Ending { none, timeLimit, cancelled, outputCap };

struct Result {
  std::optional<QString> launchError;  // set when the child could not start
  bool exited = false;                 // ended by exit (status) rather than by a signal
  int status = 0;                      // exit status
  int signal = 0;                      // the signal that ended it
  QByteArray output;
  QByteArray errors;
  Ending ending = Ending::none;  // why this call ended the child, if it did
  qint64 pid = 0;
};

Result run(const Request& request);

// Called on the running thread just before each signal to a child's group, so a test can check
// that the child is still unreaped at that moment; none by default.
using GroupSignalObserver = std::function<void(qint64 pid, int signal)>;
void setGroupSignalObserver(GroupSignalObserver observer);

// The application's environment as "NAME=value" entries with PATH replaced (removed when absent).
QStringList environmentWithPath(const std::optional<QString>& path);
// The application's PATH, absent when unset.
std::optional<QString> applicationPath();

}  // namespace ChildProcess
