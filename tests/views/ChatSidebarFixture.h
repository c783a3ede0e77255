/*
 * Sets up a chat sidebar over a real store and an on-disk archive, with time and the answering
 * tool under the test's control. Chats are seeded into the archive, then the store is built on it
 * and the sidebar on the store. A question runs on the harness's own thread pool and stays
 * unanswered until cancelled, so a test decides when it ends.
 */
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <thread>

#include "platform/CancelSignal.h"
#include "platform/UserDefaults.h"
#include "services/AskRunner.h"
#include "services/ChatArchive.h"
#include "support/TestSupport.h"
#include "viewmodels/AskStore.h"
#include "views/ask/ChatSidebar.h"

namespace sidebartest {

// A tool that answers only by being stopped.
class HangingRunner final : public AskRunner {
 public:
  AskRunResult run(const QString&, const QStringList&, const QString&, const QString&, double,
                   const CancelSignal& cancel) override {
    // Counted before the loop, so a waiting test can tell that the run has begun; the counters are
    // atomic because that test is on another thread.
    ++calls;
    while (!cancel.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ++stopped;
    return AskRunResult::failure(AskRunnerError::cancelled());
  }
  std::atomic<int> calls{0};
  std::atomic<int> stopped{0};
};

// 2026-03-10 12:00 UTC in the archive's seconds.
constexpr double kNoon = 794'836'800;
constexpr double kDay = 86'400;

inline ChatMessage turn(ChatMessage::Role role, const QString& text) {
  ChatMessage m;
  m.id = QUuid::createUuid();
  m.role = role;
  m.text = text;
  m.timestamp = ChatDate{kNoon - 3600};
  return m;
}

// A real Ask store over a chat archive in a temporary folder, the test's wall clock and a tool
// that hangs until stopped. A fake `claude` file makes the tool ready; it is never run.
struct Harness {
  // Declared first and so destroyed last: the folder outlives the members that use paths inside
  // it.
  QTemporaryDir dir;
  QThreadPool pool;
  std::unique_ptr<UserDefaults> defaults;
  std::shared_ptr<HangingRunner> runner = std::make_shared<HangingRunner>();
  std::shared_ptr<ChatArchive> archive;
  // Shared with the store's time callback, so assigning through the pointer moves the store's time
  // without rebuilding it.
  std::shared_ptr<ChatDate> clock = std::make_shared<ChatDate>(ChatDate{kNoon});
  std::unique_ptr<AskStore> store;
  std::unique_ptr<ChatSidebar> sidebar;
  int newChats = 0;
  // The store's monotonic clock when set: a test that holds rows under the pointer moves it.
  std::shared_ptr<qint64> steadyMs;

  Harness() {
    defaults = std::make_unique<UserDefaults>(QStringLiteral("test"), dir.path());
    QDir().mkpath(dir.path() + QStringLiteral("/bin"));
    QDir().mkpath(dir.path() + QStringLiteral("/work"));
    QFile tool(dir.path() + QStringLiteral("/bin/claude"));
    if (tool.open(QIODevice::WriteOnly)) tool.write("#!/bin/sh\nexit 0\n");
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    archive = std::make_shared<ChatArchive>(dir.path() + QStringLiteral("/Chats"), [](const QString&) {});
  }
  // The sidebar refers to the store and must go first. The pool is drained while the runner and
  // archive still exist; a run that nobody cancelled would keep this wait from ending.
  ~Harness() {
    sidebar.reset();
    store.reset();
    archive->flush();
    pool.waitForDone();
  }

  // A saved chat as a previous run left it; `ago` is how long before noon it was last updated.
  ChatSummary seed(const QString& title, double ago = 600, bool pinned = false, const QString& preview = {},
                   const QString& answer = QStringLiteral("an answer"), const QString& question = {}) {
    ChatSummary s;
    s.id = QUuid::createUuid();
    s.title = title;
    s.preview = preview;
    s.provider = QStringLiteral("Claude");
    s.questionCount = 1;
    s.createdAt = ChatDate{kNoon - ago};
    s.updatedAt = ChatDate{kNoon - ago};
    s.pinned = pinned;
    // Saving takes the whole index, so the current one is read back and extended; otherwise a
    // second seed would pass an index without the first chat.
    QList<ChatSummary> index = archive->loadIndex();
    index.prepend(s);
    archive->save(s,
                  {turn(ChatMessage::Role::user, question.isEmpty() ? title + QStringLiteral("?") : question),
                   turn(ChatMessage::Role::assistant, answer)},
                  index);
    // Flushed before returning, so that the next seed or a store built afterwards reads this chat.
    archive->flush();
    return s;
  }

  AskStore& makeStore() {
    AskServices s = AskServices::inert(defaults.get());
    s.runner = runner;
    s.archive = archive;
    auto c = clock;
    s.now = [c] { return *c; };
    // Looked up only while the store is being built, so a test must set steadyMs before that; left
    // null, the default from the inert services stays.
    if (auto steady = steadyMs) s.steadyMs = [steady] { return *steady; };
    s.uid = 1000;
    s.home = dir.path();
    const QString work = dir.path() + QStringLiteral("/work");
    s.workingFolder = [work] { return AskWorkFolder::Result{work, {}}; };
    s.tools = AskTools::Context{{dir.path() + QStringLiteral("/bin")}, QStringLiteral("/bin/sh"), 5000, std::nullopt, std::nullopt};
    s.pool = &pool;
    defaults->setObject(QStringLiteral("claude"), QStringLiteral("AskBackend"));
    store = std::make_unique<AskStore>(s);
    store->grantConsent();
    return *store;
  }

  ChatSidebar& show(bool visible = true) {
    if (!store) makeStore();
    sidebar = std::make_unique<ChatSidebar>(*store, [this] { ++newChats; });
    // A fixed zone and locale keep day groups and time texts the same on every machine. With noon
    // in UTC, today began 43,200 seconds before kNoon.
    sidebar->setCalendar(ChatCalendar{QTimeZone::utc(), QLocale(QLocale::English, QLocale::UnitedStates)});
    sidebar->resize(ChatSidebar::kWidth, 640);
    if (visible) {
      sidebar->show();
      sidebar->activateWindow();
      (void)QTest::qWaitForWindowActive(sidebar.get());
      QApplication::processEvents();
    }
    return *sidebar;
  }

  // Starts a question that hangs until it is stopped.
  void ask(const QUuid& chat) {
    store->send(QStringLiteral("why?"), [] { return QStringLiteral("snapshot"); }, chat);
    // Returns once the runner has been entered, so a stop that follows meets a running question
    // and not a queued one.
    testsupport::waitUntil([&] { return runner->calls.load() > 0; });
  }
};

// Delivers press and release straight to the target before returning. The events carry no text, so
// this suits command keys, not typing into a field.
inline void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
  QApplication::sendEvent(target, &event);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), repeat);
  QApplication::sendEvent(target, &release);
}

}  // namespace sidebartest
