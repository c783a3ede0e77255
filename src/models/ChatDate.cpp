/*
 * Converts between stored chat times and Unix or Qt times. Each conversion passes through Unix
 * seconds, so the offset between the two epochs is applied in just one pair of functions: 0 stored
 * seconds are 978307200 Unix seconds.
 */
#include "models/ChatDate.h"

#include <QTimeZone>

#include <chrono>
#include <cmath>

namespace {
// 2001-01-01 00:00:00 UTC in seconds since 1970.
constexpr double kReferenceOffset = 978307200.0;
}  // namespace

ChatDate ChatDate::now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // Microseconds keep more of the clock than the milliseconds a QDateTime holds.
  return fromUnixSeconds(double(std::chrono::duration_cast<std::chrono::microseconds>(since).count()) / 1e6);
}

ChatDate ChatDate::fromDateTime(const QDateTime& dateTime) {
  return fromUnixSeconds(double(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

ChatDate ChatDate::fromUnixSeconds(double unixSeconds) { return ChatDate{unixSeconds - kReferenceOffset}; }

double ChatDate::toUnixSeconds() const { return seconds + kReferenceOffset; }

QDateTime ChatDate::toDateTime() const {
  // Rounds to the nearest millisecond, since truncating could lose one when the double lies just
  // below a whole value.
  return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(toUnixSeconds() * 1000.0)), QTimeZone::utc());
}
