/*
 * Builds plain-text labels coloured through their palette: wrapping helpers, and one-line labels
 * from label(). The wrapping kind replaces QLabel's size hints, and both kinds take their enabled
 * and disabled colours from colour().
 */
#include "views/settings/SettingsHelper.h"

#include <algorithm>

#include "views/kit/Fonts.h"
#include "views/settings/SettingsTheme.h"

SettingsHelper::SettingsHelper(const QString& text, const QColor& tint, qreal size, QWidget* parent)
    : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setFont(Fonts::system(size));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  setTint(tint);
}

QSize SettingsHelper::minimumSizeHint() const {
  return {QLabel::minimumSizeHint().width(), fontMetrics().height()};
}

QSize SettingsHelper::sizeHint() const {
  // The 1 spare keeps a short text from wrapping on rounding: 300 wide asks for 301, while 900 is
  // capped at 560 and wraps to the height that needs.
  const int width = std::min(fontMetrics().horizontalAdvance(text()) + 1, 560);
  return {width, heightForWidth(width)};
}

void SettingsHelper::setTint(const QColor& tint) {
  m_tint = tint;
  colour(this, tint);
}

QLabel* SettingsHelper::label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  SettingsHelper::colour(label, colour);
  return label;
}

void SettingsHelper::colour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  // A disabled row's words fade as its controls do.
  QColor faded = colour;
  // Multiplying keeps the colour's own transparency, so a tint at half alpha fades further from
  // there.
  faded.setAlphaF(colour.alphaF() * float(SettingsTheme::kDisabledOpacity));
  // Inside a button a label draws with the button's text role.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(role, colour);
    palette.setColor(QPalette::Disabled, role, faded);
  }
  label->setPalette(palette);
}
