#include "views/ask/ChatSearchCache.h"

#include <QSet>

#include "services/ChatHistory.h"

const QString& ChatSearchCache::keyFor(const ChatSummary& chat, const QString& text) {
  auto it = m_entries.find(chat.id);
  if (it == m_entries.end() || it->title != chat.title || it->preview != chat.preview || it->text != text) {
    Entry entry{chat.title, chat.preview, text, ChatHistory::searchKey(chat, text)};
    it = m_entries.insert(chat.id, std::move(entry));
  }
  return it->key;
}

QList<ChatSummary> ChatSearchCache::filter(const QList<ChatSummary>& chats, const QString& query,
                                           const QHash<QUuid, QString>& texts) {
  const QStringList words = ChatHistory::queryWords(query);
  if (words.isEmpty()) return chats;
  // Chats that are gone take their keys with them.
  if (m_entries.size() > chats.size()) {
    QSet<QUuid> listed;
    for (const ChatSummary& chat : chats) listed.insert(chat.id);
    for (auto it = m_entries.begin(); it != m_entries.end();) it = listed.contains(it.key()) ? std::next(it) : m_entries.erase(it);
  }
  QList<ChatSummary> out;
  for (const ChatSummary& chat : chats)
    if (ChatHistory::matches(keyFor(chat, texts.value(chat.id)), words)) out.append(chat);
  return out;
}
