/*
 * Turns numbers and dates into display text, with digits and date patterns from the default locale
 * and fixed English words. The byte functions first bring their input into the range of qint64 and
 * then share byteText, so huge or non-finite values never reach an undefined cast.
 */
#include "services/Format.h"

#include "models/DurationText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();

// Callers pass no negative value. 1536 gives 1.5, shown as "2 KiB" because that unit has no
// decimals, while 1572864 gives "1.5 MiB".
QString byteText(qint64 value) {
  const QLocale locale;
  if (value < 1024) return locale.toString(value) + (value == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
  static const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double scaled = static_cast<double>(value) / 1024.0;
  int unit = 0;
  while (unit < 5 && scaled >= 1024.0) {
    scaled /= 1024.0;
    ++unit;
  }
  // Kilobytes without decimals, larger units with one, a trailing ".0" dropped.
  const int decimals = unit == 0 ? 0 : 1;
  const double factor = decimals == 0 ? 1.0 : 10.0;
  double rounded = std::round(scaled * factor) / factor;
  // Rounding can reach the next unit: 1048575 bytes are 1023.999 KiB, which rounds to 1024 and is
  // shown as "1 MiB".
  if (rounded >= 1024.0 && unit < 5) {
    rounded = std::round(rounded / 1024.0 * 10.0) / 10.0;
    ++unit;
  }
  const bool whole = std::fabs(rounded - std::round(rounded)) < 1e-9;
  const QString number = locale.toString(rounded, 'f', whole ? 0 : 1);
  return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

}  // namespace

namespace Format {

QString bytes(quint64 value) {
  // Anything above the qint64 maximum is shown as that maximum, "8 EiB".
  return byteText(value > static_cast<quint64>(kInt64Max) ? kInt64Max : static_cast<qint64>(value));
}

QString count(quint64 value) { return QLocale().toString(static_cast<qulonglong>(value)); }

QString bytesPerSecond(double value) {
  qint64 whole = 0;
  // NaN, infinities and negative values count as 0. The 9.2e18 limit lies just under the qint64
  // maximum, so the cast stays in range.
  if (std::isfinite(value) && value > 0) whole = value >= 9.2e18 ? kInt64Max : static_cast<qint64>(value);
  return byteText(whole) + QStringLiteral("/s");
}

QString rate(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0");
  // 2.5 becomes 3 and -2.5 becomes -3.
  const double rounded = std::round(value);  // halves away from zero
  qint64 whole;
  if (rounded >= 9.2e18) whole = kInt64Max;
  else if (rounded <= -9.2e18) whole = std::numeric_limits<qint64>::min();
  else whole = static_cast<qint64>(rounded);
  return QLocale().toString(whole);
}

QString duration(double seconds) { return durationText(seconds); }

QString relative(const QDateTime& date, const QDateTime& now) {
  qint64 elapsed = 0;
  // An invalid date, or one later than now, counts as no time elapsed and reads "just now". The
  // divisions below round down: 7199 seconds is "1h ago".
  if (date.isValid() && now.isValid()) elapsed = std::max<qint64>(0, date.secsTo(now));
  if (elapsed < 60) return QStringLiteral("just now");
  if (elapsed < 3600) return QStringLiteral("%1m ago").arg(elapsed / 60);
  if (elapsed < 86400) return QStringLiteral("%1h ago").arg(elapsed / 3600);
  return QStringLiteral("%1d ago").arg(elapsed / 86400);
}

}  // namespace Format

// Edits the locale's own long patterns, which keeps its field order: "dddd, MMMM d, yyyy" becomes
// "MMM d, yyyy", and "h:mm:ss AP t" loses its zone.
QString Format::dateTime(const QDateTime& moment) {
  static const QRegularExpression weekday(QStringLiteral("\\s*dddd[,.]?\\s*"));
  static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
  const QLocale locale;
  QString dateFormat = locale.dateFormat(QLocale::LongFormat);
  dateFormat.remove(weekday).replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
  QString timeFormat = locale.timeFormat(QLocale::LongFormat);
  timeFormat.remove(zone);
  // Date and time both come from this one local value, so the day fits the hour shown.
  const QDateTime local = moment.toLocalTime();
  return locale.toString(local.date(), dateFormat) + QStringLiteral(", ") + locale.toString(local.time(), timeFormat);
}
