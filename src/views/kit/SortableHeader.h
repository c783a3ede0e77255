#pragma once

#include <QFont>
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <functional>

// The column header of a sortable table: one left-aligned title per column on the panel colour
// with a line along the bottom; the sorted column's title is brighter and carries a chevron. A
// click on a title's cell emits titleClicked; the owner sorts through its store. The owner
// tells where the cells lie and which column is sorted, so the header never keeps sort state.
class SortableHeader : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 30;

  struct Source {
    std::function<QRectF(int column)> cellRect;  // in this widget's coordinates
    std::function<bool(int column)> isSorted;
    std::function<bool()> ascending;
  };

  SortableHeader(const QStringList& titles, Source source, QWidget* parent = nullptr);

  const QStringList& titles() const { return m_titles; }
  QRectF cellRect(int column) const { return m_source.cellRect(column); }

  QSize sizeHint() const override;
  // The width a title needs whole in this header's font, with room for the sort chevron.
  qreal titleNeed(const QString& title) const;

 Q_SIGNALS:
  void titleClicked(int column);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QStringList m_titles;
  Source m_source;
};
