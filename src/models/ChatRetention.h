#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/RawValue.h"

// How long unpinned chats are kept; stored by raw value.
enum class ChatRetention { forever, days90, days30 };

QString toRaw(ChatRetention retention);
template <>
std::optional<ChatRetention> fromRaw<ChatRetention, QString>(const QString& raw);
const QList<ChatRetention>& allChatRetentions();
