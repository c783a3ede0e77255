// The Ask store's chat list: selection, loading and caching transcripts, the sidebar's commands,
// search texts, and the one path by which a transcript changes and is saved.
#include <QtConcurrent>

#include "models/AskMarkup.h"
#include "platform/Guarded.h"
#include "models/ChatId.h"
#include "models/TextLines.h"
#include "platform/UserDefaults.h"
#include "services/ChatHistory.h"
#include "services/Prefs.h"
#include "viewmodels/AskStore.h"

namespace {

// Written by select() and read back by adoptIndex().
const QString kSelectedChat = QStringLiteral("AskSelectedChat");

// The lines of a new title joined by single spaces, trimmed of spaces and tabs at both ends only.
QString oneLineTitle(const QString& text) { return AskMarkup::trim(TextLines::oneLine(text)); }

}  // namespace

// Said only when it is known: a question left without an answer may also be one whose answer
// could not be written, or an application that was killed.
QString AskStore::cutOffText() { return QStringLiteral("No answer was saved for this question."); }

QString AskStore::quitText() {
  return QStringLiteral("No answer was saved: Quorvane quit while this question was out.");
}

// Only the last message counts: question, answer, question becomes four messages, the fourth a
// failure, while a list ending in anything but a question comes back unchanged. The result is not
// written to disk here. messagesOf() calls this on a pool thread, so it must not use the store's
// state.
QList<ChatMessage> AskStore::repaired(const QList<ChatMessage>& messages, ChatDate now) {
  if (messages.isEmpty() || messages.last().role != ChatMessage::Role::user) return messages;
  ChatMessage failure;
  failure.id = QUuid::createUuid();
  failure.role = ChatMessage::Role::failure;
  failure.text = cutOffText();
  failure.timestamp = now;
  QList<ChatMessage> result = messages;
  result.append(failure);
  return result;
}

// The index arrives in one of two ways: returned at once, or later through the callback. Both end
// in adoptIndex() with the selection as it was at the start, which shows whether the user has
// chosen a chat meanwhile.
void AskStore::loadIndex() {
  if (!m_services.archive) return;
  const QUuid selected = m_selectedID;
  const std::optional<QList<ChatSummary>> stored =
      m_services.archive->loadIndexOrRebuild([store = QPointer<AskStore>(this), selected](const QList<ChatSummary>& index) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        // The callback only carries the QPointer along. It is tested inside the queued call, which
        // runs on the application's thread, where the store can be used.
        QMetaObject::invokeMethod(app, [store, selected, index] {
          if (store) store->adoptIndex(index, selected);
        }, Qt::QueuedConnection);
      });
  if (stored) adoptIndex(*stored, selected);
}

// Merges rather than replaces, since chats may have been started while the index was read. With A
// in memory and A and B in the index, the result is A as it is in memory, plus B.
void AskStore::adoptIndex(const QList<ChatSummary>& index, const QUuid& selectedAtStart) {
  QList<ChatSummary> chats = m_chats;
  QSet<QUuid> listed;
  for (const ChatSummary& chat : std::as_const(m_chats)) listed.insert(chat.id);
  for (const ChatSummary& summary : index)
    if (!listed.contains(summary.id)) chats.append(summary);
  setChats(ChatHistory::sorted(chats));
  // Expired chats go before the stored selection is looked up, so that one of them cannot be
  // chosen again.
  remove(ChatHistory::expired(m_chats, m_retention, now()));
  // A chat chosen while the index was rebuilt stays chosen.
  if (m_selectedID != selectedAtStart) return;
  const QVariant stored = m_services.defaults->object(kSelectedChat);
  if (stored.typeId() != QMetaType::QString) return;
  if (const std::optional<QUuid> id = ChatId::parse(stored.toString()); id && isListed(*id)) select(*id);
}

// The position holds only until the list is sorted or changed. Code that continues later, such as
// the preview step in update(), must look it up again.
int AskStore::indexOf(const QUuid& id) const {
  for (qsizetype i = 0; i < m_chats.size(); ++i)
    if (m_chats[i].id == id) return int(i);
  return -1;
}

void AskStore::setChats(const QList<ChatSummary>& value) { assign(m_chats, value, &AskStore::chatsChanged); }
void AskStore::setSelectedID(const QUuid& value) { assign(m_selectedID, value, &AskStore::selectedIDChanged); }
void AskStore::setLoadingID(const std::optional<QUuid>& value) {
  assign(m_loadingID, value, &AskStore::loadingIDChanged);
}

void AskStore::setTranscript(const QUuid& chat, const QList<ChatMessage>& messages) {
  m_transcripts.insert(chat, messages);
  Q_EMIT transcriptsChanged();
}

