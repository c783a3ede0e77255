/*
 * Reads and writes ids in a single textual form, checking the shape before Qt parses it.
 */
#include "models/ChatId.h"

namespace ChatId {

std::optional<QUuid> parse(const QString& text) {
  // 36 is 32 digits plus 4 hyphens, at indexes 8, 13, 18 and 23.
  if (text.size() != 36) return std::nullopt;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != u'-') return std::nullopt;
    } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
      return std::nullopt;
    }
  }
  const QUuid id = QUuid::fromString(text);
  // QUuid reports a failed parse as the null id, so a null result counts only when the text really
  // spells it.
  if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000")) return std::nullopt;
  return id;
}

QString text(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

}  // namespace ChatId
