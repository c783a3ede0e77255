#pragma once

#include <QProxyStyle>

class QAbstractButton;

// The buttons of the empty state: a 28 px high rounded button, 12 px either side of
// its label, filled with the accent colour (primary) or elevated and bordered (secondary).
class EmptyStateButtonStyle : public QProxyStyle {
  Q_OBJECT
 public:
  explicit EmptyStateButtonStyle(bool isPrimary);

  bool isPrimary() const { return m_isPrimary; }

  // Styles `button` (its label font too). The two styles are shared and live with the application.
  static void apply(QAbstractButton* button, bool isPrimary);

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                         const QWidget* widget) const override;

 private:
  bool m_isPrimary;
};
