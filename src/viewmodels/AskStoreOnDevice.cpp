// The Ask store's on-device road: the answer streams in as growing texts shown in place, ends
// with one save, and a watchdog enforces the response timeout.
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent>

#include "platform/CancelSignal.h"
#include "services/OnDeviceModels.h"
#include "viewmodels/AskStore.h"

void AskStore::askOnDevice(LocalEngine engine, const QString& question, const QString& snapshot, const QUuid& chat) {
  const QList<ChatMessage> history = earlierTurns(chat);
  const AskInFlight flight = begin(question, snapshot, chat);
  auto task = std::make_shared<Task>(Task{CancelSignal::make()});
  m_tasks.insert(chat, task);

  // The watchdog is never cancelled: when it wakes it acts only on its own question.
  m_services.after(m_timeout, this, [this, task, flight, chat] {
    if (m_tasks.value(chat) != task || !m_flights.contains(chat)) return;
    task->cancel->cancel();
    finish(ChatMessage::Role::failure, describe(AskRunnerError::timedOut()), flight, chat);
  });

  // The id of the turn that shows the answer so far; GUI thread only.
  auto shown = std::make_shared<std::optional<QUuid>>();
  const QPointer<AskStore> store(this);
  std::shared_ptr<LocalAnswerer> answerer = m_services.answerer;
  // Texts and the end are posted to the GUI thread in the order they happen; the store may be
  // gone by the time they arrive.
  (void)QtConcurrent::run(m_services.pool, [store, answerer, task, engine, snapshot, history, question, flight, chat,
                                      shown] {
    const auto onText = [store, task, flight, chat, shown](const QString& text) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [store, task, flight, chat, shown, text] {
            if (!store || task->isCancelled()) return;
            *shown = store->show(text, *shown, flight, chat);
          },
          Qt::QueuedConnection);
    };
    std::optional<AskError> error;
    if (answerer)
      error = answerer->answer(engine, snapshot, history, question, onText, *task->cancel);
    else
      error = AskError(OnDeviceError::unavailable(QStringLiteral("No on-device model is available.")));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [store, task, flight, chat, shown, error] {
          if (!store || task->isCancelled()) return;
          if (error)
            store->finish(ChatMessage::Role::failure, describe(*error), flight, chat);
          else if (!*shown)
            store->finish(ChatMessage::Role::failure, describe(OnDeviceError::emptyAnswer()), flight, chat);
          else
            store->complete(**shown, flight, chat);
        },
        Qt::QueuedConnection);
  });
}

QUuid AskStore::show(const QString& text, const std::optional<QUuid>& replacing, const AskInFlight& flight,
                     const QUuid& chat) {
  if (replacing) {
    const QList<ChatMessage> messages = m_transcripts.value(chat);
    const bool present =
        std::any_of(messages.begin(), messages.end(), [&](const ChatMessage& m) { return m.id == *replacing; });
    if (present) {
      const QUuid id = *replacing;
      update(chat, false, [id, text](QList<ChatMessage>& list) {
        for (ChatMessage& m : list)
          if (m.id == id) m.text = text;
      });
      return id;
    }
  }
  const ChatMessage turn = endTurn(ChatMessage::Role::assistant, text, flight);
  update(chat, false, [turn](QList<ChatMessage>& list) { list.append(turn); });
  return turn.id;
}

void AskStore::complete(const QUuid& turn, const AskInFlight& flight, const QUuid& chat) {
  setFlight(chat, std::nullopt);
  m_tasks.remove(chat);
  const double duration = secondsSince(flight);
  update(chat, true, [turn, duration](QList<ChatMessage>& list) {
    for (ChatMessage& m : list)
      if (m.id == turn) m.duration = duration;
  });
}
