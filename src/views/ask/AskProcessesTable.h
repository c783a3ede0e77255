#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "models/ProcessEntry.h"
#include "views/ask/AskLiveContext.h"

class AskRow;

// The table of a processes marker: one row per pid (at most 20, then "and N more"), live from
// the store, else from the snapshot that went out with the question, else a placeholder. Rows
// that are not live are dimmed and ignore clicks; a live row reveals its process.
class AskProcessesTable : public QWidget, public AskLivePart {
  Q_OBJECT
 public:
  static constexpr int kRowLimit = 20;

  struct Cells {
    std::optional<ProcessEntry> entry;  // live rows only; brings the icon and the click
    QString name;
    qint32 pid = 0;
    QString memory;
    QString cpu;
    QString user;
    QString signature;
    QColor signatureTint;
    std::optional<QString> status;

    bool operator==(const Cells&) const = default;
  };

  AskProcessesTable(const QList<qint32>& pids, const AskLiveContext& context, QWidget* parent = nullptr);
  ~AskProcessesTable() override;

  static Cells row(qint32 pid, const ProcessListViewModel& store, const AskSnapshot& snapshot);
  const QList<AskRow*>& rows() const { return m_rows; }
  const QList<Cells>& shown() const { return m_shown; }

  void refreshLive() override;

 private:
  struct RowWidgets;
  void apply(int index, const Cells& cells);
  void fitUserColumn();

  QList<qint32> m_pids;
  const AskLiveContext& m_context;
  QList<AskRow*> m_rows;
  std::vector<std::unique_ptr<RowWidgets>> m_widgets;
  QList<Cells> m_shown;
  QWidget* m_userTitle = nullptr;
  int m_userWidth = 0;
};
