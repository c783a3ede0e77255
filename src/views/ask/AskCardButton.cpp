/*
 * Measures and paints a button by hand, a symbol followed by a title. The size hint and the
 * painting share one font, one symbol size and the same paddings, so a change to one needs the
 * other.
 */
#include "views/ask/AskCardButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "views/kit/Fonts.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"

namespace {

constexpr qreal kSymbolSize = 11.5;
QFont titleFont() { return Fonts::system(12, QFont::Medium); }

}  // namespace

AskCardButton::AskCardButton(const QString& title, const QString& systemImage, QWidget* parent)
    : QAbstractButton(parent), m_title(title), m_systemImage(systemImage) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  // Makes Qt repaint when the pointer enters or leaves; without it the underMouse fill in
  // paintEvent could stay stale.
  setAttribute(Qt::WA_Hover);
  setAccessibleName(title);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Padding of 10, symbol, gap of 6, title, padding of 10: the 20 is both paddings together.
QSize AskCardButton::sizeHint() const {
  const QFontMetricsF metrics(titleFont());
  const int symbol = Symbols::boxSize(kSymbolSize);
  return {symbol + 6 + qCeil(metrics.horizontalAdvance(m_title)) + 20,
          std::max(symbol, qCeil(metrics.height())) + 10};
}

void AskCardButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Theme::stroke(), 1));
  QColor fill = Theme::bgElevated();
  // Pressed is tested first, since a pressed button is usually under the pointer as well.
  if (isDown()) fill = fill.darker(115);
  else if (underMouse()) fill = fill.lighter(115);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6.5, 6.5);
  const int symbol = Symbols::boxSize(kSymbolSize);
  const QRectF symbolBox(10, (height() - symbol) / 2.0, symbol, symbol);
  Symbols::paint(painter, symbolBox, m_systemImage, Theme::textSecondary(), kSymbolSize);
  painter.setFont(titleFont());
  painter.setPen(Theme::textSecondary());
  // The 16 is the gap of 6 plus the right padding of 10.
  painter.drawText(QRectF(symbolBox.right() + 6, 0, width() - symbolBox.right() - 16, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
}
