#pragma once

#include <QLabel>

// A wrapping plain-text line in one colour and size: helper texts and footnotes.
class SettingsHelper : public QLabel {
  Q_OBJECT
 public:
  SettingsHelper(const QString& text, const QColor& tint, qreal size, QWidget* parent = nullptr);

  void setTint(const QColor& tint);
  // One line high: a wrapped label's own minimum is its height at its narrowest, which would
  // make every row as tall as that; layouts give it its height for the real width instead.
  QSize minimumSizeHint() const override;
  // As wide as the text on one line (up to a page's width), as high as that width needs: a
  // wrapped label's own hint is narrow and tall.
  QSize sizeHint() const override;
  QColor tint() const { return m_tint; }

  // A one-line plain-text label in a colour and font, for titles and captions.
  static QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);
  static void colour(QLabel* label, const QColor& colour);

 private:
  QColor m_tint;
};
