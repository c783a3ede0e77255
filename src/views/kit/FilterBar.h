#pragma once

#include <QWidget>

class QHBoxLayout;

// The bar above a table that holds its filter chips and counts: 44 px high on the panel
// colour with a line along its bottom; items centred vertically, 8 px apart, 14 px in from
// each side. Items go into row().
class FilterBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 44;

  explicit FilterBar(QWidget* parent = nullptr);

  QHBoxLayout* row() const { return m_row; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QHBoxLayout* m_row;
};
