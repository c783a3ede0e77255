#pragma once

#include <QFont>
#include <QWidget>

class ProcessTableView;

// The column header of the process table: one left-aligned title per column, the sort column's
// title brighter with its chevron; a click on a title sorts through the store. It follows the
// rows' column sections and their sideways scroll.
class ProcessTableHeader : public QWidget {
  Q_OBJECT
 public:
  explicit ProcessTableHeader(ProcessTableView& table, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  // The clickable title area of a column, in this widget's coordinates.
  QRectF titleRect(int column) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  ProcessTableView& m_table;
};
