#pragma once

#include <QString>
#include <QWidget>

class ProcessListViewModel;
class QAbstractButton;

// One process of a multi-process finding: its pid, user and running time as one button that
// opens it in the Processes view, and a button that asks the store to terminate it.
class InstanceRow : public QWidget {
  Q_OBJECT
 public:
  InstanceRow(ProcessListViewModel& model, qint32 pid, QWidget* parent = nullptr);

  qint32 pid() const { return m_pid; }
  // The process's running time up to the last refresh, or "—" when the store does not list it.
  static QString uptime(const ProcessListViewModel& model, qint32 pid);
  // The user of the listed process, or "—".
  static QString user(const ProcessListViewModel& model, qint32 pid);

  // Reads the user and the running time again (they move with each refresh).
  void refresh();

  QAbstractButton* openButton() const;
  QAbstractButton* terminateButton() const { return m_terminate; }

 private:
  class OpenButton;

  ProcessListViewModel& m_store;
  qint32 m_pid;
  OpenButton* m_open = nullptr;
  QAbstractButton* m_terminate = nullptr;
};
