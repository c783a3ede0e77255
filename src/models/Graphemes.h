#pragma once

#include <QString>

// Counts and cuts in user-perceived characters (extended grapheme clusters), so a flag, an
// accent written as a combining mark or an emoji with modifiers is never split.
namespace Graphemes {

qsizetype count(const QString& text);
// The first `limit` characters; the whole text when it is not longer.
QString left(const QString& text, qsizetype limit);
// True when the text has more than `limit` characters; stops counting past the limit.
bool longerThan(const QString& text, qsizetype limit);

}  // namespace Graphemes
