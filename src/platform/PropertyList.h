#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

// Property lists (XML or binary) as Qt values: dictionary → QVariantMap, array → QVariantList,
// string → QString, boolean → bool, integer → qlonglong, real → double, date → QDateTime (UTC),
// data → QByteArray, UID → qulonglong.
namespace PropertyList {

// Any format; nothing when the bytes are not a property list.
std::optional<QVariant> parse(const QByteArray& bytes);

// Reads a regular file of at most maxBytes without blocking on a FIFO or device;
// nothing when it is not a regular file, too large, unreadable or not a property list.
std::optional<QVariant> readFile(const QString& path, qint64 maxBytes = 1 << 20);

// The raw bytes of a regular file, with the same guards as readFile.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes = 1 << 20);

// XML text of a value built from the types above.
QByteArray toXml(const QVariant& value);

}  // namespace PropertyList