// Both entries must go, but a single signal covers them, and none is sent if neither was there.
void AskStore::dropTranscript(const QUuid& chat) {
  const bool unreadable = m_unreadable.remove(chat);
  if (m_transcripts.remove(chat) || unreadable) Q_EMIT transcriptsChanged();
}

void AskStore::setSearchText(const QUuid& chat, const QString& text) {
  const auto found = m_searchTexts.constFind(chat);
  if (found != m_searchTexts.constEnd() && *found == text) return;
  m_searchTexts.insert(chat, text);
  Q_EMIT searchTextsChanged();
}

// An empty list can mean a new chat, one still loading or one that could not be read. m_loadingID
// and unreadableReason() tell these apart.
QList<ChatMessage> AskStore::messages() const { return m_transcripts.value(m_selectedID); }

// An id that is not listed stands for a new, empty chat: it clears the stored selection and loads
// nothing. Selecting the current chat again does nothing, unless it is listed and has no
// transcript, in which case it is read once more.
void AskStore::select(QUuid id) {
  const bool listed = isListed(id);
  const bool cached = m_transcripts.contains(id);
  if (id == m_selectedID && (cached || !listed)) return;
  setSelectedID(id);
  Prefs::set(listed ? QVariant(ChatId::text(id)) : QVariant(), kSelectedChat, *m_services.defaults);
  // Must follow the change of selection, because evict() spares whichever chat is selected at that
  // moment.
  evict();
  if (!listed || cached || !m_services.archive) return;
  setLoadingID(id);
  loadTranscript(id);
}

// Without an archive the transcripts exist only in memory, so none may be dropped. Otherwise the
// selected chat and those with an entry in m_flights are kept, and the rest can be read from disk
// again.
void AskStore::evict() {
  if (!m_services.archive) return;
  bool dropped = false;
  for (auto it = m_transcripts.begin(); it != m_transcripts.end();) {
    if (it.key() != m_selectedID && !m_flights.contains(it.key())) {
      it = m_transcripts.erase(it);
      dropped = true;
    } else {
      ++it;
    }
  }
  if (dropped) Q_EMIT transcriptsChanged();
}

// Needs an archive, which the caller must check. An entry in m_loads marks a read as running, even
// with nobody waiting; a second request for that chat joins its list instead of reading the file
// twice.
void AskStore::loadTranscript(const QUuid& chat, std::function<void()> then) {
  auto running = m_loads.find(chat);
  if (running != m_loads.end()) {
    if (then) running->append(std::move(then));
    return;
  }
  QList<std::function<void()>> waiting;
  if (then) waiting.append(std::move(then));
  m_loads.insert(chat, waiting);
  std::shared_ptr<ChatArchive> archive = m_services.archive;
  QtConcurrent::run(m_services.pool, [archive, chat] { return archive->load(chat); })
      .then(QCoreApplication::instance(), guarded(this, [this, chat](const ChatArchive::LoadResult& result) { applyLoad(chat, result); }));
}

std::optional<QString> AskStore::unreadableReason(const QUuid& chat) const {
  const auto found = m_unreadable.constFind(chat);
  if (found == m_unreadable.constEnd()) return std::nullopt;
  return *found;
}

void AskStore::applyLoad(const QUuid& chat, const ChatArchive::LoadResult& result) {
  // Taken out first, so that a waiting callback which asks for this chat again starts a new read
  // instead of joining one that is over.
  const QList<std::function<void()>> waiting = m_loads.take(chat);
  m_unreadable.remove(chat);
  if (m_loadingID == chat) setLoadingID(std::nullopt);
  const int index = indexOf(chat);
  // A transcript that appeared during the read is kept over the one from disk, and a chat removed
  // meanwhile is not brought back.
  if (!m_transcripts.contains(chat) && index >= 0) {
    switch (result.status) {
      case ChatArchive::ReadStatus::loaded:
        setTranscript(chat, repaired(result.messages.value_or(QList<ChatMessage>()), now()));
        break;
      case ChatArchive::ReadStatus::missing:
      case ChatArchive::ReadStatus::corrupt: {
        // The archive has moved a corrupt file aside; the entry goes from the list and the index.
        QList<ChatSummary> list = m_chats;
        list.removeAt(index);
        setChats(list);
        if (m_services.archive) m_services.archive->update({}, m_chats);
        // A fresh id is in no list, so the view falls back to an empty chat.
        if (m_selectedID == chat) setSelectedID(QUuid::createUuid());
        break;
      }
      case ChatArchive::ReadStatus::unreadable:
        // A passing fault: the chat stays listed and is read again when next selected. Until
        // then the transcript says why it is empty.
        m_unreadable.insert(chat, result.reason.isEmpty() ? QStringLiteral("The file of this chat could not be read.")
                                                          : result.reason);
        Q_EMIT transcriptsChanged();
        break;
    }
  }
  // These run last and whatever the outcome, so a callback must check for itself that the
  // transcript is there.
  for (const auto& then : waiting) then();
}

