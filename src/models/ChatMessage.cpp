/*
 * Converts chat turns to JSON and back. Reading is strict: a bad turn is refused whole, and one
 * refused turn refuses its list, so callers never get a partly decoded chat. Roles travel as text,
 * with the reverse look-up built on the forward one.
 */
#include "models/ChatMessage.h"

#include "models/ChatId.h"
#include "models/JsonFields.h"

QString toRaw(ChatMessage::Role role) {
  switch (role) {
    case ChatMessage::Role::user: return QStringLiteral("user");
    case ChatMessage::Role::assistant: return QStringLiteral("assistant");
    case ChatMessage::Role::failure: return QStringLiteral("failure");
  }
  return {};
}

// A new role must join this list and the switch above, or turns written with it cannot be read
// back.
template <>
std::optional<ChatMessage::Role> fromRaw<ChatMessage::Role, QString>(const QString& raw) {
  for (const auto role : {ChatMessage::Role::user, ChatMessage::Role::assistant, ChatMessage::Role::failure})
    if (toRaw(role) == raw) return role;
  return std::nullopt;
}

QJsonObject ChatMessage::toJson() const {
  QJsonObject object{
      {QStringLiteral("id"), ChatId::text(id)},
      {QStringLiteral("role"), toRaw(role)},
      {QStringLiteral("text"), text},
      {QStringLiteral("timestamp"), timestamp.seconds},
  };
  // The key is written whenever the optional is set, even to an empty text, so absent and empty
  // stay distinct in the file.
  if (snapshot) object.insert(QStringLiteral("snapshot"), *snapshot);
  if (snapshotDate) object.insert(QStringLiteral("snapshotDate"), snapshotDate->seconds);
  if (provider) object.insert(QStringLiteral("provider"), *provider);
  if (duration) object.insert(QStringLiteral("duration"), *duration);
  return object;
}

std::optional<ChatMessage> ChatMessage::fromJson(const QJsonObject& object) {
  using namespace JsonFields;
  // Qualified because the variable being declared hides the function of the same name.
  const auto id = JsonFields::id(object, QLatin1StringView("id"));
  const auto roleText = string(object, QLatin1StringView("role"));
  const auto role = roleText ? fromRaw<Role>(*roleText) : std::nullopt;
  const auto text = string(object, QLatin1StringView("text"));
  const auto timestamp = date(object, QLatin1StringView("timestamp"));
  // An unknown role ends up here too, as an empty optional just like a missing key.
  if (!id || !role || !text || !timestamp) return std::nullopt;

  // Positional initialisation: the values must follow the order of the members in the struct. The
  // four optionals start empty and are filled below.
  ChatMessage message{*id, *role, *text, *timestamp, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  // An optional key that is present must still have the right type.
  if (object.contains(QLatin1StringView("snapshot")) && !(message.snapshot = string(object, QLatin1StringView("snapshot"))))
    return std::nullopt;
  // The assignment stores the value and its result is tested at once; contains() comes first so
  // that a missing key is no error.
  if (object.contains(QLatin1StringView("snapshotDate")) &&
      !(message.snapshotDate = date(object, QLatin1StringView("snapshotDate"))))
    return std::nullopt;
  if (object.contains(QLatin1StringView("provider")) && !(message.provider = string(object, QLatin1StringView("provider"))))
    return std::nullopt;
  if (object.contains(QLatin1StringView("duration")) && !(message.duration = number(object, QLatin1StringView("duration"))))
    return std::nullopt;
  return message;
}

QJsonArray chatMessagesToJson(const QList<ChatMessage>& messages) {
  QJsonArray array;
  for (const ChatMessage& message : messages) array.append(message.toJson());
  return array;
}

// An empty array gives an empty list, whereas none means the value could not be decoded.
std::optional<QList<ChatMessage>> chatMessagesFromJson(const QJsonValue& value) {
  if (!value.isArray()) return std::nullopt;
  const QJsonArray array = value.toArray();
  QList<ChatMessage> messages;
  messages.reserve(array.size());
  for (const QJsonValue& item : array) {
    if (!item.isObject()) return std::nullopt;
    auto message = ChatMessage::fromJson(item.toObject());
    if (!message) return std::nullopt;
    messages.append(std::move(*message));
  }
  return messages;
}
