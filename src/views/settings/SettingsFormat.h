#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// The two date texts of the settings pages, in a locale and time zone (the user's by default).
namespace SettingsFormat {

// Day, abbreviated month and year in the locale's order: "Mar 1, 2026" in en_US.
QString day(const QDateTime& date, const QLocale& locale = QLocale(), const QTimeZone& zone = QTimeZone::systemTimeZone());

// "Today at 9:15 AM", "Yesterday at 9:15 AM", else the day, " at " and the time.
QString moment(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTimeUtc(),
               const QLocale& locale = QLocale(), const QTimeZone& zone = QTimeZone::systemTimeZone());

}  // namespace SettingsFormat
