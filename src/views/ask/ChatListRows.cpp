#include "views/ask/ChatListRows.h"

#include "services/ChatHistory.h"
#include "views/ask/ChatSearchCache.h"

namespace ChatListRows {
namespace {

ChatListRow header(const QString& title, bool pinned, const QString& key) {
  ChatListRow row;
  row.kind = ChatListRow::Kind::header;
  row.key = key;
  row.text = title;
  row.pinnedHeader = pinned;
  return row;
}

}  // namespace

QString questionCount(int count) {
  return count == 1 ? QStringLiteral("1 question") : QString::number(count) + QStringLiteral(" questions");
}

QString chatKey(const QUuid& id) { return QStringLiteral("chat:") + id.toString(QUuid::WithoutBraces); }
QString draftKey(const QUuid& id) { return QStringLiteral("draft:") + id.toString(QUuid::WithoutBraces); }

Result build(const Input& input) {
  Result result;
  const bool blankQuery = input.query.trimmed().isEmpty();

  bool selectedListed = false;
  for (const ChatSummary& chat : input.chats) selectedListed = selectedListed || chat.id == input.selected;
  if (!selectedListed && input.query.isEmpty()) {
    result.rows.append(header(QStringLiteral("Draft"), false, QStringLiteral("header:draft")));
    ChatListRow draft;
    draft.kind = ChatListRow::Kind::draft;
    draft.key = draftKey(input.selected);
    draft.card.title = QStringLiteral("New chat");
    draft.card.time = QStringLiteral("now");
    draft.card.preview = QStringLiteral("Ask anything about this computer");
    draft.card.provider = input.draftProvider;
    draft.card.detail = QStringLiteral("Draft · not saved yet");
    draft.card.selected = true;
    result.rows.append(draft);
  }

  const QList<ChatSummary> filtered =
      blankQuery     ? input.chats
      : input.search ? input.search->filter(input.chats, input.query, input.texts)
                     : ChatHistory::filter(input.chats, input.query, input.texts);
  const QList<ChatHistory::Group> groups = ChatHistory::grouped(filtered, input.now, input.calendar);
  for (const ChatHistory::Group& group : groups) {
    result.rows.append(
        header(toRaw(group.group), group.group == ChatGroup::pinned, QStringLiteral("header:") + toRaw(group.group)));
    for (const ChatSummary& chat : group.chats) {
      ChatListRow row;
      row.kind = ChatListRow::Kind::chat;
      row.key = chatKey(chat.id);
      row.chat = chat;
      row.card.title = chat.title;
      if (input.times) {
        auto time = input.times->constFind(chat.updatedAt.seconds);
        if (time == input.times->constEnd())
          time = input.times->insert(chat.updatedAt.seconds,
                                     ChatHistory::relativeTime(chat.updatedAt, input.now, input.calendar));
        row.card.time = *time;
      } else {
        row.card.time = ChatHistory::relativeTime(chat.updatedAt, input.now, input.calendar);
      }
      row.card.preview = chat.preview;
      row.card.provider = chat.provider;
      row.card.detail = questionCount(chat.questionCount);
      row.card.selected = chat.id == input.selected;
      row.card.busy = input.busy.contains(chat.id);
      result.rows.append(row);
      result.order.append(chat.id);
    }
  }

  if (filtered.isEmpty()) {
    ChatListRow none;
    none.kind = ChatListRow::Kind::noMatch;
    none.key = QStringLiteral("no-match");
    none.text = input.query;
    result.rows.append(none);
  }
  return result;
}

}  // namespace ChatListRows
