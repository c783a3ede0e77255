/*
 * Paints the symbol and title by hand over a tint that shows on hover and press. sizeHint() and
 * paintEvent() measure with the same font and constants, so the title fits the box laid out for
 * it.
 */
#include "views/ask/AskLinkButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"

namespace {

constexpr qreal kSymbolSize = 10.5;
constexpr int kSpacing = 5;
constexpr int kPadX = 6;
constexpr int kPadY = 3;

QFont titleFont() { return Fonts::system(11, QFont::Medium); }

}  // namespace

AskLinkButton::AskLinkButton(const QString& title, const QString& systemImage, const QColor& tint, QWidget* parent)
    : QAbstractButton(parent), m_title(title), m_systemImage(systemImage), m_tint(tint) {
  setCursor(Qt::PointingHandCursor);
  // Reachable with the Tab key, while a click leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
  // Makes Qt repaint when the pointer enters or leaves, which the underMouse() test in
  // paintEvent() relies on.
  setAttribute(Qt::WA_Hover);
  setAccessibleName(title);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AskLinkButton::setTitle(const QString& title) {
  if (title == m_title) return;
  m_title = title;
  setAccessibleName(title);
  updateGeometry();
  update();
}

// Needs no updateGeometry(), unlike setTitle(): the symbol's box depends on kSymbolSize and not on
// the image.
void AskLinkButton::setSystemImage(const QString& systemImage) {
  if (systemImage == m_systemImage) return;
  m_systemImage = systemImage;
  update();
}

QSize AskLinkButton::sizeHint() const {
  const QFontMetricsF metrics(titleFont());
  const int symbol = Symbols::boxSize(kSymbolSize);
  // Rounded up, so that a fractional text width does not cost the last letter its edge.
  const int width = symbol + kSpacing + qCeil(metrics.horizontalAdvance(m_title)) + 2 * kPadX;
  const int height = std::max<int>(symbol, qCeil(metrics.height())) + 2 * kPadY;
  return {width, height};
}

void AskLinkButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (underMouse() || isDown()) {
    QColor hover = m_tint;
    // A press is tinted more strongly than a hover, 18% against 10%.
    hover.setAlphaF(isDown() ? 0.18 : 0.1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hover);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
  }
  const int symbol = Symbols::boxSize(kSymbolSize);
  const QRectF symbolBox(kPadX, (height() - symbol) / 2.0, symbol, symbol);
  Symbols::paint(painter, symbolBox, m_systemImage, m_tint, kSymbolSize);
  painter.setFont(titleFont());
  painter.setPen(m_tint);
  const QRectF textBox(symbolBox.right() + kSpacing, 0, width() - symbolBox.right() - kSpacing - kPadX, height());
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
}
