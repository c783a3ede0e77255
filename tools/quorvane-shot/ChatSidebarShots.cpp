// The chat history sidebar over a canned archive and clock: the groups with a pinned chat, a
// chat being answered and a selected one beside the draft entry; a search that matches nothing;
// and no chats at all.
#include <QApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "ShotRegistry.h"
#include "platform/CancelSignal.h"
#include "platform/UserDefaults.h"
#include "services/AskRunner.h"
#include "services/ChatArchive.h"
#include "viewmodels/AskStore.h"
#include "views/ask/ChatSidebar.h"
#include "views/kit/Theme.h"

namespace {

// 2026-03-10 15:00 UTC in the archive's seconds.
constexpr double kNow = 794'847'600;
// Seconds in a day, the same unit as kNow, so an age is simply subtracted: 4 * kDay puts a chat
// 345,600 seconds back, at 15:00 UTC on 6 March.
constexpr double kDay = 86'400;

// Answers only by being stopped, so a question stays in flight for the picture.
class WaitingRunner final : public AskRunner {
 public:
  // Blocks its thread until cancelled, checking every 5 ms, so the store has to call it away from
  // the GUI thread.
  AskRunResult run(const QString&, const QStringList&, const QString&, const QString&, double,
                   const CancelSignal& cancel) override {
    while (!cancel.isCancelled()) QThread::msleep(5);
    return AskRunResult::failure(AskRunnerError::cancelled());
  }
};

// One chat of the canned history. The age is in seconds before kNow and gives the time of the last
// update; the question count is shown as given, not counted from messages.
struct Seed {
  const char* title;
  double ago;
  bool pinned;
  const char* preview;
  const char* provider;
  int questions;
};

// A store over its own archive; everything lives as long as the widget it is made for.
class ShotChats : public QObject {
 public:
  // The order of these members matters: they are destroyed from the bottom up, so the folder is
  // removed only after the settings, the archive and the store that use it.
  QTemporaryDir dir;
  std::unique_ptr<UserDefaults> defaults;
  std::shared_ptr<ChatArchive> archive;
  std::unique_ptr<AskStore> store;
  QList<ChatSummary> seeded;

  // Fills the archive first and opens the store over it last, so the store starts as the
  // application would with chats from earlier sessions. An empty list of seeds leaves an archive
  // without chats.
  ShotChats(QObject* owner, const QList<Seed>& seeds) : QObject(owner) {
    defaults = std::make_unique<UserDefaults>(QStringLiteral("chat-shot"), dir.path());
    QDir().mkpath(dir.path() + QStringLiteral("/bin"));
    QDir().mkpath(dir.path() + QStringLiteral("/work"));
    QFile tool(dir.path() + QStringLiteral("/bin/claude"));
    if (tool.open(QIODevice::WriteOnly)) tool.write("#!/bin/sh\nexit 0\n");
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    archive = std::make_shared<ChatArchive>(dir.path() + QStringLiteral("/Chats"), [](const QString&) {});
    QList<ChatSummary> index;
    for (const Seed& seed : seeds) {
      ChatSummary s;
      s.id = QUuid::createUuid();
      s.title = QString::fromUtf8(seed.title);
      s.preview = QString::fromUtf8(seed.preview);
      s.provider = QString::fromUtf8(seed.provider);
      s.questionCount = seed.questions;
      // Each chat begins ten minutes before its last update: for an age of 300 seconds, it is
      // created 900 seconds before kNow.
      s.createdAt = ChatDate{kNow - seed.ago - 600};
      s.updatedAt = ChatDate{kNow - seed.ago};
      s.pinned = seed.pinned;
      ChatMessage question;
      question.id = QUuid::createUuid();
      question.role = ChatMessage::Role::user;
      question.text = s.title;
      question.timestamp = s.createdAt;
      // The index grows by one summary before each save, so the last save passes the complete
      // list. Appending after the save would leave the newest chat out of it.
      index.append(s);
      archive->save(s, {question}, index);
      seeded.append(s);
    }
    // Nothing may still be waiting to be written when the store opens this archive.
    archive->flush();

    AskServices services = AskServices::inert(defaults.get());
    services.runner = std::make_shared<WaitingRunner>();
    services.archive = archive;
    // A frozen clock keeps each chat in its group whatever day the shot is taken.
    services.now = [] { return ChatDate{kNow}; };
    services.uid = 1000;
    services.home = dir.path();
    const QString work = dir.path() + QStringLiteral("/work");
    services.workingFolder = [work] { return AskWorkFolder::Result{work, {}}; };
    services.tools = AskTools::Context{{dir.path() + QStringLiteral("/bin")}, QStringLiteral("/bin/sh"), 5000, std::nullopt, std::nullopt};
    defaults->setObject(QStringLiteral("claude"), QStringLiteral("AskBackend"));
    // The history has a chat 30 days old; keeping chats forever means that no age limit removes it
    // before the picture.
    defaults->setObject(QStringLiteral("forever"), QStringLiteral("AskChatRetention"));
    store = std::make_unique<AskStore>(services);
    store->grantConsent();
  }

