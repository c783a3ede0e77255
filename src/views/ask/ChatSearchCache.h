#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include "models/ChatSummary.h"

// The chat search of the history list with each chat's folded text kept between keystrokes:
// the same result as ChatHistory::filter, without folding every transcript again per key.
// A key is made again when the chat's title, preview or search text changes.
class ChatSearchCache {
 public:
  QList<ChatSummary> filter(const QList<ChatSummary>& chats, const QString& query, const QHash<QUuid, QString>& texts);

 private:
  struct Entry {
    QString title;
    QString preview;
    QString text;
    QString key;
  };
  const QString& keyFor(const ChatSummary& chat, const QString& text);

  QHash<QUuid, Entry> m_entries;
};
