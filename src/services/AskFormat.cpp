#include "services/AskFormat.h"

#include <cmath>

namespace AskFormat {

QString clock(const QDateTime& moment) {
  // Fixed digits in the local time zone; no locale can change them.
  return moment.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

InlineText inlineMarkdown(const QString& text) {
  if (const std::optional<InlineText> read = InlineMarkdown::read(text)) return *read;
  return InlineText::plainText(text);
}

QString ago(const QDateTime& date, const QDateTime& now) {
  double seconds = 0;
  if (date.isValid() && now.isValid()) seconds = double(date.msecsTo(now)) / 1000.0;
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  const qint64 s = static_cast<qint64>(std::trunc(seconds));
  if (s <= 59) return QString::number(s) + QStringLiteral("s ago");
  if (s < 3600) return QString::number(s / 60) + QStringLiteral("m ago");
  return QString::number(s / 3600) + QStringLiteral("h ago");
}

}  // namespace AskFormat
