#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

// The column header of a table with fixed-width columns and one flexible last column: the
// titles left-aligned in their columns, the sorted column's title brighter with its chevron.
// A click on a sortable title emits `columnClicked`; the owner sorts through its store and
// tells the header the state through `sortState`. It follows the rows' sideways scroll.
class SortHeader : public QWidget {
  Q_OBJECT
 public:
  struct Column {
    QString title;
    int width = 0;          // the last column takes what is left, at least `width`
    bool sortable = true;
  };
  struct Metrics {
    int leading = 14;
    int trailing = 36;
    int gap = 12;
    int height = 30;
  };
  // The sorted column and whether it is ascending; none when the order is empty.
  using SortState = std::function<std::optional<std::pair<int, bool>>()>;

  SortHeader(QList<Column> columns, Metrics metrics, SortState sortState, QWidget* parent = nullptr);

  const QList<Column>& columns() const { return m_columns; }
  // The narrowest width at which the titles are laid out.
  int minimumContentWidth() const;
  // The x offset of the content (minus the rows' sideways scroll).
  void setOffset(int offset);
  // The clickable area of a column's title, in this widget's coordinates.
  QRectF titleRect(int column) const;
  // What is shown: the chevron's symbol of a column, empty when it shows none.
  QString chevron(int column) const;
  bool isHighlighted(int column) const;

  QSize sizeHint() const override;

 Q_SIGNALS:
  void columnClicked(int column);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QList<Column> m_columns;
  Metrics m_metrics;
  SortState m_sortState;
  QFont m_font;
  int m_offset = 0;
};
