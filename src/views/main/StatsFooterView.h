#pragma once

#include <QColor>
#include <QList>
#include <QRegion>
#include <QString>
#include <QWidget>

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
  };
  struct Chart {
    QString title;
    QString value;
    QList<double> samples;
    QColor tint;
    QColor peakTint;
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
  static int shownColumnCount(int footerWidth, int columnCount);

  QAbstractButton* tabButton(StatsTab tab) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  double load() const;
  double usedFraction() const;
  const QColor& pressureColor() const;
  void placeControl();
  // Each paints its figures and returns where they lie.
  QRectF paintMeter(QPainter& p, const QRectF& area) const;
  QRectF paintColumns(QPainter& p, const QRectF& area, const QList<Column>& all, int count) const;
  QRectF paintChart(QPainter& p, const QRectF& area) const;

  ProcessListViewModel& m_store;
  QWidget* m_control = nullptr;
  QRegion m_figures;  // where the last full paint put figures; empty until then
  QList<QAbstractButton*> m_buttons;
  mutable CellText m_cells;
};
