#pragma once

#include <QAbstractButton>

// The dismiss cross of a banner or notice: a 22 × 22 target.
class DismissButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit DismissButton(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
