/*
 * Formats a duration by its two largest units, after reducing the double to whole seconds.
 */
#include "models/DurationText.h"

#include <cmath>
#include <limits>

namespace {

// Whole seconds for a value that may be out of range or not a number.
qint64 wholeSeconds(double value) {
  // Also catches negatives, and infinity reads as 0.
  if (!std::isfinite(value) || value < 1) return 0;
  // Casting a double beyond the qint64 range is undefined, so values near its end are clamped
  // first.
  if (value >= 9.2e18) return std::numeric_limits<qint64>::max();
  return static_cast<qint64>(value);
}

QString twoDigits(qint64 n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

}  // namespace

QString durationText(double secondsValue) {
  const qint64 seconds = wholeSeconds(secondsValue);
  // 7620 seconds give h = 2 and m = 7, shown as "2h 07m"; days and hours are not padded.
  const qint64 d = seconds / 86400, h = (seconds % 86400) / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
  if (seconds >= 86400) return QStringLiteral("%1d %2h").arg(QString::number(d), QString::number(h));
  if (seconds >= 3600) return QStringLiteral("%1h %2m").arg(QString::number(h), twoDigits(m));
  if (seconds >= 60) return QStringLiteral("%1m %2s").arg(QString::number(m), twoDigits(s));
  return QStringLiteral("%1s").arg(s);
}
