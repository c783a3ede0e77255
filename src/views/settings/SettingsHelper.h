#pragma once

#include <QLabel>

// A wrapping plain-text line in one colour and size: helper texts and footnotes.
class SettingsHelper : public QLabel {
  Q_OBJECT
 public:
  SettingsHelper(const QString& text, const QColor& tint, qreal size, QWidget* parent = nullptr);

  void setTint(const QColor& tint);
  QColor tint() const { return m_tint; }

  // A one-line plain-text label in a colour and font, for titles and captions.
  static QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);
  static void colour(QLabel* label, const QColor& colour);

 private:
  QColor m_tint;
};
