#pragma once

#include <QDateTime>

// Signals one process, and only the one that was meant: the pid is pinned with a pidfd and the
// start time of the process behind it must still be the one the caller saw.
namespace ProcessSignals {

// 0 on success, else an error number (ESRCH when the pid now names another process).
int send(qint32 pid, int signal, const QDateTime& expectedStart);

}  // namespace ProcessSignals
