#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QPaintEvent;

// A container painted as a rounded rectangle (or a capsule) with a fill and a 1 px border
// drawn inside the shape. With `clipColour` set, the corners are clipped: an overlay repaints
// what lies outside the shape in that colour, and the border on top of the children.
class RoundedBox : public QWidget {
  Q_OBJECT
 public:
  // `radius` < 0 makes a capsule (half the height).
  RoundedBox(const QColor& fill, const QColor& border, qreal radius, QWidget* parent = nullptr);

  // Clips the children to the shape over a background of `outside`.
  void clipChildren(const QColor& outside);

  const QColor& fill() const { return m_fill; }
  const QColor& border() const { return m_border; }

  // The shape of a box of `rect`: radius < 0 is a capsule.
  static qreal cornerRadius(const QRectF& rect, qreal radius);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  class Overlay;
  QColor m_fill;
  QColor m_border;
  qreal m_radius;
  // A child that code clearing the box's children may delete.
  QPointer<Overlay> m_overlay;
};

// A line of one colour, `thickness` high (or wide when vertical), stretching along the other axis.
class Rule : public QWidget {
  Q_OBJECT
 public:
  Rule(const QColor& colour, int thickness = 1, Qt::Orientation orientation = Qt::Horizontal,
       QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_colour;
};

// A system symbol at a font size, in a square that lines up with text of that size.
class SymbolView : public QWidget {
  Q_OBJECT
 public:
  SymbolView(const QString& symbol, const QColor& tint, qreal fontSize, QWidget* parent = nullptr);

  QString symbol() const { return m_symbol; }
  const QColor& tint() const { return m_tint; }
  void set(const QString& symbol, const QColor& tint);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_symbol;
  QColor m_tint;
  qreal m_fontSize;
};
