#pragma once

#include <QFont>
#include <QRectF>
#include <QStyledItemDelegate>

#include "views/kit/CellText.h"

class ProcessListViewModel;
class PortsTableModel;
struct PortsTableLine;

// Paints the lines of the ports table across the column grid: port rows, group headers,
// section title bars and the root note, with the stripe, the selection fill and bar read from
// the store at paint time.
class PortRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  PortRowDelegate(const ProcessListViewModel& store, const PortsTableModel& model, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The height of a line of that kind.
  int lineHeight(const PortsTableLine& line) const;
  // Where a port row shows its exposure symbol, inside the row's rectangle.
  static QRectF exposureSymbolRect(const QRectF& row);

 private:
  void paintPort(QPainter& p, const QRectF& row, const PortsTableLine& line) const;
  void paintHeader(QPainter& p, const QRectF& row, const PortsTableLine& line) const;
  void paintSection(QPainter& p, const QRectF& row, const PortsTableLine& line) const;
  void paintNote(QPainter& p, const QRectF& row, const PortsTableLine& line) const;

  const ProcessListViewModel& m_store;
  const PortsTableModel& m_model;
  QFont m_port;
  QFont m_name;
  QFont m_title;
  QFont m_mono12;
  QFont m_proto;
  QFont m_state;
  QFont m_traffic;
  QFont m_count;
  QFont m_section;
  QFont m_sectionCount;
  QFont m_note;
  mutable CellText m_cells;
};
