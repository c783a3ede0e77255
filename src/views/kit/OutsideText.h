#pragma once

#include <QString>

// Text written by other programs (process names, paths, answers) as it is drawn: isolated
// (U+2068 … U+2069) so it cannot reorder the text around it, with bidi and invisible formatting
// controls replaced by visible marks such as "<U+202E>". Copying uses the original text.
namespace OutsideText {

QString display(const QString& text);
// Only the controls made visible, without the isolation marks (for text that is a whole document).
QString visibleControls(const QString& text);

}  // namespace OutsideText
