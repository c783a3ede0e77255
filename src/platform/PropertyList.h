#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

// Property lists (XML or binary) as Qt values: dictionary → QVariantMap, array → QVariantList,
// string → QString, boolean → bool, integer → qlonglong, real → double, date → QDateTime (UTC),
// data → QByteArray, UID → qulonglong. Lists come from other programs: every read is bounded.
namespace PropertyList {

constexpr qint64 kMaxFileBytes = 1 << 20;
// Objects visited while reading one list (a shared object counts once per reference).
constexpr qsizetype kNodeBudget = 200000;
// Bytes of XML text made from one list.
constexpr qsizetype kMaxXmlBytes = 128 << 10;  // what the Raw Plist card lays out in about a quarter second

enum class Status {
  ok,
  unreadable,  // missing, not a regular file (link, FIFO, device, folder) or a read error
  tooLarge,    // a regular file over the size limit
  malformed,   // not a property list
  tooComplex,  // over the node budget
};

struct Parsed {
  std::optional<QVariant> value;
  Status status = Status::ok;
};

// Any format; nothing when the bytes are not a property list or exceed the node budget.
std::optional<QVariant> parse(const QByteArray& bytes);
Parsed parseChecked(const QByteArray& bytes, qsizetype nodeBudget = kNodeBudget);

// Reads a regular file of at most maxBytes without blocking on a FIFO or device;
// nothing when it is not a regular file, too large, unreadable or not a list.
std::optional<QVariant> readFile(const QString& path, qint64 maxBytes = kMaxFileBytes);
Parsed readFileChecked(const QString& path, qint64 maxBytes = kMaxFileBytes);
// The same for a path given as its bytes (a file name need not be valid UTF-8).
Parsed readNativeFile(const QByteArray& nativePath, qint64 maxBytes = kMaxFileBytes);

// The raw bytes of a regular file, with the same guards as readFile.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes = kMaxFileBytes);

// XML text of a value built from the types above.
QByteArray toXml(const QVariant& value);
// The same, or nothing once the text would pass maxBytes.
std::optional<QByteArray> toXml(const QVariant& value, qsizetype maxBytes);

}  // namespace PropertyList
