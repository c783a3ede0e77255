#pragma once

#include <QFile>

#include <signal.h>

#include "support/TestSupport.h"

// Stops a process (SIGSTOP) while it lives, and lets it go on when it ends: a manager that stops answering.
class StoppedProcess {
 public:
  explicit StoppedProcess(qint64 pid) : m_pid(pid) {
    m_stopped = ::kill(pid_t(pid), SIGSTOP) == 0 && testsupport::waitUntil([this] { return state() == 'T'; });
  }
  ~StoppedProcess() { resume(); }
  StoppedProcess(const StoppedProcess&) = delete;
  StoppedProcess& operator=(const StoppedProcess&) = delete;

  bool isStopped() const { return m_stopped; }
  void resume() {
    if (m_stopped) ::kill(pid_t(m_pid), SIGCONT);
    m_stopped = false;
  }

 private:
  char state() const {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && close + 2 < text.size() ? text.at(close + 2) : 0;
  }

  qint64 m_pid;
  bool m_stopped = false;
};