  ~ShotChats() override { store.reset(); }

  // Handles events until no chat is being loaded, for at most 3 seconds. On a timeout it simply
  // returns, so a slow load shows up in the picture and not as an error.
  void settle() {
    const QDeadlineTimer deadline(3000);
    while (store->loadingID() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  // Leaves a question of the chat in flight.
  void answering(const QUuid& chat) {
    // The chat is selected and loaded before the question is sent, so the question follows the
    // saved messages. The loop at the end waits until the store reports the chat as being
    // answered.
    store->select(chat);
    settle();
    store->send(QStringLiteral("And now?"), [] { return QStringLiteral("snapshot"); }, chat);
    const QDeadlineTimer deadline(3000);
    while (!store->isAnswering(chat) && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
};

// The ages spread the chats over the groups: at 15:00 UTC, five hours back is still the same day,
// and kDay + 3600 is 14:00 the day before. sidebarShot() picks chats by their position, so a new
// entry belongs at the end.
const QList<Seed>& history() {
  static const QList<Seed> seeds = {
      {"Release checklist", 9 * kDay, true, "Ports 5432 and 6379 are only on loopback.", "Claude", 4},
      {"Why is port 631 open?", 300, false, "cupsd listens on 631 for printing, on loopback only.", "Claude", 1},
      {"Memory pressure after the update", 2 * 3600, false, "Swap grew to 3.1 GB while three browsers ran.",
       "Codex", 3},
      {"<img src=x> title from a paste", 5 * 3600, false, "", "On-device model", 0},
      {"Unpackaged autostart entries", kDay + 3600, false, "Two entries in ~/.config/autostart start programs from no package.",
       "Claude", 2},
      {"Who owns /usr/local/bin/node?", 4 * kDay, false, "Installed by hand from a tarball; no package owns it.", "Codex", 1},
      {"A very long question title that does not fit on one line of the card", 6 * kDay, false,
       "The card cuts the title with an ellipsis while the time stays whole.", "Claude", 5},
      {"Old disk usage question", 30 * kDay, false, "The disk was 81 % full.", "", 1},
  };
  return seeds;
}

QWidget* frame(const QList<QWidget*>& columns) {
  auto* page = new QWidget;
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, Theme::bgApp());
  page->setPalette(palette);
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(24);
  for (QWidget* column : columns) row->addWidget(column);
  // The stretch stays last and pushes the columns to the left. Shots that pass no columns insert
  // theirs at index 0 or 1, in front of it.
  row->addStretch(1);
  return page;
}

// The page comes first because the stores need it as their owner, and the sidebars are added once
// the stores exist. Each side has its own archive and store, so selecting on the left leaves the
// right one on its draft entry.
QWidget* sidebarShot() {
  auto* page = frame({});
  auto* left = new ShotChats(page, history());
  left->answering(left->seeded.at(2).id);  // "Memory pressure…" is being answered
  // Selecting another chat leaves the question in flight, so the busy chat and the selected one
  // are two different cards.
  left->store->select(left->seeded.at(1).id);
  left->settle();
  auto* right = new ShotChats(page, history());
  // The cast holds because frame() always installs a QHBoxLayout.
  auto* row = static_cast<QHBoxLayout*>(page->layout());
  row->insertWidget(0, new ChatSidebar(*left->store, {}, page));
  row->insertWidget(1, new ChatSidebar(*right->store, {}, page));
  return page;
}

QWidget* noMatchShot() {
  auto* page = frame({});
  auto* chats = new ShotChats(page, history());
  auto* sidebar = new ChatSidebar(*chats->store, {}, page);
  // No seed contains this text, and the tag in it shows how the search words are drawn if the
  // sidebar repeats them.
  sidebar->setQuery(QStringLiteral("kubernetes <b>pods</b>"));
  static_cast<QHBoxLayout*>(page->layout())->insertWidget(0, sidebar);
  return page;
}

QWidget* emptyShot() {
  auto* page = frame({});
  auto* chats = new ShotChats(page, {});
  static_cast<QHBoxLayout*>(page->layout())->insertWidget(0, new ChatSidebar(*chats->store, {}, page));
  return page;
}

// The calls are joined with &&, so a registration that returned false would keep the ones after it
// from running.
[[maybe_unused]] const bool registered =
    ShotRegistry::add({QStringLiteral("ask-sidebar"),
                       QStringLiteral("Chat history sidebar: groups, pinned, busy and selected chats; beside it the draft entry"),
                       sidebarShot}) &&
    ShotRegistry::add({QStringLiteral("ask-sidebar-nomatch"), QStringLiteral("Chat history sidebar: a search that matches nothing"),
                       noMatchShot}) &&
    ShotRegistry::add({QStringLiteral("ask-sidebar-empty"), QStringLiteral("Chat history sidebar: no saved chats"), emptyShot});

}  // namespace
