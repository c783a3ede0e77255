#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "models/ProcessEntry.h"
#include "views/ask/AskLiveContext.h"

class AskRow;
class QLabel;
class QVBoxLayout;

// The live widgets of the top-CPU and top-memory markers: the five busiest (or largest)
// processes now, each with a proportional bar and its figure. Only live data: they never fall
// back to the snapshot. A row reveals its process.
class AskTopProcessesView : public QWidget, public AskLivePart {
  Q_OBJECT
 public:
  enum class Kind { cpu, memory };
  static constexpr int kLimit = 5;

  struct Row {
    qint32 pid = 0;
    QString name;
    double barWidth = 0;  // of the track
    QString value;
    QColor barColour;
    QColor valueColour;

    bool operator==(const Row&) const = default;
  };

  AskTopProcessesView(Kind kind, ProcessListViewModel& store, QWidget* parent = nullptr);
  ~AskTopProcessesView() override;

  static QList<Row> rows(Kind kind, const QList<ProcessEntry>& processes);
  // The rows of an already selected top list.
  static QList<Row> rowsOf(Kind kind, const QList<ProcessEntry>& top);
  static QString title(Kind kind);
  static QString emptyText(Kind kind);
  static int trackWidth(Kind kind);

  const QList<Row>& shown() const { return m_shown; }
  QLabel* emptyLabel() const { return m_empty; }
  QList<AskRow*> rowWidgets() const;

  void refreshLive() override;

 private:
  struct RowWidgets;

  Kind m_kind;
  ProcessListViewModel& m_store;
  QVBoxLayout* m_rowsLayout;
  QLabel* m_empty;
  std::vector<std::unique_ptr<RowWidgets>> m_rows;
  QList<Row> m_shown;
  bool m_built = false;
};

class AskTopCPUView : public AskTopProcessesView {
  Q_OBJECT
 public:
  explicit AskTopCPUView(ProcessListViewModel& store, QWidget* parent = nullptr)
      : AskTopProcessesView(Kind::cpu, store, parent) {}
};

class AskTopMemoryView : public AskTopProcessesView {
  Q_OBJECT
 public:
  explicit AskTopMemoryView(ProcessListViewModel& store, QWidget* parent = nullptr)
      : AskTopProcessesView(Kind::memory, store, parent) {}
};
