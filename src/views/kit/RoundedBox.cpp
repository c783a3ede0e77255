/*
 * Paints a rounded box, a one-colour line and a symbol as plain widgets. The box draws its fill
 * beneath its children; once clipping is asked for, a child overlay covers the corners and takes
 * over the border. The box's event handler keeps that overlay as large as the box and on top, and
 * both painters take their radius from the same function, so their outlines agree.
 */
#include "views/kit/RoundedBox.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "views/kit/Symbols.h"

class RoundedBox::Overlay : public QWidget {
 public:
  Overlay(RoundedBox* box, const QColor& outside) : QWidget(box), m_box(box), m_outside(outside) {
    // The overlay lies over all the children and would otherwise take the clicks meant for them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF all(rect());
    const qreal r = RoundedBox::cornerRadius(all, m_box->m_radius);
    QPainterPath outside;
    outside.addRect(all);
    QPainterPath shape;
    shape.addRoundedRect(all, r, r);
    // Only the corner pieces remain after the subtraction, so the children show through the rest.
    painter.fillPath(outside.subtracted(shape), m_outside);
    if (m_box->m_border.alpha() > 0) {
      painter.setPen(QPen(m_box->m_border, 1));
      painter.setBrush(Qt::NoBrush);
      // A 1 px pen straddles its path, so the path moves in by half a pixel and the radius shrinks
      // with it: 8 becomes 7.5.
      painter.drawRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(0, r - 0.5),
                              std::max<qreal>(0, r - 0.5));
    }
  }

 private:
  RoundedBox* m_box;
  QColor m_outside;
};

RoundedBox::RoundedBox(const QColor& fill, const QColor& border, qreal radius, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_border(border), m_radius(radius) {
  setAttribute(Qt::WA_TranslucentBackground);
}

// Caps the radius at half the shorter side: a 100 × 30 box gives 15 for a radius of -1 or 20, and
// 8 for 8.
qreal RoundedBox::cornerRadius(const QRectF& rect, qreal radius) {
  const qreal half = std::min(rect.width(), rect.height()) / 2.0;
  return radius < 0 ? half : std::min(radius, half);
}

void RoundedBox::clipChildren(const QColor& outside) {
  if (m_overlay) return;
  m_overlay = new Overlay(this, outside);
  m_overlay->setGeometry(rect());
  m_overlay->raise();
}

bool RoundedBox::event(QEvent* event) {
  // Deleted within it: nothing of the box may be read after.
  if (event->type() == QEvent::DeferredDelete) return QWidget::event(event);
  const bool handled = QWidget::event(event);
  if (m_overlay) {
    switch (event->type()) {
      case QEvent::Resize:
        m_overlay->setGeometry(rect());
        break;
      case QEvent::ChildAdded:
      case QEvent::Show:
      case QEvent::LayoutRequest:
        // A child added later is stacked above its siblings, the overlay included, and would cover
        // the border and corners.
        m_overlay->raise();
        break;
      default:
        break;
    }
  }
  return handled;
}

void RoundedBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF all(rect());
  const qreal r = cornerRadius(all, m_radius);
  painter.setPen(Qt::NoPen);
  painter.setBrush(m_fill);
  painter.drawRoundedRect(all, r, r);
  // With an overlay the border is drawn there; drawing it here too would show a translucent border
  // twice.
  if (m_border.alpha() > 0 && !m_overlay) {
    painter.setPen(QPen(m_border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(0, r - 0.5),
                            std::max<qreal>(0, r - 0.5));
  }
}

Rule::Rule(const QColor& colour, int thickness, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), m_colour(colour) {
  if (orientation == Qt::Horizontal) {
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    setFixedWidth(thickness);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
  setAttribute(Qt::WA_TranslucentBackground);
}

void Rule::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), m_colour);
}

SymbolView::SymbolView(const QString& symbol, const QColor& tint, qreal fontSize, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_tint(tint), m_fontSize(fontSize) {
  const int side = Symbols::boxSize(fontSize);
  setFixedSize(side, side);
  setAttribute(Qt::WA_TranslucentBackground);
}

// The widget's size depends on the font size alone, so a new symbol needs a repaint but no new
// layout.
void SymbolView::set(const QString& symbol, const QColor& tint) {
  m_symbol = symbol;
  m_tint = tint;
  update();
}

void SymbolView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Symbols::paint(painter, QRectF(rect()), m_symbol, m_tint, m_fontSize);
}
