/*
 * Paints the small pieces of the tray panel by hand with QPainter: captioned figures, a bar chart
 * of CPU fractions, finding rows and text actions. Setters store new content and ask for a repaint
 * only when it differs, and the paint handlers then draw from the stored members alone. Sizes are
 * worked out from the fonts that are later drawn with, so a size hint and its paint handler have
 * to change together. The rows and actions share one hover flag, kept by their common button base.
 */
#include "views/menubar/MenuBarPanelParts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "views/kit/Fonts.h"
#include "views/kit/PlainText.h"
#include "views/kit/Theme.h"

namespace {

// Used both to measure and to draw the caption, so the height reserved in sizeHint() is the height
// paintEvent() takes.
QFont captionFont() {
  QFont font = Fonts::system(10, QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  return font;
}

// Full pixel size of a tile's figure; paintEvent() may shrink it to 14, but sizeHint() reserves
// height for the full size, so a tile keeps its height whatever it shows.
constexpr qreal valueSize = 20;

}  // namespace

PanelTile::PanelTile(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// An equal face returns early, so a refresh that changes nothing costs no repaint. The caption and
// value also become the accessible texts, since painted text is invisible to a screen reader.
void PanelTile::setFace(const Face& face) {
  if (face == m_face) return;
  m_face = face;
  setAccessibleName(face.caption);
  setAccessibleDescription(face.value);
  update();
}

// The 4 is the gap paintEvent() leaves between caption and value. The width of 100 is only a
// starting point, as the horizontal policy is Expanding.
QSize PanelTile::sizeHint() const {
  const QFontMetricsF caption(captionFont());
  const QFontMetricsF value(Fonts::monospaced(valueSize));
  return {100, int(std::ceil(caption.height() + 4 + value.height()))};
}

void PanelTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QFont caption = captionFont();
  const qreal captionHeight = QFontMetricsF(caption).height();
  p.setFont(caption);
  p.setPen(Theme::textTertiary());
  p.drawText(QRectF(0, 0, width(), captionHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             m_face.caption);

  // Shrink to at most 70 % before cutting the value.
  QFont value = Fonts::monospaced(valueSize);
  const qreal natural = QFontMetricsF(value).horizontalAdvance(m_face.value);
  // In a tile 100 wide, a value 125 wide is scaled by 0.8 to 16 px and fits whole. One 200 wide
  // would need 0.5, stops at 0.7 (14 px), is still about 140 wide and is elided below.
  if (natural > width() && natural > 0) Fonts::setPixelSize(value, valueSize * std::max(0.7, width() / natural));
  const QFontMetricsF metrics(value);
  p.setFont(value);
  p.setPen(m_face.tint);
  const QRectF box(0, captionHeight + 4, width(), height() - captionHeight - 4);
  p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             metrics.elidedText(m_face.value, Qt::ElideRight, width()));
}

PanelSparkline::PanelSparkline(QWidget* parent) : QWidget(parent) {
  setFixedHeight(int(kHeight));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelSparkline::setValues(const QList<double>& values) {
  if (values == m_values) return;
  m_values = values;
  update();
}

qreal PanelSparkline::barHeight(double value) {
  const double v = std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 1.0);
  return std::max(kHeight * v, 1.0);
}

QColor PanelSparkline::barColor(double value) {
  const double v = std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 1.0);
  return v > 0.75 ? Theme::warn() : Theme::accent();
}

void PanelSparkline::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const qreal gap = 2;
  const int count = int(m_values.size());
  if (count == 0) return;
  // The bars share what the gaps leave: 40 values in 272 px give (272 - 78) / 40 = 4.85 px each.
  // The count is that of the list, not kBars, and the return above keeps an empty list from
  // dividing by zero.
  const qreal bar = (width() - gap * (count - 1)) / count;
  for (int i = 0; i < count; ++i) {
    const qreal h = barHeight(m_values[i]);
    p.setBrush(barColor(m_values[i]));
    p.drawRoundedRect(QRectF(i * (bar + gap), height() - h, bar, h), 1, 1);
  }
}

PanelFindingRow::PanelFindingRow(const QColor& dot, const QString& title, const QString& processName, QWidget* parent)
    : PanelHoverButton(parent), m_dot(dot), m_title(title), m_processName(processName) {
  setFixedHeight(38);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(title + QStringLiteral(", ") + processName);
  setToolTip(QString());
}

QSize PanelFindingRow::sizeHint() const { return {300, 38}; }

void PanelHoverButton::enterEvent(QEnterEvent*) {
  m_hover = true;
  update();
}

void PanelHoverButton::leaveEvent(QEvent*) {
  m_hover = false;
  update();
}

void PanelFindingRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (hovered()) p.fillRect(rect(), Theme::bgElevated());
  const qreal left = 14;
  const qreal dot = 7;
  p.setPen(Qt::NoPen);
  p.setBrush(m_dot);
  p.drawEllipse(QRectF(left, height() / 2.0 - dot / 2, dot, dot));

  const qreal textLeft = left + dot + 9;
  const qreal textWidth = width() - textLeft - 14;
  const QFont titleFont = Fonts::system(12);
  const QFont nameFont = Fonts::monospaced(10.5);
  const QFontMetricsF titleMetrics(titleFont);
  const QFontMetricsF nameMetrics(nameFont);
  // The two lines and the 1 px between them are centred in the row as one block.
  const qreal block = titleMetrics.height() + 1 + nameMetrics.height();
  const qreal top = (height() - block) / 2;
  // On each font's own baseline, unclipped: the isolating marks can pull in a fallback font whose
  // taller line would push the text down and cut its descenders off.
  p.setFont(titleFont);
  p.setPen(Theme::textPrimary());
  p.drawText(QPointF(textLeft, top + titleMetrics.ascent()),
             elidedIsolatedText(m_title, titleMetrics, Qt::ElideRight, textWidth));
  p.setFont(nameFont);
  p.setPen(Theme::textTertiary());
  p.drawText(QPointF(textLeft, top + titleMetrics.height() + 1 + nameMetrics.ascent()),
             elidedIsolatedText(m_processName, nameMetrics, Qt::ElideRight, textWidth));
}

PanelAction::PanelAction(const QString& caption, const QColor& tint, QWidget* parent)
    : PanelHoverButton(parent), m_tint(tint) {
  setText(caption);
  setCursor(Qt::PointingHandCursor);
  // Reached with Tab but not by clicking, so a click does not leave the focus line under the text.
  setFocusPolicy(Qt::TabFocus);
}

QSize PanelAction::sizeHint() const {
  const QFontMetricsF metrics(Fonts::system(11.5));
  return {int(std::ceil(metrics.horizontalAdvance(text()))) + 2, int(std::ceil(metrics.height() + 12))};
}

void PanelAction::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(Fonts::system(11.5));
  QColor ink = m_tint;
  // hovered() is also true while the button is held down, so a press from the keyboard brightens
  // the text too.
  if (hovered()) ink = ink.lighter(125);
  p.setPen(ink);
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
  if (hasFocus()) {
    p.setPen(QPen(Theme::accentStroke(), 1));
    p.drawLine(QPointF(0, height() - 2.5), QPointF(width(), height() - 2.5));
  }
}
