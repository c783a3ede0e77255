/*
 * Turns a date into text for a given locale and time zone; moment() falls back on day() for dates
 * other than today and yesterday.
 */
#include "views/settings/SettingsFormat.h"

#include "platform/DateSkeletons.h"

QString SettingsFormat::day(const QDateTime& date, const QLocale& locale, const QTimeZone& zone) {
  return DateSkeletons::format(QStringLiteral("yMMMd"), double(date.toMSecsSinceEpoch()) / 1000.0, locale, zone);
}

QString SettingsFormat::moment(const QDateTime& date, const QDateTime& now, const QLocale& locale,
                               const QTimeZone& zone) {
  const QDateTime local = date.toTimeZone(zone);
  const QString time = locale.toString(local.time(), QLocale::ShortFormat);
  // Calendar days in the zone are compared, not elapsed hours: 23:50 seen at 00:10 is already
  // yesterday.
  const QDate today = now.toTimeZone(zone).date();
  if (local.date() == today) return QStringLiteral("Today at ") + time;
  if (local.date() == today.addDays(-1)) return QStringLiteral("Yesterday at ") + time;
  return day(date, locale, zone) + QStringLiteral(" at ") + time;
}
