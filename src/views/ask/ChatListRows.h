#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include "models/ChatCalendar.h"
#include "models/ChatDate.h"
#include "models/ChatGroup.h"
#include "models/ChatSummary.h"
#include "views/ask/ChatCard.h"

class ChatSearchCache;

// One row of the chat history list: a group header, the card of the fresh unsaved chat, a saved
// chat's card, or the line that says nothing matches the search.
struct ChatListRow {
  enum class Kind { header, draft, chat, noMatch };

  Kind kind = Kind::chat;
  QString key;            // stable id of the row across rebuilds
  QString text;           // header title (upper-cased when drawn) or the no-match query
  bool pinnedHeader = false;
  ChatSummary chat;       // chat rows
  ChatCard::Fields card;  // draft and chat rows

  QString id() const { return key; }
  bool operator==(const ChatListRow&) const = default;
};

// The rows of the chat history list from the store's state, rebuilt on every change.
namespace ChatListRows {

struct Input {
  QList<ChatSummary> chats;
  QString query;
  QHash<QUuid, QString> texts;
  QUuid selected;
  QSet<QUuid> busy;
  QString draftProvider;  // the provider shown on the draft card
  ChatDate now;
  ChatCalendar calendar;
  // Keeps the chats' folded texts between builds; none folds them afresh.
  ChatSearchCache* search = nullptr;
  // Time labels by update date, kept while `now` and `calendar` stay the same; may be none.
  QHash<double, QString>* times = nullptr;
};

struct Result {
  QList<ChatListRow> rows;
  // The listed chats in display order, the draft left out: what the arrow keys step through.
  QList<QUuid> order;
};

Result build(const Input& input);

// "1 question", "3 questions".
QString questionCount(int count);
// The key of the row that shows the chat with this id: its card, or the draft card.
QString chatKey(const QUuid& id);
QString draftKey(const QUuid& id);

}  // namespace ChatListRows
