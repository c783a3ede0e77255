#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include "models/ChatCalendar.h"
#include "models/ChatDate.h"
#include "models/ChatGroup.h"
#include "models/ChatMessage.h"
#include "models/ChatRetention.h"
#include "models/ChatSummary.h"

// The rules behind the chat history list: pure functions over summaries and turns.
namespace ChatHistory {

struct Group {
  ChatGroup group;
  QList<ChatSummary> chats;

  bool operator==(const Group&) const = default;
};

// The summary brought up to date from the chat's turns.
ChatSummary refreshed(const ChatSummary& summary, const QList<ChatMessage>& messages, ChatDate now);
// The same without the preview, which reads the last answer's markup.
ChatSummary counted(const ChatSummary& summary, const QList<ChatMessage>& messages, ChatDate now);
// The preview of the last answer; without any answer, of the last failure in its place; none
// when the chat has neither.
std::optional<QString> latestPreview(const QList<ChatMessage>& messages);
// Newest first; equal dates by the greater id text first.
QList<ChatSummary> sorted(const QList<ChatSummary>& chats);
// True when `a` comes before `b` in the order of sorted().
bool sortsBefore(const ChatSummary& a, const ChatSummary& b);
// The chats whose title, preview and search text hold every word of the query, ignoring
// case and diacritics; the given order is kept.
QList<ChatSummary> filter(const QList<ChatSummary>& chats, const QString& query, const QHash<QUuid, QString>& texts);
// The pieces of filter(), for a caller that keeps the keys between searches: the folded text a
// chat is searched in, the folded words of a query, and whether a key holds every word.
QString searchKey(const ChatSummary& chat, const QString& text);
QStringList queryWords(const QString& query);
bool matches(const QString& key, const QStringList& words);
// The non-empty day groups in list order.
QList<Group> grouped(const QList<ChatSummary>& chats, ChatDate now, const ChatCalendar& calendar);
// "now", "5m", "3h", "Yest.", a weekday or a date.
QString relativeTime(ChatDate date, ChatDate now, const ChatCalendar& calendar);
// The plain text of the questions and answers, one per line.
QString searchText(const QList<ChatMessage>& messages);
QString markdown(const QString& title, const QList<ChatMessage>& messages);
// "Codex", "Claude" or the label itself.
QString providerName(const QString& label);
// Ids of the unpinned chats older than the retention allows, in the given order.
QList<QUuid> expired(const QList<ChatSummary>& chats, ChatRetention retention, ChatDate now);

}  // namespace ChatHistory
