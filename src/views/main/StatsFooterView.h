#pragma once

#include <QColor>
#include <QList>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <optional>

#include "views/kit/CellText.h"
#include "viewmodels/StoreTypes.h"

class ProcessListViewModel;
class QAbstractButton;

// The strip at the bottom of the main window: the machine's CPU, memory or disk load as a
// meter, columns of figures and a 40-bar chart of the recent history. Everything comes from the
// store; the only write is the selected tab.
class StatsFooterView : public QWidget {
  Q_OBJECT
 public:
  struct Row {
    QString label;
    QString value;
    bool highlight = false;
    bool operator==(const Row&) const = default;
  };
  using Column = QList<Row>;
  struct Meter {
    QString title;
    QString value;
    double fraction = 0;
    QColor tint;
    bool operator==(const Meter&) const = default;
  };
  struct Chart {
    QString title;
    QString value;
    QList<double> samples;
    QColor tint;
    QColor peakTint;
    bool operator==(const Chart&) const = default;
  };

  static constexpr int kHeight = 96;
  static constexpr int kBars = 40;

  explicit StatsFooterView(ProcessListViewModel& model, QWidget* parent = nullptr);

  Meter meter() const;
  Chart chart() const;
  QList<Column> columns() const;
  QString windowLabel() const;
  // The last 40 fractions, clamped to 0…1, with zeros in front up to 40.
  static QList<double> padded(const QList<double>& values);

  // How many columns of figures fit at the current width: 2, 1 or 0.
  int shownColumnCount() const;
  static int shownColumnCount(int footerWidth, int columnCount);  // columns of the least width
  static int shownColumnCount(int footerWidth, const QList<int>& widths);
  // A column's width: at least 180, and enough for its widest label beside its figure.
  static int columnWidth(const Column& column);

  QAbstractButton* tabButton(StatsTab tab) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  static QList<int> columnWidths(const QList<Column>& all);
  double load() const;
  double usedFraction() const;
  const QColor& pressureColor() const;
  void placeControl();
  // Where each figure goes at the current size and tab: the meter, each row of each shown column
  // (its label and value), the chart.
  struct Layout {
    QRectF meter;
    QList<QList<QRectF>> rows;
    QRectF chart;
  };
  Layout layout(const QList<Column>& all, const QList<int>& widths) const;
  // What the figures show; a refresh repaints only the places whose part of it moved.
  struct Shown {
    Meter meter;
    QList<Column> columns;
    Chart chart;
    QString window;
    QList<int> widths;  // of the columns, measured once
    bool operator==(const Shown&) const = default;
  };
  // The layout of the current size and column shape, worked out once.
  const Layout& places(const Shown& shown);
  Shown shown() const;
  void scheduleFigures();
  void updateFigures();
  void paintMeter(QPainter& p, const QRectF& area, const Meter& m) const;
  void paintRow(QPainter& p, const QRectF& box, const Row& row) const;
  void paintChart(QPainter& p, const QRectF& area, const Chart& c, const QString& window) const;

  ProcessListViewModel& m_store;
  QWidget* m_control = nullptr;
  std::optional<Shown> m_shown;  // what the screen shows or is about to; none until a full repaint
  std::optional<std::pair<QList<qsizetype>, Layout>> m_places;  // by the row count of each column
  bool m_figuresPending = false;
  QList<QAbstractButton*> m_buttons;
  mutable CellText m_cells;
};
