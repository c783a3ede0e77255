#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Lines of a text as people see them: every line-break character counts, not only "\n".
namespace TextLines {

// Line feed, carriage return, vertical tab, form feed, next line, line and paragraph separator.
bool isLineBreak(QChar c);
// The text split at line breaks, empty pieces dropped.
QStringList nonEmpty(const QString& text);
// Those pieces joined by single spaces.
QString oneLine(const QString& text);

}  // namespace TextLines
