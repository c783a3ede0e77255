#pragma once

#include <QFontMetricsF>
#include <QString>

// Tooltips decide on their own whether a text is rich text; outside text (names,
// paths, identifiers) must never be read as markup, so it goes through here.
QString plainToolTip(const QString& text);

// Outside text (a process name, path, argument, label) as it is drawn: isolated with
// U+2068…U+2069 so that it cannot reorder the text around it, with bidi controls, other
// invisible formatting characters and control characters shown as visible marks.
// Only for drawing: copy actions take the original text.
QString isolatedText(const QString& text);

// Only the marks, for a text that stands alone (a selectable block); line breaks are kept
// when keepLineBreaks is set.
QString visibleControls(const QString& text, bool keepLineBreaks = false);

// The most of `text` one line `width` wide can show, a character being at least kMinAdvance
// wide (and within its code-point budget): the head, the tail or both ends as `mode` elides,
// "…" where it is cut. Eliding or drawing a line shapes no more than this.
constexpr qreal kMinAdvance = 2;
QString lineShare(const QString& text, qreal width, Qt::TextElideMode mode = Qt::ElideRight);

// The isolated text shortened with an ellipsis to fit `width`; the isolation stays whole.
QString elidedIsolatedText(const QString& text, const QFontMetricsF& metrics, Qt::TextElideMode mode, qreal width);

// A line made of outside parts joined by separator (a finding subtitle): each part isolated.
QString isolatedParts(const QString& text, const QString& separator);
