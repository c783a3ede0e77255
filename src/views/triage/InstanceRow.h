#pragma once

#include <QString>
#include <QWidget>

#include "models/ProcessIdentity.h"

class ProcessListViewModel;
class QAbstractButton;

// One process of a multi-process finding: its pid, user and running time as one button that
// opens it in the Processes view, and a button that asks the store to terminate it.
class InstanceRow : public QWidget {
  Q_OBJECT
 public:
  // `process` is the instance as the finding pane saw it: a later holder of its pid is not it.
  InstanceRow(ProcessListViewModel& model, const ProcessIdentity& process, QWidget* parent = nullptr);

  qint32 pid() const { return m_process.pid; }
  // The process's running time up to the last refresh, or "—" when the store does not list it.
  static QString uptime(const ProcessListViewModel& model, qint32 pid);
  static QString uptime(const ProcessListViewModel& model, const ProcessIdentity& process);
  // The user of the listed process, or "—".
  static QString user(const ProcessListViewModel& model, qint32 pid);
  static QString user(const ProcessListViewModel& model, const ProcessIdentity& process);

  // Reads the user and the running time again (they move with each refresh).
  void refresh();

  QAbstractButton* openButton() const;
  QAbstractButton* terminateButton() const { return m_terminate; }

 private:
  class OpenButton;

  ProcessListViewModel& m_store;
  ProcessIdentity m_process;
  OpenButton* m_open = nullptr;
  QAbstractButton* m_terminate = nullptr;
};
