#include "views/settings/MiddleElidedLabel.h"

#include "views/kit/PlainText.h"
#include "views/settings/SettingsHelper.h"

MiddleElidedLabel::MiddleElidedLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
    : QLabel(parent), m_full(text) {
  setTextFormat(Qt::PlainText);
  setFont(font);
  SettingsHelper::colour(this, colour);
  setToolTip(plainToolTip(text));
  setAccessibleName(text);
  setMinimumWidth(40);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setText(isolatedText(text));
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  // Drawn isolated with visible marks for controls, so a name or path cannot reorder the row.
  setText(fontMetrics().elidedText(isolatedText(m_full), Qt::ElideMiddle, width()));
}
