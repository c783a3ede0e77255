// The Ask store's question pipeline: a question becomes turns of a chat, answered by a
// command-line tool (here) or on the device (AskStoreOnDevice.cpp).
#include "models/AskSummary.h"
#include "platform/Guarded.h"
#include "models/ChatId.h"
#include "models/Transcript.h"
#include "platform/CancelSignal.h"
#include "platform/UserDefaults.h"
#include "services/AskCommand.h"
#include "services/AskPrompt.h"
#include "services/AskRunner.h"
#include "services/ChatHistory.h"
#include "services/Prefs.h"
#include "viewmodels/AskStore.h"

void AskStore::send(const QString& question, const SnapshotFunction& snapshot, const QUuid& chat) {
  sendQuestion(question, snapshot, chat, {}, false);
}

// `replacing`: the turns of a retried exchange, removed when the question really goes out.
void AskStore::sendQuestion(const QString& text, const SnapshotFunction& snapshot, const QUuid& chat,
                            const QList<QUuid>& replacing, bool historyChecked) {
  // Trimming comes before the empty test, so a question of spaces alone is dropped and the stored
  // turn carries no outer blanks.
  const QString question = text.trimmed();
  if (question.isEmpty() || !snapshot) return;
  // One question per chat at a time. A flight means an answer is under way, an awaiting entry
  // means the transcript is being read first; a second question is dropped in both cases, not
  // queued.
  if (m_flights.contains(chat) || m_awaitingHistory.contains(chat)) return;
  const AskAvailability available = availability();
  // Consent is asked for the command-line road only; a local answer goes ahead without it. The
  // question is parked with its `replacing` ids, and the transcript stays as it was until it goes
  // out.
  if (available.kind == AskAvailability::Kind::ready && !m_hasConsent) {
    setPending(question, snapshot, chat, replacing);
    return;
  }
  if (available.kind != AskAvailability::Kind::ready && available.kind != AskAvailability::Kind::local) return;

  // A listed chat whose transcript is not loaded (still loading, or evicted while the question
  // waited for consent) is read first, so its earlier turns are kept.
  if (!m_transcripts.contains(chat) && isListed(chat) && m_services.archive) {
    if (historyChecked) return;  // the read failed and the chat is still listed: nothing is overwritten
    // The token marks this wait. If the entry is gone when the load ends, or a newer wait for the
    // same chat has taken its place, the callback does nothing.
    const quint64 token = m_nextToken++;
    m_awaitingHistory.insert(chat, token);
    loadTranscript(chat, [this, question, snapshot, chat, replacing, token] {
      if (m_awaitingHistory.value(chat) != token) return;  // removed meanwhile
      // The entry must go before the question is sent again, or the check for a waiting chat would
      // drop it.
      m_awaitingHistory.remove(chat);
      sendQuestion(question, snapshot, chat, replacing, true);
    });
    return;
  }
  goOut(question, snapshot, chat, replacing, available);
}

void AskStore::goOut(const QString& question, const SnapshotFunction& snapshot, const QUuid& chat,
                     const QList<QUuid>& replacing, const AskAvailability& available) {
  // The old exchange leaves before either road calls earlierTurns(), so a retried question does
  // not carry its own former answer as history.
  if (!replacing.isEmpty() && m_transcripts.contains(chat)) {
    const QSet<QUuid> ids(replacing.begin(), replacing.end());
    QList<ChatMessage> messages = m_transcripts.value(chat);
    messages.removeIf([&ids](const ChatMessage& m) { return ids.contains(m.id); });
    setTranscript(chat, messages);
  }
  // The snapshot is taken only here, after waits for consent or history, so the payload shows the
  // moment the question goes out.
  const QString payload = snapshot();
  if (available.kind == AskAvailability::Kind::local) {
    askOnDevice(available.engine, question, payload, chat);
    return;
  }
  askCommandLine(available.backend, available.path, question, payload, chat);
}

// Trims a copy of the turns; the stored transcript keeps all of them.
QList<ChatMessage> AskStore::earlierTurns(const QUuid& chat) const {
  return Transcript::trimmed(m_transcripts.value(chat), kHistoryTurns, kHistoryCharacters);
}

