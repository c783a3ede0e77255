/*
 * Maps the retention choices to their stored text and back, with the reverse look-up searching the
 * list of choices.
 */
#include "models/ChatRetention.h"

QString toRaw(ChatRetention retention) {
  switch (retention) {
    case ChatRetention::forever: return QStringLiteral("forever");
    case ChatRetention::days90: return QStringLiteral("days90");
    case ChatRetention::days30: return QStringLiteral("days30");
  }
  return {};
}

// Unknown text gives none, leaving the fallback to the caller.
template <>
std::optional<ChatRetention> fromRaw<ChatRetention, QString>(const QString& raw) {
  for (const ChatRetention retention : allChatRetentions())
    if (toRaw(retention) == raw) return retention;
  return std::nullopt;
}

const QList<ChatRetention>& allChatRetentions() {
  // A choice left out here could be stored but not read back.
  static const QList<ChatRetention> all{ChatRetention::forever, ChatRetention::days90, ChatRetention::days30};
  return all;
}
