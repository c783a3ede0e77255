#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/RawValue.h"

// The day groups of the chat history, in list order; the raw value is the heading shown.
enum class ChatGroup { pinned, today, yesterday, previousWeek, older };

QString toRaw(ChatGroup group);
template <>
std::optional<ChatGroup> fromRaw<ChatGroup, QString>(const QString& raw);
const QList<ChatGroup>& allChatGroups();
