#pragma once

#include <QDateTime>
#include <QString>

#include "models/InlineMarkdown.h"

// Small text formats of the answer views and the Ask window.
namespace AskFormat {

// "14:03:27" in the local time zone.
QString clock(const QDateTime& moment);
// The text read as inline Markdown; the plain text without attributes when it cannot be read.
InlineText inlineMarkdown(const QString& text);
// "0s ago", "59s ago", "1m ago", "48h ago"; a date after now counts as now.
QString ago(const QDateTime& date, const QDateTime& now);

}  // namespace AskFormat
