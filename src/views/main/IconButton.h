#pragma once

#include <QAbstractButton>
#include <QColor>

// A borderless 22 × 22 button showing one symbol at 15 px, wholly clickable; optionally a 6 px
// dot at its top trailing corner (the filters menu marks active filters with it).
class IconButton : public QAbstractButton {
  Q_OBJECT
 public:
  IconButton(const QString& symbol, const QColor& tint, qreal symbolSize = 15, QWidget* parent = nullptr);

  QString symbol() const { return m_symbol; }
  void setSymbol(const QString& symbol);
  const QColor& tint() const { return m_tint; }
  void setTint(const QColor& tint);
  // An invalid colour hides the dot.
  void setDot(const QColor& colour);
  bool hasDot() const { return m_dot.isValid(); }

  QSize sizeHint() const override { return {22, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_symbol;
  QColor m_tint;
  qreal m_symbolSize;
  QColor m_dot;
};
