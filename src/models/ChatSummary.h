#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

#include "models/ChatDate.h"

// A chat's entry in the history list; also names the chat's file.
struct ChatSummary {
  QUuid id;
  QString title;
  QString preview;   // a short preview of the latest answer
  QString provider;  // display name of the back-end of the latest answer or failure
  int questionCount = 0;
  ChatDate createdAt;
  ChatDate updatedAt;  // orders and groups the history
  bool pinned = false;

  bool operator==(const ChatSummary&) const = default;

  QJsonObject toJson() const;
  // None when any key is missing or has the wrong type; unknown keys are ignored.
  static std::optional<ChatSummary> fromJson(const QJsonObject& object);
};
