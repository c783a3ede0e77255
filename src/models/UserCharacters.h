#pragma once

#include <QString>

// Lengths and cuts in characters as the user sees them (grapheme clusters), so a flag,
// an accented letter built from two code points or an emoji sequence is never split.
namespace UserCharacters {

qsizetype count(const QString& text);
// The first n user-perceived characters (none when n <= 0).
QString prefix(const QString& text, qsizetype n);

}  // namespace UserCharacters