void AskStore::askCommandLine(AskBackend backend, const QString& path, const QString& question,
                              const QString& snapshot, const QUuid& chat) {
  // History is read before begin() appends the new question, which would otherwise go out twice:
  // once as an earlier turn and once as the question.
  const QList<ChatMessage> history = earlierTurns(chat);
  const AskInFlight flight = begin(question, snapshot, chat);

  // Checked after begin(), so the failure lands under the question it belongs to and finish() has
  // a flight to clear. No task is registered yet.
  const AskWorkFolder::Result folder = m_services.workingFolder();
  if (!folder.ok()) {
    finish(ChatMessage::Role::failure, folder.error, flight, chat);
    return;
  }
  const QString system = AskPrompt::system();
  const QStringList arguments = AskCommand::arguments(backend, system, folder.path, model(backend));
  QString input = AskCommand::compose(snapshot, history, question);
  if (backend == AskBackend::codex) input = AskPrompt::codexPreamble() + input;

  // The task is registered before the run starts, so stop() finds its signal from the first
  // moment.
  auto task = std::make_shared<Task>(Task{CancelSignal::make()});
  m_tasks.insert(chat, task);
  startRun(m_services.runner, path, arguments, folder.path, input, m_timeout, task->cancel)
      .then(QCoreApplication::instance(), guarded(this, [this, task, flight, chat](const AskRunResult& result) {
        // Whoever cancels the task also writes or leaves the closing turn; a late result would add
        // a second one.
        if (task->isCancelled()) return;
        if (result.ok())
          finish(ChatMessage::Role::assistant, result.output, flight, chat);
        else
          finish(ChatMessage::Role::failure, describe(*result.error), flight, chat);
      }));
}

// Opens a question: records the flight, lists the chat if it is new, then appends the user's turn.
// The provider label is fixed here, so the closing turn names the provider of the start even if
// the setting changes meanwhile.
AskInFlight AskStore::begin(const QString& question, const QString& payload, const QUuid& chat) {
  AskInFlight flight;
  flight.startedAt = now();
  // The wall clock gives the dates and the steady clock the duration, so a changed system time
  // does not distort how long an answer took.
  flight.startedSteadyMs = m_services.steadyMs();
  flight.snapshotDate = now();
  // Counts UTF-8 bytes, not characters: "é" counts as 2.
  flight.bytes = payload.toUtf8().size();
  flight.provider = providerLabel().value_or(QString());
  flight.payload = payload;

  if (!isListed(chat)) {
    ChatSummary entry;
    entry.id = chat;
    entry.title = AskSummary::chatTitle(question, kTitleLimit);
    entry.provider = ChatHistory::providerName(flight.provider);
    entry.createdAt = flight.startedAt;
    entry.updatedAt = flight.startedAt;
    // A new chat has no earlier turns to wait for.
    if (!m_transcripts.contains(chat)) m_transcripts.insert(chat, {});
    QList<ChatSummary> list = m_chats;
    list.prepend(entry);
    setChats(list);
    // The selection is stored once the chat is listed, so an unlisted empty chat is not recorded
    // at this point.
    if (chat == m_selectedID) Prefs::set(ChatId::text(chat), QStringLiteral("AskSelectedChat"), *m_services.defaults);
  }
  // The flight is announced before the question is appended, so a direct listener of
  // flightsChanged() can still see the transcript without it.
  setFlight(chat, flight);

  ChatMessage turn;
  turn.id = QUuid::createUuid();
  turn.role = ChatMessage::Role::user;
  turn.text = question;
  turn.timestamp = now();
  update(chat, true, [turn](QList<ChatMessage>& messages) { messages.append(turn); });
  return flight;
}

double AskStore::secondsSince(const AskInFlight& flight) const {
  // Dividing by 1000.0 keeps the fraction: 1500 ms gives 1.5. A negative difference becomes 0.
  return std::max<qint64>(0, m_services.steadyMs() - flight.startedSteadyMs) / 1000.0;
}

ChatMessage AskStore::endTurn(ChatMessage::Role role, const QString& text, const AskInFlight& flight) const {
  ChatMessage turn;
  turn.id = QUuid::createUuid();
  turn.role = role;
  turn.text = text;
  turn.timestamp = now();
  turn.snapshot = flight.payload;
  turn.snapshotDate = flight.snapshotDate;
  turn.provider = flight.provider;
  turn.duration = secondsSince(flight);
  return turn;
}

