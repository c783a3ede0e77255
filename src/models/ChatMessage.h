#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

#include "models/ChatDate.h"
#include "models/RawValue.h"

// One turn of a chat: a question, an answer, or a failure standing where an answer should be.
struct ChatMessage {
  enum class Role { user, assistant, failure };

  QUuid id;
  Role role = Role::user;
  QString text;
  ChatDate timestamp;
  std::optional<QString> snapshot;        // on an answer: the machine snapshot its question went out with
  std::optional<ChatDate> snapshotDate;   // on an answer: when that snapshot was taken
  std::optional<QString> provider;        // the label of the back-end the turn came from
  std::optional<double> duration;         // on an answer: seconds it took

  bool operator==(const ChatMessage&) const = default;

  // Every field under its key; absent optionals are left out.
  QJsonObject toJson() const;
  // None when a required key is missing, a value has the wrong type or the role is unknown.
  // Keys it does not know are ignored.
  static std::optional<ChatMessage> fromJson(const QJsonObject& object);
};

QString toRaw(ChatMessage::Role role);
template <>
std::optional<ChatMessage::Role> fromRaw<ChatMessage::Role, QString>(const QString& raw);

// A list of turns to and from JSON arrays; a list with one undecodable turn is none.
QJsonArray chatMessagesToJson(const QList<ChatMessage>& messages);
std::optional<QList<ChatMessage>> chatMessagesFromJson(const QJsonValue& value);
