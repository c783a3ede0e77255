#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// The one stored JSON form of the files other programs may also write: compact, keys sorted at
// every level, "/" escaped, other non-ASCII text as UTF-8, numbers in their shortest exact form
// (whole numbers without a fraction). Reading a file and writing it again gives the same bytes.
namespace CanonicalJson {

QByteArray write(const QJsonValue& value);
// A JSON string literal, quotes included.
QByteArray quoted(const QString& text);
// A JSON number: the shortest text that reads back as the same double.
QByteArray number(double value);

}  // namespace CanonicalJson