// Reads a chat without putting it in m_transcripts or changing the selection, so copying or
// exporting leaves the view alone. Any read that does not succeed gives nullopt, and the chat
// stays listed.
QFuture<std::optional<QList<ChatMessage>>> AskStore::messagesOf(const QUuid& chat) {
  using Result = std::optional<QList<ChatMessage>>;
  if (const auto cached = m_transcripts.constFind(chat); cached != m_transcripts.constEnd())
    return QtFuture::makeReadyFuture(Result(*cached));
  if (!m_services.archive) return QtFuture::makeReadyFuture(Result());
  std::shared_ptr<ChatArchive> archive = m_services.archive;
  // The clock is read here because the worker does not hold the store.
  const ChatDate moment = now();
  return QtConcurrent::run(m_services.pool, [archive, chat, moment]() -> Result {
    const ChatArchive::LoadResult result = archive->load(chat);
    if (result.status != ChatArchive::ReadStatus::loaded || !result.messages) return std::nullopt;
    return repaired(*result.messages, moment);
  });
}

// Does not wrap round: in A, B, C with C selected, an offset of 1 gives position 3 and nothing
// happens. If the selection is not in the order, a positive offset goes to the first chat and a
// negative one does nothing.
void AskStore::selectNeighbor(int offset, const QList<QUuid>& order) {
  // A copy: the caller's list may be the one the selection change rebuilds.
  const QList<QUuid> ids = order;
  if (ids.isEmpty()) return;
  const qsizetype position = ids.indexOf(m_selectedID);
  if (position < 0) {
    if (offset >= 1) select(ids.first());
    return;
  }
  const qsizetype target = position + offset;
  if (target >= 0 && target < ids.size()) select(ids[target]);
}

void AskStore::togglePin(const QUuid& id) {
  const int index = indexOf(id);
  if (index < 0) return;
  QList<ChatSummary> list = m_chats;
  list[index].pinned = !list[index].pinned;
  setChats(list);
  // The list was not sorted in between, so the index still points at the same chat. Sorting in
  // this method would need a new lookup first.
  if (m_services.archive) m_services.archive->update({m_chats[index]}, m_chats);
}

// The title is cleaned before it is compared, so adding only spaces at the end writes nothing, and
// a title of blanks is refused.
void AskStore::rename(const QUuid& id, const QString& title) {
  const QString text = ChatSummary::bounded(oneLineTitle(title));
  const int index = indexOf(id);
  if (text.isEmpty() || index < 0 || m_chats[index].title == text) return;
  QList<ChatSummary> list = m_chats;
  list[index].title = text;
  setChats(list);
  if (m_services.archive) m_services.archive->update({m_chats[index]}, m_chats);
}

void AskStore::duplicate(const QUuid& id) {
  const int index = indexOf(id);
  if (index < 0) return;
  // Copied before the read, so renaming or removing the original meanwhile does not affect the
  // duplicate.
  const ChatSummary original = m_chats[index];
  messagesOf(id).then(QCoreApplication::instance(), guarded(this, [this, original](const std::optional<QList<ChatMessage>>& messages) {
    if (!messages) return;
    const ChatDate moment = now();
    ChatSummary copy = original;
    copy.id = QUuid::createUuid();
    copy.title = original.title + QStringLiteral(" copy");
    copy.createdAt = moment;
    copy.updatedAt = moment;
    copy.pinned = false;
    QList<ChatSummary> list = m_chats;
    list.prepend(copy);
    setChats(list);
    // The transcript must be in place before select() below, which then finds it cached and does
    // not start a read.
    setTranscript(copy.id, *messages);
    setSearchText(copy.id, ChatHistory::searchText(*messages));
    if (m_services.archive) m_services.archive->save(copy, *messages, m_chats);
    select(copy.id);
  }));
}

QFuture<std::optional<QString>> AskStore::markdown(const QUuid& id) {
  const int index = indexOf(id);
  if (index < 0) return QtFuture::makeReadyFuture(std::optional<QString>());
  const QString title = m_chats[index].title;
  // No context object is given, so this step may run on a pool thread. It uses only the captured
  // title and the messages.
  return messagesOf(id).then([title](const std::optional<QList<ChatMessage>>& messages) -> std::optional<QString> {
    if (!messages) return std::nullopt;
    return ChatHistory::markdown(title, *messages);
  });
}

