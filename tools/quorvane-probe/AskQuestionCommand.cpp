// quorvane-probe ask QUESTION [--chat ID] [--grant]: asks through the Ask store as the Ask view
// does (settings, back-end, consent as stored, a snapshot of one live refresh), prints the
// answer or the failure and leaves the chat saved in the archive. It refuses to ask while the
// running application holds the archive.
#include <algorithm>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>

#include "ProbeCommand.h"
#include "StoreRefresh.h"
#include "models/ChatId.h"
#include "platform/QuitSignals.h"
#include "platform/StoredFileNotices.h"
#include "platform/UserDefaults.h"
#include "services/AskRunner.h"
#include "services/ChatArchive.h"
#include "services/ChatWrites.h"
#include "services/MachineSnapshot.h"
#include "viewmodels/AskStore.h"
#include "viewmodels/ProcessListServices.h"
#include "viewmodels/ProcessListViewModel.h"

namespace {

struct Arguments {
  QString question;
  std::optional<QUuid> chat;
  bool grant = false;
  QString error;
};

Arguments parse(const QStringList& args) {
  Arguments parsed;
  QStringList words;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (arg == QLatin1String("--grant")) {
      parsed.grant = true;
    } else if (arg == QLatin1String("--chat")) {
      parsed.chat = i + 1 < args.size() ? ChatId::parse(args[++i]) : std::nullopt;
      if (!parsed.chat) parsed.error = QStringLiteral("--chat needs a chat id");
    } else if (arg.startsWith(QLatin1String("--"))) {
      parsed.error = QStringLiteral("unknown option %1").arg(arg);
    } else {
      words.append(arg);
    }
  }
  parsed.question = words.join(QLatin1Char(' '));
  if (parsed.error.isEmpty() && parsed.question.trimmed().isEmpty()) parsed.error = QStringLiteral("a question is needed");
  return parsed;
}

// The snapshot the Ask view would send now: one refresh of the process list store, with the
// package checks it started.
QString liveSnapshot(const SnapshotSections& sections) {
  ProcessListViewModel model(ProcessListServices::live());
  refreshSettled(model, QStringLiteral("ask"), sections.launchItems);
  return MachineSnapshot::build(model.processes(), model.ports(), model.unmutedFindings(), model.cpu(), model.memory(),
                                model.disk(), model.lastRefresh(), sections, model.launchItems());
}

