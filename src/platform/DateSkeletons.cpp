/*
 * Writes a date by asking ICU for the locale's best pattern for a skeleton. A formatter is built
 * on the first request for its key and kept in a process-wide table; when none can be built, Qt's
 * short date is written instead. One mutex guards both the table and the formatting, and is
 * released between the two steps.
 */
#include "platform/DateSkeletons.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>

#include <memory>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace DateSkeletons {

namespace {

// Both sides hold UTF-16, so the units are copied unconverted. The length counts units: a
// surrogate pair counts as two.
icu::UnicodeString toIcu(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Pattern generators are costly to make; one formatter per locale, skeleton and zone is kept.
QMutex cacheMutex;
QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formatters;

std::shared_ptr<icu::SimpleDateFormat> formatterFor(const QString& skeleton, const QLocale& locale,
                                                   const QTimeZone& timeZone) {
  const QByteArray zoneId = timeZone.isValid() ? timeZone.id() : QByteArrayLiteral("UTC");
  // The zone is part of the key because it is set on the cached formatter itself.
  const QString key = locale.name() + QLatin1Char('|') + locale.bcp47Name() + QLatin1Char('|') + skeleton +
                      QLatin1Char('|') + QString::fromLatin1(zoneId);
  // Held through the whole build, so two threads missing the same key cannot both build it.
  QMutexLocker lock(&cacheMutex);
  if (const auto found = formatters.constFind(key); found != formatters.constEnd()) return *found;

  UErrorCode status = U_ZERO_ERROR;
  icu::Locale icuLocale = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
  if (U_FAILURE(status)) icuLocale = icu::Locale::getRoot();
  // ICU calls do nothing when handed a failed status, so it must be cleared after the fallback to
  // the root locale.
  status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icuLocale, status));
  // Failures are not cached; the next call for this key tries again.
  if (U_FAILURE(status) || !generator) return nullptr;
  const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
  if (U_FAILURE(status)) return nullptr;
  auto formatter = std::make_shared<icu::SimpleDateFormat>(pattern, icuLocale, status);
  if (U_FAILURE(status)) return nullptr;
  // The formatter takes ownership of the raw zone pointer, so it must not be deleted here.
  formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId.toStdString())));
  formatters.insert(key, formatter);
  return formatter;
}

}  // namespace

QString format(const QString& skeleton, double unixSeconds, const QLocale& locale, const QTimeZone& timeZone) {
  const auto formatter = formatterFor(skeleton, locale, timeZone);
  if (!formatter) {
    // Without ICU data for the locale the date is still written, in the locale's short form.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(unixSeconds * 1000.0), timeZone);
    return locale.toString(date.date(), QLocale::ShortFormat);
  }
  icu::UnicodeString out;
  {
    // A formatter is not safe to share between threads while it formats.
    QMutexLocker lock(&cacheMutex);
    // ICU counts dates in milliseconds: 1.5 seconds is passed as 1500.0.
    formatter->format(unixSeconds * 1000.0, out);
  }
  return fromIcu(out);
}

}  // namespace DateSkeletons