void AskStore::clearHistory(bool keepPinned) {
  QList<QUuid> ids;
  for (const ChatSummary& chat : std::as_const(m_chats))
    if (!keepPinned || !chat.pinned) ids.append(chat.id);
  remove(ids);
}

// Work on the chats is cancelled and their state dropped before the list changes. The archive is
// then given the list without them, and a removed selection is replaced by a fresh id, which also
// clears the stored one.
void AskStore::remove(const QList<QUuid>& ids) {
  if (ids.isEmpty()) return;
  const QSet<QUuid> set(ids.begin(), ids.end());
  for (const QUuid& id : set) {
    cancelTask(id);
    setFlight(id, std::nullopt);
    m_awaitingHistory.remove(id);
    dropTranscript(id);
    if (m_searchTexts.remove(id)) Q_EMIT searchTextsChanged();
  }
  if (m_pendingChat && set.contains(*m_pendingChat)) clearPending();
  QList<ChatSummary> list;
  for (const ChatSummary& chat : std::as_const(m_chats))
    if (!set.contains(chat.id)) list.append(chat);
  setChats(list);
  if (m_services.archive) m_services.archive->remove(ids, m_chats);
  if (set.contains(m_selectedID)) select(QUuid::createUuid());
}

void AskStore::loadSearchTexts() {
  if (m_searchTextsLoaded) return;
  // Set before the read starts, so that further calls during it do not start another.
  m_searchTextsLoaded = true;
  if (!m_services.archive) return;
  std::shared_ptr<ChatArchive> archive = m_services.archive;
  QtConcurrent::run(m_services.pool, [archive] { return archive->searchTexts(); })
      .then(QCoreApplication::instance(), guarded(this, [this](const QHash<QUuid, QString>& texts) {
        bool changed = false;
        for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
          // A text already present was set by a save or a duplicate since the read began and is
          // newer than the one from disk.
          if (m_searchTexts.contains(it.key())) continue;
          m_searchTexts.insert(it.key(), it.value());
          changed = true;
        }
        if (changed) Q_EMIT searchTextsChanged();
      }));
}

// The change is applied to a copy of the messages. Without save, or for a chat that is not listed,
// the result stays in memory; otherwise the summary, the chat file, the transcript and the search
// text all follow from the same copy.
void AskStore::update(const QUuid& chat, bool save, const Change& change) {
  const int index = indexOf(chat);
  const auto cached = m_transcripts.constFind(chat);
  // A listed chat whose transcript is not loaded would be saved without its earlier turns.
  if (cached == m_transcripts.constEnd() && index >= 0 && m_services.archive) return;
  QList<ChatMessage> messages = cached != m_transcripts.constEnd() ? *cached : QList<ChatMessage>();
  change(messages);
  if (!save || index < 0) {
    setTranscript(chat, messages);
    return;
  }
  QList<ChatSummary> list = m_chats;
  list[index] = ChatHistory::counted(list[index], messages, now());
  // Taken before sorting, after which the index may point at another chat.
  const ChatSummary summary = list[index];
  list = ChatHistory::sorted(list);
  // The turn goes to the chat file before anything draws it: a draw that never ends cannot lose it.
  if (m_services.archive) m_services.archive->save(summary, messages, list);
  setTranscript(chat, messages);
  setChats(list);
  setSearchText(chat, ChatHistory::searchText(messages));
  // The preview reads the last answer's markup, which takes long for a long answer: it is read on
  // the Ask pool and then written to the index. Quitting waits for that pool and then for the
  // archive, so it is not lost; a later save of the chat supersedes it.
  const quint64 generation = ++m_summaryGeneration;
  m_pendingSummaries.insert(chat, generation);
  QtConcurrent::run(m_services.pool, [messages] { return ChatHistory::latestPreview(messages); })
      .then(QCoreApplication::instance(),
            guarded(this, [this, chat, generation](const std::optional<QString>& preview) {
              // Only the latest save of a chat may set its preview. If two saves get generations 7
              // and 8, the result for 7 finds 8 pending and is dropped. Saves of other chats do
              // not interfere, as the pending number is kept per chat.
              if (m_pendingSummaries.value(chat) != generation) return;
              m_pendingSummaries.remove(chat);
              const int at = indexOf(chat);
              if (at < 0 || !preview || m_chats[at].preview == *preview) return;  // removed meanwhile, or as it was
              QList<ChatSummary> list = m_chats;
              list[at].preview = *preview;
              setChats(list);
              if (m_services.archive) m_services.archive->update({list[at]}, m_chats);
            }));
}

