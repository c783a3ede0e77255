#pragma once

#include <QWidget>

class ProcessListViewModel;
class QLabel;

// The process pane until the inspector exists: the selected process's name, pid and path.
class ProcessPanePlaceholder : public QWidget {
  Q_OBJECT
 public:
  explicit ProcessPanePlaceholder(ProcessListViewModel& model, QWidget* parent = nullptr);

  QString nameText() const;
  QString pidText() const;
  QString pathText() const;

 private:
  void follow();

  ProcessListViewModel& m_store;
  QLabel* m_name = nullptr;
  QLabel* m_pid = nullptr;
  QLabel* m_path = nullptr;
};
