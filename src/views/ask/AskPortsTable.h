#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "models/PortEntry.h"
#include "views/ask/AskLiveContext.h"

class AskRow;

// The table of a ports marker: one row per port (at most 20, then "and N more"), the live socket
// row of that port, else the snapshot's listening row, else a placeholder; with an exposure
// column. Rows that are not live are dimmed and ignore clicks; a live row shows its socket.
class AskPortsTable : public QWidget, public AskLivePart {
  Q_OBJECT
 public:
  static constexpr int kRowLimit = 20;

  struct Cells {
    quint16 port = 0;
    std::optional<PortEntry> entry;  // live rows only
    QString proto;
    QString address;
    QString state;
    QString process;
    std::optional<qint32> pid;
    std::optional<bool> exposed;  // beyond the loopback interface; none when unknown
    std::optional<QString> status;

    bool operator==(const Cells&) const = default;
  };

  AskPortsTable(const QList<quint16>& ports, const AskLiveContext& context, QWidget* parent = nullptr);
  ~AskPortsTable() override;

  static Cells row(quint16 port, const ProcessListViewModel& store, const AskSnapshot& snapshot);
  // "Exposed", "Loopback only" or "—".
  static QString exposureText(std::optional<bool> exposed);
  const QList<AskRow*>& rows() const { return m_rows; }
  const QList<Cells>& shown() const { return m_shown; }

  void refreshLive() override;

 private:
  struct RowWidgets;
  void apply(int index, const Cells& cells);

  QList<quint16> m_ports;
  const AskLiveContext& m_context;
  QList<AskRow*> m_rows;
  std::vector<std::unique_ptr<RowWidgets>> m_widgets;
  QList<Cells> m_shown;
};
