/*
 * Times the chat list at three depths: building rows for each keystroke, the whole sidebar with
 * its repaint, and filling an empty model. All three draw on one generated history with a fixed
 * clock, so ages and date groups don't depend on the day of the run. The sidebar benchmark first
 * writes that history to a real archive and waits until the store has read every search text back.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

#include "BenchApplication.h"
#include "platform/UserDefaults.h"
#include "services/ChatArchive.h"
#include "viewmodels/AskStore.h"
#include "views/ask/ChatListModel.h"
#include "views/ask/ChatListRows.h"
#include "views/ask/ChatSearchCache.h"
#include "views/ask/ChatSidebar.h"

namespace {

// Counted in seconds from the start of 2001 UTC; adding 978,307,200 gives Unix time.
constexpr double kNow = 794'847'600;  // 2026-03-10 15:00 UTC
const QStringList kWords = {QStringLiteral("port"),   QStringLiteral("memory"),  QStringLiteral("launch"),
                            QStringLiteral("agent"),  QStringLiteral("signed"),  QStringLiteral("café"),
                            QStringLiteral("network"), QStringLiteral("process"), QStringLiteral("disk")};

// 1,000 chats spread over 60 days, one in 20 pinned, each with about 2 KB of searchable text.
struct History {
  QList<ChatSummary> chats;
  QHash<QUuid, QString> texts;

  History() {
    for (int i = 0; i < 1000; ++i) {
      ChatSummary s;
      s.id = QUuid::createUuid();
      // The multipliers pair different words, and the modulus must match the nine entries of
      // kWords. Chat 4 takes entries 4 and 28 % 9 = 1: "Question 4 about the signed and the
      // memory".
      s.title = QStringLiteral("Question %1 about the %2 and the %3").arg(i).arg(kWords[i % 9], kWords[(i * 7) % 9]);
      s.preview = QStringLiteral("The %1 looks fine; %2 is worth a look.").arg(kWords[(i * 3) % 9], kWords[(i * 5) % 9]);
      s.provider = i % 3 ? QStringLiteral("Claude") : QStringLiteral("Codex");
      s.questionCount = 1 + i % 6;
      // Newest first, 5,200 seconds apart: the last chat is 999 * 5,200 = 5,194,800 seconds old,
      // about 60 days.
      s.updatedAt = ChatDate{kNow - i * 5200.0};
      s.createdAt = s.updatedAt;
      s.pinned = i % 20 == 0;
      chats.append(s);
      // The length so far picks the next words, so sentences can differ within one text; it ends
      // with the first sentence that reaches 2,000 characters.
      QString text;
      while (text.size() < 2000)
        text += QStringLiteral("Why is %1 %2 busy? Because the %3 keeps it so. ")
                    .arg(kWords[(i + text.size()) % 9], QString::number(i), kWords[(i * 11 + text.size()) % 9]);
      texts.insert(s.id, text);
    }
  }
};

const History& history() {
  // Built once because the ids are random: chats, texts and the selected id must come from the
  // same history.
  static const History h;
  return h;
}

// The queries of typing "memory agent" one keystroke at a time.
QStringList keystrokes() {
  const QString typed = QStringLiteral("memory agent");
  QStringList out;
  for (int i = 1; i <= typed.size(); ++i) out.append(typed.left(i));
  return out;
}

// The search cache and the table of times are left unset here; a caller that wants them attaches
// its own. UTC and US English keep the rows independent of the machine's settings.
ChatListRows::Input input(const QString& query) {
  ChatListRows::Input in;
  in.chats = history().chats;
  in.texts = history().texts;
  in.query = query;
  in.selected = history().chats.value(3).id;
  in.now = ChatDate{kNow};
  in.calendar = ChatCalendar{QTimeZone::utc(), QLocale(QLocale::English, QLocale::UnitedStates)};
  return in;
}

// Filtering and grouping the 1,000 chats into rows, per keystroke.
void BM_ChatRowsPerKeystroke(benchmark::State& state) {
  const QStringList queries = keystrokes();
  // All twelve inputs point to this cache and to the table below, so what one build leaves there
  // is available to later keystrokes and rounds.
  ChatSearchCache cache;
  QHash<double, QString> times;
  QList<ChatListRows::Input> inputs;
  for (const QString& q : queries) {
    inputs.append(input(q));
    inputs.last().search = &cache;
    inputs.last().times = &times;
  }
  qsizetype i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ChatListRows::build(inputs[i++ % inputs.size()]));
}
BENCHMARK(BM_ChatRowsPerKeystroke)->Unit(benchmark::kMillisecond);

// The whole sidebar per keystroke over a real store and archive: the search field's change, the
// rows, the diff into the model and the list's repaint.
void BM_ChatSidebarPerKeystroke(benchmark::State& state) {
  benchApplication();
  QTemporaryDir dir;
  UserDefaults defaults(QStringLiteral("bench"), dir.path());
  auto archive = std::make_shared<ChatArchive>(dir.path() + QStringLiteral("/Chats"), [](const QString&) {});
  QList<ChatSummary> index;
  for (const ChatSummary& chat : history().chats) {
    ChatMessage question;
    question.id = QUuid::createUuid();
    question.role = ChatMessage::Role::user;
    question.text = history().texts.value(chat.id);
    question.timestamp = chat.createdAt;
    index.append(chat);
    // The index passed along grows with the loop, so the last save names all 1,000 chats.
    archive->save(chat, {question}, index);
  }
  // Saves are written on a worker; the store must not read the archive before they are on disk.
  archive->flush();
  // Set before the store is made, so that no age limit drops chats: the wait below needs all 1,000
  // texts and would not end with fewer.
  defaults.setObject(QStringLiteral("forever"), QStringLiteral("AskChatRetention"));
  AskServices services = AskServices::inert(&defaults);
  services.archive = archive;
  services.now = [] { return ChatDate{kNow}; };
  AskStore store(services);
  ChatSidebar sidebar(store, {});
  sidebar.resize(ChatSidebar::kWidth, 800);
  sidebar.show();
  store.loadSearchTexts();
  while (store.searchTexts().size() < history().chats.size()) QApplication::processEvents(QEventLoop::AllEvents, 10);
  const QStringList queries = keystrokes();
  qsizetype i = 0;
  for (auto _ : state) {
    sidebar.setQuery(queries[i++ % queries.size()]);
    // repaint() paints at once, where update() would leave the painting to the event loop, outside
    // the timed step.
    sidebar.repaint();
  }
  state.SetLabel(std::to_string(store.chats().size()) + " chats");
}
BENCHMARK(BM_ChatSidebarPerKeystroke)->Unit(benchmark::kMillisecond);

// Building the list from nothing: the rows of all 1,000 chats applied to an empty model.
void BM_ChatListBuild(benchmark::State& state) {
  const ChatListRows::Input in = input({});
  for (auto _ : state) {
    // A new model each time; a reused one would already hold these rows from the second iteration
    // on.
    ChatListModel model;
    model.apply(ChatListRows::build(in).rows);
    benchmark::DoNotOptimize(model.rowCount());
  }
}
BENCHMARK(BM_ChatListBuild)->Unit(benchmark::kMillisecond);

}  // namespace
