#pragma once

#include <QString>

// Counts and cuts in user-perceived characters (extended grapheme clusters), so a flag, an
// accent written as a combining mark or an emoji with modifiers is never split. A cut at
// `limit` characters is also a cut at kCodePointsPerCharacter code points for each of them: one
// character carrying thousands of marks is cut within itself rather than kept whole.
namespace Graphemes {

constexpr qsizetype kCodePointsPerCharacter = 8;

qsizetype count(const QString& text);
// The first `limit` characters, within the code-point budget; the whole text when it is not longer.
QString left(const QString& text, qsizetype limit);
// The last `limit` characters, within the code-point budget.
QString right(const QString& text, qsizetype limit);
// True when left() would cut the text; stops reading past the budget.
bool longerThan(const QString& text, qsizetype limit);
// left(), and "…" after the cut when the text is longer.
QString elided(const QString& text, qsizetype limit);
// Every character of more than `most` UTF-16 units cut to them, with "…": what a view lays out
// of a character carrying thousands of marks.
constexpr qsizetype kShownUnits = 4 * kCodePointsPerCharacter;
QString clamped(const QString& text, qsizetype most = kShownUnits);
// left(), and "…" after a character the budget cut within itself.
QString leftMarkingSplit(const QString& text, qsizetype limit);

}  // namespace Graphemes
