#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

// Byte counts, counts, rates, durations and ages as text. Every function is total.
namespace Format {

// 1024-based, in IEC units as free -h and ps say: "512 bytes", "12 KiB", "1.2 GiB", "16 GiB".
QString bytes(quint64 bytes);
QString count(quint64 count);
QString bytesPerSecond(double bytesPerSecond);
QString rate(double value);
QString duration(double seconds);
QString relative(const QDateTime& date, const QDateTime& now);
// Abbreviated date and standard time in the user's locale and time zone: "Mar 1, 2026, 9:15:00 AM".
QString dateTime(const QDateTime& moment);

}  // namespace Format
