/*
 * Draws a coloured dot followed by a state text, either as a widget or straight onto a delegate's
 * painter. Both ways meet in the paint() that takes the text, which asks shownLines() how that
 * text breaks and changes to the smaller font when two lines come back. While m_text is empty,
 * sizing and painting both fall back to the word of m_status.
 */
#include "views/launch/LaunchStatusLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "views/kit/Fonts.h"
#include "views/kit/PlainText.h"
#include "views/kit/Theme.h"

namespace {

constexpr qreal kDot = 5;
constexpr qreal kGap = 6;

}  // namespace

LaunchStatusLabel::LaunchStatusLabel(LaunchItemStatus status, QWidget* parent) : QWidget(parent), m_status(status) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

LaunchStatusLabel::LaunchStatusLabel(const LaunchItem& item, QWidget* parent)
    : QWidget(parent), m_status(item.status()), m_text(word(item)) {
  // A state in words can be a long sentence: it gives way to a narrow pane and is elided there.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setToolTip(plainToolTip(m_text));
}

// Changes the dot's colour, and the word too unless m_text is set, which stays as it was. The new
// word can be wider, so the layout is told before the repaint.
void LaunchStatusLabel::setStatus(LaunchItemStatus status) {
  if (m_status == status) return;
  m_status = status;
  updateGeometry();
  update();
}

QString LaunchStatusLabel::word(LaunchItemStatus status) { return toRaw(status); }

const QColor& LaunchStatusLabel::dotColor(LaunchItemStatus status) {
  switch (status) {
    case LaunchItemStatus::running: return Theme::accent();
    case LaunchItemStatus::loaded: return Theme::info();
    case LaunchItemStatus::unloaded: return Theme::textTertiary();
    case LaunchItemStatus::disabled: return Theme::warn();
  }
  // A value without a case above gets the same muted colour as an unloaded job.
  return Theme::textTertiary();
}

QFont LaunchStatusLabel::font() { return Fonts::system(11.5); }

QFont LaunchStatusLabel::twoLineFont() { return Fonts::system(10); }

QStringList LaunchStatusLabel::shownLines(const QString& shown, qreal width, qreal height) {
  const QFontMetricsF one(font());
  if (one.horizontalAdvance(shown) <= width) return {shown};
  // A long state wraps at a space into two smaller lines where they fit the height; the rest elides.
  const QFontMetricsF two(twoLineFont());
  if (2 * two.height() <= height + 1) {
    qsizetype cut = -1;
    // Keeps the last space whose left part still fits. "enabled, state unknown" is tried at 8,
    // then at 14. If even the first word is too wide, cut stays -1 and the text is elided on one
    // line in the larger font.
    for (qsizetype at = shown.indexOf(QLatin1Char(' ')); at > 0; at = shown.indexOf(QLatin1Char(' '), at + 1)) {
      if (two.horizontalAdvance(shown.left(at)) > width) break;
      cut = at;
    }
    if (cut > 0)
      return {shown.left(cut), two.elidedText(shown.mid(cut + 1), Qt::ElideRight, width)};
  }
  return {one.elidedText(shown, Qt::ElideRight, width)};
}

QSizeF LaunchStatusLabel::idealSize(LaunchItemStatus status) {
  const QFontMetricsF metrics(font());
  return {kDot + kGap + metrics.horizontalAdvance(word(status)), metrics.height()};
}

void LaunchStatusLabel::paint(QPainter& painter, const QRectF& box, LaunchItemStatus status) {
  paint(painter, box, status, word(status));
}

void LaunchStatusLabel::paint(QPainter& painter, const QRectF& box, LaunchItemStatus status, const QString& shown) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(dotColor(status));
  painter.drawEllipse(QRectF(box.left(), box.center().y() - kDot / 2.0, kDot, kDot));
  const QFont f = font();
  painter.setFont(f);
  painter.setPen(Theme::textSecondary());
  // A box narrower than the dot and gap leaves a text width of 0, not a negative one.
  const QRectF text(box.left() + kDot + kGap, box.top(), std::max<qreal>(0, box.width() - kDot - kGap), box.height());
  const QStringList lines = shownLines(shown, text.width(), box.height());
  if (lines.size() > 1) painter.setFont(twoLineFont());
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, lines.join(QLatin1Char('\n')));
  painter.restore();
}

QSize LaunchStatusLabel::sizeHint() const {
  const QFontMetricsF metrics(font());
  const QSizeF ideal = m_text.isEmpty() ? idealSize(m_status)
                                        : QSizeF(kDot + kGap + metrics.horizontalAdvance(m_text), metrics.height());
  // Rounding up and adding one, 61.2 becoming 63, leaves the text area no narrower than its
  // measured advance, so shownLines() keeps it on one line.
  return {int(std::ceil(ideal.width())) + 1, int(std::ceil(ideal.height()))};
}

QSize LaunchStatusLabel::minimumSizeHint() const {
  if (m_text.isEmpty()) return sizeHint();
  // The dot and an ellipsis.
  const QFontMetricsF metrics(font());
  return {int(std::ceil(kDot + kGap + metrics.horizontalAdvance(QChar(0x2026)))) + 1, int(std::ceil(metrics.height()))};
}

void LaunchStatusLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, QRectF(rect()), m_status, m_text.isEmpty() ? word(m_status) : m_text);
}
