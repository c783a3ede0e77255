/*
 * Maps history groups to their headings and back. The reverse look-up tries each listed group
 * against the forward mapping, so a heading is spelled in one place.
 */
#include "models/ChatGroup.h"

QString toRaw(ChatGroup group) {
  switch (group) {
    case ChatGroup::pinned: return QStringLiteral("Pinned");
    case ChatGroup::today: return QStringLiteral("Today");
    case ChatGroup::yesterday: return QStringLiteral("Yesterday");
    case ChatGroup::previousWeek: return QStringLiteral("Previous 7 days");
    case ChatGroup::older: return QStringLiteral("Older");
  }
  return {};
}

// The match is exact, letter case included; unknown text gives none.
template <>
std::optional<ChatGroup> fromRaw<ChatGroup, QString>(const QString& raw) {
  for (const ChatGroup group : allChatGroups())
    if (toRaw(group) == raw) return group;
  return std::nullopt;
}

const QList<ChatGroup>& allChatGroups() {
  // A new group must be added here as well as to the switch, or its heading cannot be read back.
  static const QList<ChatGroup> groups{ChatGroup::pinned, ChatGroup::today, ChatGroup::yesterday,
                                       ChatGroup::previousWeek, ChatGroup::older};
  return groups;
}