int run(const QStringList& args) {
  const Arguments arguments = parse(args);
  if (!arguments.error.isEmpty()) {
    probeErr(QStringLiteral("ask: %1\n").arg(arguments.error));
    return 2;
  }
  // A logout's SIGTERM (or SIGHUP, Ctrl-C) stops the question as quitting the window does: the
  // tool's group is ended and the question stays saved unanswered (the next read marks it cut off).
  QuitSignals quitSignals;
  int interrupted = 0;
  std::function<void()> stopAsking;
  QObject::connect(&quitSignals, &QuitSignals::quitRequested, [&](int signal) {
    if (interrupted) return;
    interrupted = signal;
    if (stopAsking) stopAsking();
  });

  AskServices services = AskServices::live();
  // A settings file that could not be read starts afresh; that is said, not done in silence.
  qsizetype said = 0;
  const auto sayNotices = [&said] {
    const QStringList notices = StoredFileNotices::notices();
    for (; said < notices.size(); ++said) probeErr(QStringLiteral("ask: %1\n").arg(terminalText(notices.at(said))));
  };
  sayNotices();
  // Without the archive (the running application holds its lock, or its folder cannot be made)
  // the chat would live in this process only and be lost at its end.
  if (!services.archive) {
    probeErr(QStringLiteral("ask: the chat archive is in use by the running application or cannot be opened, so "
                            "the chat could not be saved; nothing was sent\n"));
    return 1;
  }
  const std::shared_ptr<ChatArchive> archive = services.archive;
  QThreadPool* pool = services.pool;
  AskStore store(std::move(services));
  if (arguments.chat) {
    const bool listed = std::any_of(store.chats().begin(), store.chats().end(),
                                    [&](const ChatSummary& summary) { return summary.id == *arguments.chat; });
    if (!listed) {
      probeErr(QStringLiteral("ask: no chat %1 in the archive\n").arg(ChatId::text(*arguments.chat)));
      return 2;
    }
    store.select(*arguments.chat);
  }
  // The chat asked in, given or restored as the window would, is read before the question
  // goes out with its earlier turns.
  QEventLoop loading;
  QObject::connect(&store, &AskStore::loadingIDChanged, &loading, &QEventLoop::quit);
  while (store.loadingID()) loading.exec();
  const QUuid chat = arguments.chat.value_or(store.selectedID());
  if (store.selectedID() != chat) {
    probeErr(QStringLiteral("ask: no chat %1 in the archive\n").arg(ChatId::text(chat)));
    return 2;
  }
  if (arguments.grant) store.grantConsent();

  const AskAvailability availability = store.availability();
  if (availability.kind == AskAvailability::Kind::missing) {
    probeErr(QStringLiteral("ask: no %1 CLI was found; looked in %2\n")
                 .arg(toRaw(store.backendChoice()), store.searchedLocations().join(QStringLiteral(", "))));
    return 3;
  }
  if (availability.kind == AskAvailability::Kind::unavailable) {
    probeErr(QStringLiteral("ask: %1. %2\n").arg(availability.title, availability.detail));
    return 3;
  }

  if (interrupted) {
    probeErr(QStringLiteral("ask: stopped by signal %1; nothing was sent\n").arg(interrupted));
    return 128 + interrupted;
  }
  stopAsking = [&store] { store.abandonAll(); };
  const SnapshotSections sections = store.sections();
  store.send(arguments.question, [sections] { return liveSnapshot(sections); }, chat);
  if (store.pendingQuestion()) {
    store.takePendingQuestion();
    probeErr(QStringLiteral("ask: sending this computer's snapshot to the %1 CLI needs consent; run again with --grant\n")
                 .arg(toRaw(store.backendChoice())));
    return 4;
  }
  if (!store.isAnswering(chat) && store.transcripts().value(chat).isEmpty()) {
    probeErr(QStringLiteral("ask: the chat's earlier turns could not be read; nothing was sent\n"));
    return 1;
  }
  if (interrupted) store.abandonAll();
  QEventLoop loop;
  const auto check = [&] {
    if (interrupted || (!store.isAnswering(chat) && !store.transcripts().value(chat).isEmpty() &&
                        store.transcripts().value(chat).last().role != ChatMessage::Role::user))
      loop.quit();
  };
  QObject::connect(&store, &AskStore::flightsChanged, &loop, check);
  QObject::connect(&store, &AskStore::transcriptsChanged, &loop, check);
  check();
  if (!interrupted && (store.isAnswering(chat) || store.transcripts().value(chat).isEmpty() ||
                       store.transcripts().value(chat).last().role == ChatMessage::Role::user))
    loop.exec();

  const QList<ChatMessage> messages = store.transcripts().value(chat);
  probeErr(QStringLiteral("chat %1\n").arg(ChatId::text(chat)));
  if (interrupted) {
    // As quitting does: the stopped tool's group ends before the probe does.
    askThreadPool()->waitForDone(30000);
    archive->flush();
    probeErr(QStringLiteral("ask: stopped by signal %1\n").arg(interrupted));
    return 128 + interrupted;
  }
  if (messages.isEmpty()) return 1;
  // The chat list's preview of the answer is read on the side: it is waited for, then every
  // write, so that the chat is listed as the window lists it and a failed write is said.
  // The preview job runs on the store's pool and hands its result to this thread.
  if (pool) pool->waitForDone();
  QCoreApplication::sendPostedEvents();
  archive->flush();
  UserDefaults::standard().synchronize();  // a consent granted here holds on the next run
  // A folder found read-only by these writes is said as the window says it.
  sayNotices();
  const std::optional<QString> failure = ChatWrites::firstFailure(archive->directory());
  // The answer and the error come from the tool: escape sequences in them must not drive the
  // terminal.
  const ChatMessage& last = messages.last();
  if (last.role == ChatMessage::Role::assistant) probeOut((terminalText(last.text) + QLatin1Char('\n')).toUtf8());
  else probeErr(terminalText(last.text) + QLatin1Char('\n'));
  if (failure) {
    // Which file it was and the system's reason (a failed preview write is the index's, not the chat's).
    probeErr(QStringLiteral("ask: %1\n").arg(terminalText(*failure)));
    return 1;
  }
  return last.role == ChatMessage::Role::assistant ? 0 : 1;
}

const ProbeRegistration registration(ProbeCommand{QStringLiteral("ask"), QStringLiteral("QUESTION [--chat ID] [--grant]"), run});

}  // namespace