// Closes a question with one turn. It does not check whether the task is still current, so callers
// do that first. Flight and task go before the update, which leaves the chat free for the next
// question when the turn appears.
void AskStore::finish(ChatMessage::Role role, const QString& text, const AskInFlight& flight, const QUuid& chat) {
  setFlight(chat, std::nullopt);
  m_tasks.remove(chat);
  const ChatMessage turn = endTurn(role, text, flight);
  update(chat, true, [turn](QList<ChatMessage>& messages) { messages.append(turn); });
}

// An empty `flight` clears the entry. Clearing a chat that has none emits nothing, while setting
// one signals even when it replaces another.
void AskStore::setFlight(const QUuid& chat, const std::optional<AskInFlight>& flight) {
  if (flight) {
    m_flights.insert(chat, *flight);
  } else if (!m_flights.remove(chat)) {
    return;
  }
  Q_EMIT flightsChanged();
}

// Compares the task itself, since a later question in the same chat has a task of its own.
bool AskStore::isCurrent(const QUuid& chat, const TaskPtr& task) const {
  return !task->isCancelled() && m_tasks.value(chat) == task;
}

void AskStore::cancelTask(const QUuid& chat) {
  if (const TaskPtr task = m_tasks.take(chat)) task->cancel->cancel();
}

void AskStore::stop(const QUuid& chat) {
  // Copied before it is cleared, because the closing turn needs its payload, provider and start
  // time.
  const std::optional<AskInFlight> flight =
      m_flights.contains(chat) ? std::optional<AskInFlight>(m_flights.value(chat)) : std::nullopt;
  cancelTask(chat);
  setFlight(chat, std::nullopt);
  if (!flight) return;
  const ChatMessage stopped = endTurn(ChatMessage::Role::failure, describe(AskRunnerError::cancelled()), *flight);
  const double elapsed = secondsSince(*flight);
  // With the question last, a cancelled turn is added. With part of an answer already shown, that
  // text stays as the ending and gets a duration only if it has none. An empty transcript stays
  // empty.
  update(chat, true, [stopped, elapsed](QList<ChatMessage>& messages) {
    if (messages.isEmpty()) return;
    ChatMessage& last = messages.last();
    if (last.role != ChatMessage::Role::user) {
      if (!last.duration) last.duration = elapsed;
      return;
    }
    messages.append(stopped);
  });
}

void AskStore::abandonAll() {
  if (m_flights.isEmpty()) return;
  // The loops run over a copy, as m_flights is emptied in between. Every task is cancelled before
  // the first turn is written, and one signal covers all chats.
  const QHash<QUuid, AskInFlight> flights = m_flights;
  for (const QUuid& chat : flights.keys()) cancelTask(chat);
  m_flights.clear();
  Q_EMIT flightsChanged();
  for (auto it = flights.cbegin(); it != flights.cend(); ++it) {
    const ChatMessage cut = endTurn(ChatMessage::Role::failure, quitText(), it.value());
    update(it.key(), true, [cut](QList<ChatMessage>& messages) {
      // A chat that already shows part of an answer keeps it without a closing note.
      if (!messages.isEmpty() && messages.last().role == ChatMessage::Role::user) messages.append(cut);
    });
  }
}

void AskStore::retry(const QUuid& turn, const SnapshotFunction& snapshot) {
  const QUuid chat = m_selectedID;
  const QList<ChatMessage> messages = AskStore::messages();
  if (isSending() || m_awaitingHistory.contains(chat) || messages.isEmpty()) return;
  const AskAvailability available = availability();
  if (available.kind != AskAvailability::Kind::ready && available.kind != AskAvailability::Kind::local) return;
  // The exchange runs from the question before the chosen turn up to the next question. With turns
  // user, assistant, user, failure and the last one chosen, i is 3, k is 2 and j is 4: turns 2 and
  // 3 are replaced and the text of turn 2 is asked again.
  qsizetype i = -1;
  for (qsizetype n = 0; n < messages.size(); ++n)
    if (messages[n].id == turn) i = n;
  if (i < 0 || messages[i].role == ChatMessage::Role::user) return;
  qsizetype k = i - 1;
  while (k >= 0 && messages[k].role != ChatMessage::Role::user) --k;
  // An answer with no question before it has nothing to ask again.
  if (k < 0) return;
  qsizetype j = i + 1;
  while (j < messages.size() && messages[j].role != ChatMessage::Role::user) ++j;
  QList<QUuid> exchange;
  for (qsizetype n = k; n < j; ++n) exchange.append(messages[n].id);
  sendQuestion(messages[k].text, snapshot, chat, exchange, false);
}
