#pragma once

#include <QAbstractButton>

// The small round "xmark" button of the filter and term chips: a 16 × 16 circle of white
// at 6 % with the glyph in the secondary text colour.
class RemoveGlyphButton : public QAbstractButton {
  Q_OBJECT
 public:
  // `label` is both the accessibility label and, when `toolTip` is empty, the tooltip.
  RemoveGlyphButton(const QString& label, const QString& toolTip, QWidget* parent = nullptr);

  QSize sizeHint() const override { return {16, 16}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;
};
