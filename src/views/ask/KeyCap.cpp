/*
 * Draws a short caption centred on a rounded, bordered cap whose size follows the text; a key
 * sequence is first turned into its native caption.
 */
#include "views/ask/KeyCap.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"

namespace {

QFont capFont() { return Fonts::system(10.5, QFont::Medium); }

}  // namespace

KeyCap::KeyCap(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TranslucentBackground);
}

KeyCap::KeyCap(const QKeySequence& sequence, QWidget* parent) : KeyCap(caption(sequence), parent) {}

QString KeyCap::caption(const QKeySequence& sequence) { return sequence.toString(QKeySequence::NativeText); }

QSize KeyCap::sizeHint() const {
  // Must use the same font as paintEvent. The extra 12 and 4 are its insets of 6 and 2 on both
  // sides: a text 30.2 wide gives 31 + 12 = 43.
  const QFontMetricsF metrics(capFont());
  return {qCeil(metrics.horizontalAdvance(m_text)) + 12, qCeil(metrics.height()) + 4};
}

void KeyCap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Theme::stroke(), 1));
  painter.setBrush(Theme::bgApp());
  // The half-pixel inset keeps the 1-pixel border sharp and inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
  painter.setFont(capFont());
  painter.setPen(Theme::textTertiary());
  painter.drawText(rect().adjusted(6, 2, -6, -2), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}
