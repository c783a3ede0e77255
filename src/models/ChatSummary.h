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

  // A title or preview is at most this many characters, within their code-point budget: one read
  // longer is cut, with "…".
  static constexpr qsizetype kTextLimit = 200;
  static QString bounded(const QString& text);

  QJsonObject toJson() const;
  // None when any key is missing or has the wrong type; unknown keys are ignored; the title and
  // preview are bounded.
  static std::optional<ChatSummary> fromJson(const QJsonObject& object);
};
