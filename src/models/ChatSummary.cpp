/*
 * Converts a history entry to JSON and back. Writing emits every field as held; reading needs all
 * of them and shortens the two free texts, so an oversized file entry cannot bring a long title or
 * preview into the list.
 */
#include "models/ChatSummary.h"

#include "models/ChatId.h"
#include "models/Graphemes.h"
#include "models/JsonFields.h"

QJsonObject ChatSummary::toJson() const {
  return QJsonObject{
      {QStringLiteral("id"), ChatId::text(id)},
      {QStringLiteral("title"), title},
      {QStringLiteral("preview"), preview},
      {QStringLiteral("provider"), provider},
      {QStringLiteral("questionCount"), questionCount},
      {QStringLiteral("createdAt"), createdAt.seconds},
      {QStringLiteral("updatedAt"), updatedAt.seconds},
      {QStringLiteral("pinned"), pinned},
  };
}

// Shared by reading and by callers that build an entry, so both apply the same limit.
QString ChatSummary::bounded(const QString& text) { return Graphemes::elided(text, kTextLimit); }

std::optional<ChatSummary> ChatSummary::fromJson(const QJsonObject& object) {
  using namespace JsonFields;
  const auto id = JsonFields::id(object, QLatin1StringView("id"));
  const auto title = string(object, QLatin1StringView("title"));
  const auto preview = string(object, QLatin1StringView("preview"));
  const auto provider = string(object, QLatin1StringView("provider"));
  const auto questionCount = integer(object, QLatin1StringView("questionCount"));
  const auto createdAt = date(object, QLatin1StringView("createdAt"));
  const auto updatedAt = date(object, QLatin1StringView("updatedAt"));
  const auto pinned = boolean(object, QLatin1StringView("pinned"));
  // Tests whether each optional is set, not its value: a count of 0, an unpinned chat or an empty
  // title still passes.
  if (!id || !title || !preview || !provider || !questionCount || !createdAt || !updatedAt || !pinned)
    return std::nullopt;
  // The order must match the struct's members; the neighbouring texts and the two dates could be
  // swapped without a compile error.
  return ChatSummary{*id, bounded(*title), bounded(*preview), *provider, *questionCount, *createdAt, *updatedAt, *pinned};
}
