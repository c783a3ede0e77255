#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <optional>

// A caption line (label left, current value right) over a strip of equal-width bars, one per
// sample, oldest on the left. Samples are fractions of the full bar height.
class ActivityChart : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal kStripHeight = 34;
  static constexpr qreal kBarSpacing = 2;
  static constexpr double kPeakThreshold = 0.75;

  ActivityChart(const QString& label, const QString& value, const QList<double>& samples, const QColor& tint,
                const std::optional<QColor>& peakTint = std::nullopt, QWidget* parent = nullptr);

  void setContent(const QString& label, const QString& value, const QList<double>& samples);

  QString label() const { return m_label; }
  QString value() const { return m_value; }
  const QList<double>& samples() const { return m_samples; }

  // The bar of one sample: its height in pixels and its colour.
  struct Bar {
    qreal height;
    QColor colour;
  };
  static Bar bar(double sample, const QColor& tint, const std::optional<QColor>& peakTint);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_label;
  QString m_value;
  QList<double> m_samples;
  QColor m_tint;
  std::optional<QColor> m_peakTint;
};
