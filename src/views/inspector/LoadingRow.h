#pragma once

#include <QWidget>

// The row a detail card shows while the pane's process detail has not arrived: a small
// spinner and "Loading…".
class LoadingRow : public QWidget {
  Q_OBJECT
 public:
  explicit LoadingRow(QWidget* parent = nullptr);

  static QString text();
};

// A small indeterminate spinner.
class Spinner : public QWidget {
  Q_OBJECT
 public:
  explicit Spinner(int side = 14, QWidget* parent = nullptr);

  QSize sizeHint() const override { return {m_side, m_side}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  int m_side;
  int m_step = 0;
  int m_timer = 0;
};
