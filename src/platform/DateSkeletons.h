#pragma once

#include <QLocale>
#include <QString>
#include <QTimeZone>

// Dates written from a skeleton ("EEE", "MMMd", "MMMdyyyy"): the locale's own best pattern for
// those fields, as a desktop shows short dates in lists.
namespace DateSkeletons {

QString format(const QString& skeleton, double unixSeconds, const QLocale& locale, const QTimeZone& timeZone);

}  // namespace DateSkeletons
