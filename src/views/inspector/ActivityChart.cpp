/*
 * Draws a caption above a strip of bars, one bar per sample. New content arrives through
 * setContent(), which stores it and asks for a repaint; paintEvent() then lays everything out
 * afresh from the stored fields and the current width. The caption height is measured from the
 * fonts, and the size hints and the painting both use it, so the strip drawn fits the height asked
 * for.
 */
#include "views/inspector/ActivityChart.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>
#include <cmath>

#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"

namespace {

QFont labelFont() {
  QFont font = Fonts::system(10.5, QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  return font;
}

QFont valueFont() { return Fonts::monospaced(11.5); }

// Label and value share one line but use different fonts, so the taller of the two sets its
// height.
qreal captionHeight() { return std::max(QFontMetricsF(labelFont()).height(), QFontMetricsF(valueFont()).height()); }

constexpr qreal kGap = 8;

}  // namespace

ActivityChart::ActivityChart(const QString& label, const QString& value, const QList<double>& samples,
                             const QColor& tint, const std::optional<QColor>& peakTint, QWidget* parent)
    : QWidget(parent), m_tint(tint), m_peakTint(peakTint) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TranslucentBackground);
  setContent(label, value, samples);
}

void ActivityChart::setContent(const QString& label, const QString& value, const QList<double>& samples) {
  if (label == m_label && value == m_value && samples == m_samples) return;
  m_label = label;
  m_value = value;
  m_samples = samples;
  setAccessibleName(m_label + QStringLiteral(", ") + m_value);
  update();
}

ActivityChart::Bar ActivityChart::bar(double sample, const QColor& tint, const std::optional<QColor>& peakTint) {
  const double clipped = std::isnan(sample) ? 0.0 : std::clamp(sample, 0.0, 1.0);
  const qreal height = std::max<qreal>(1.0, kStripHeight * clipped);
  const QColor colour = peakTint && clipped > kPeakThreshold ? *peakTint : tint;
  return {height, colour};
}

QSize ActivityChart::sizeHint() const {
  return {240, qCeil(captionHeight() + kGap + kStripHeight)};
}

QSize ActivityChart::minimumSizeHint() const { return {60, sizeHint().height()}; }

void ActivityChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal width = this->width();
  const qreal caption = captionHeight();

  // The value is never cut; the label gives way.
  const QFontMetricsF valueMetrics(valueFont());
  const qreal valueWidth = valueMetrics.horizontalAdvance(m_value);
  p.setFont(valueFont());
  p.setPen(Theme::textPrimary());
  p.drawText(QRectF(width - valueWidth - 1, 0, valueWidth + 1, caption), Qt::AlignRight | Qt::AlignVCenter, m_value);
  const QFontMetricsF labelMetrics(labelFont());
  const qreal labelRoom = std::max<qreal>(0, width - valueWidth - kGap - kGap);
  p.setFont(labelFont());
  p.setPen(Theme::textTertiary());
  p.drawText(QRectF(0, 0, labelRoom, caption), Qt::AlignLeft | Qt::AlignVCenter,
             labelMetrics.elidedText(m_label, Qt::ElideRight, labelRoom));

  if (m_samples.isEmpty()) return;
  const qreal bottom = caption + kGap + kStripHeight;
  const qsizetype count = m_samples.size();
  // The spacing lies only between bars, hence count - 1. At a width of 238 with 30 samples, (238 -
  // 58) / 30 gives 6 px bars that start 8 px apart, and the last one ends at 238. When the gaps
  // alone exceed the width, the bar width stops at 0 instead of turning negative.
  const qreal barWidth = std::max<qreal>(0, (width - kBarSpacing * (count - 1)) / count);
  p.setPen(Qt::NoPen);
  for (qsizetype i = 0; i < count; ++i) {
    const Bar one = bar(m_samples[i], m_tint, m_peakTint);
    p.setBrush(one.colour);
    const qreal x = i * (barWidth + kBarSpacing);
    p.drawRoundedRect(QRectF(x, bottom - one.height, barWidth, one.height), 1, 1);
  }
}
