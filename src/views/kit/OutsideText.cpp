#include "views/kit/OutsideText.h"

#include "views/kit/PlainText.h"

// One rule for every view: the answer views read it under this name.
QString OutsideText::visibleControls(const QString& text) { return ::visibleControls(text, true); }

QString OutsideText::display(const QString& text) {
  if (text.isEmpty()) return text;
  return isolatedText(text);
}
