#pragma once

#include <QAbstractButton>
#include <QColor>

// A borderless square button showing one symbol, wholly clickable; drawn at 0.4 opacity while
// disabled, like the panes' other disabled actions.
class DimmingSymbolButton : public QAbstractButton {
  Q_OBJECT
 public:
  DimmingSymbolButton(const QString& symbol, const QColor& tint, qreal symbolSize, int side = 22,
                      QWidget* parent = nullptr);

  QString symbol() const { return m_symbol; }
  qreal faceOpacity() const { return isEnabled() ? 1.0 : 0.4; }

  QSize sizeHint() const override { return {m_side, m_side}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_symbol;
  QColor m_tint;
  qreal m_symbolSize;
  int m_side;
};
