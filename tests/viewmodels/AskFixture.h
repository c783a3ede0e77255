#pragma once

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/CancelSignal.h"
#include "platform/UserDefaults.h"
#include "services/AskRunner.h"
#include "services/ChatArchive.h"
#include "services/OnDeviceModels.h"
#include "support/TestSupport.h"
#include "viewmodels/AskStore.h"

namespace asktest {

// A runner that records each call and answers when the test says so. A cancelled call ends
// with `cancelled` unless the test holds it to deliver a late answer.
class ScriptedRunner final : public AskRunner {
 public:
  struct Call {
    QString executable;
    QStringList arguments;
    QString workingDirectory;
    QString input;
    double timeout = 0;
  };

  // A call's index is its place in m_calls, starting at 0, and is what reply(), call() and
  // sawCancel() take. A reply may be given before its call arrives: the first pass of the loop
  // finds it.
  AskRunResult run(const QString& executable, const QStringList& arguments, const QString& workingDirectory,
                   const QString& input, double timeout, const CancelSignal& cancel) override {
    std::unique_lock lock(m_mutex);
    const qsizetype index = m_calls.size();
    m_calls.append({executable, arguments, workingDirectory, input, timeout});
    m_cancelled.append(false);
    m_cv.notify_all();
    for (;;) {
      // Replies are looked at before cancellation, so a reply already there wins over a cancel.
      // take() removes it, so it serves one call.
      if (m_replies.contains(index)) return m_replies.take(index);
      if (cancel.isCancelled()) {
        // Recorded even when the call is held, so a test can wait for sawCancel() and then send
        // the late reply.
        m_cancelled[index] = true;
        if (!holdAfterCancel) return AskRunResult::failure(AskRunnerError::cancelled());
      }
      // Cancelling does not notify m_cv, so the wait ends every 5 ms to look at the signal again;
      // reply() wakes it at once.
      m_cv.wait_for(lock, std::chrono::milliseconds(5));
    }
  }

  void reply(qsizetype index, const AskRunResult& result) {
    std::lock_guard lock(m_mutex);
    m_replies.insert(index, result);
    m_cv.notify_all();
  }
  void answer(qsizetype index, const QString& text) { reply(index, AskRunResult::success(text)); }
  qsizetype callCount() {
    std::lock_guard lock(m_mutex);
    return m_calls.size();
  }
  // An index not reached yet gives an empty Call instead of failing, just as sawCancel() gives
  // false.
  Call call(qsizetype index) {
    std::lock_guard lock(m_mutex);
    return m_calls.value(index);
  }
  bool sawCancel(qsizetype index) {
    std::lock_guard lock(m_mutex);
    return m_cancelled.value(index);
  }

  // Atomic because the test sets it without the mutex while run() may be reading it.
  std::atomic<bool> holdAfterCancel{false};

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  QList<Call> m_calls;
  QList<bool> m_cancelled;
  QHash<qsizetype, AskRunResult> m_replies;
};

// An on-device model the test streams: each step is a growing text, the end, or an error.
class ScriptedAnswerer final : public LocalAnswerer {
 public:
  struct Step {
    enum class Kind { text, end, error } kind;
    QString text;
    std::optional<AskError> error;
  };

  // Takes steps from one queue in order. The queue is not cleared between calls: steps pushed
  // early wait for the next call, and steps left after an end, an error or a cancel go to the call
  // after it.
  std::optional<AskError> answer(LocalEngine, const QString& snapshot, const QList<ChatMessage>& history,
                                 const QString& question, const std::function<void(const QString&)>& onText,
                                 const CancelSignal& cancel) override {
    std::unique_lock lock(m_mutex);
    ++m_calls;
    lastSnapshot = snapshot;
    lastHistory = history;
    lastQuestion = question;
    for (;;) {
      if (cancel.isCancelled()) return AskError(AskRunnerError::cancelled());
      if (!m_steps.isEmpty()) {
        const Step step = m_steps.takeFirst();
        switch (step.kind) {
          case Step::Kind::text:
            // The callback runs unlocked, so it or the test can push further steps or ask calls()
            // meanwhile without a deadlock.
            lock.unlock();
            onText(step.text);
            lock.lock();
            // Goes back to the top of the loop, so steps already queued follow without the 5 ms
            // wait, and a cancel is noticed between them.
            continue;
          case Step::Kind::end: return std::nullopt;
          case Step::Kind::error: return step.error;
        }
      }
      m_cv.wait_for(lock, std::chrono::milliseconds(5));
    }
  }

  void text(const QString& t) { push({Step::Kind::text, t, std::nullopt}); }
  void end() { push({Step::Kind::end, {}, std::nullopt}); }
  void fail(const AskError& e) { push({Step::Kind::error, {}, e}); }
  int calls() {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

  QString lastSnapshot, lastQuestion;
  QList<ChatMessage> lastHistory;

 private:
  void push(const Step& step) {
    std::lock_guard lock(m_mutex);
    m_steps.append(step);
    m_cv.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_cv;
  QList<Step> m_steps;
  int m_calls = 0;
};

// The real archive on a temporary folder whose reads can be held, and whose read results can
// be overridden per chat.
class GatedArchive final : public ChatArchive {
 public:
  explicit GatedArchive(const QString& folder) : ChatArchive(folder, [](const QString&) {}) {}

  // The read is counted before it waits, so loads() shows that one has begun while the gate is
  // still closed. The base class reads outside the locked block, which keeps the gate and the
  // counter usable during a slow read.
  LoadResult load(const QUuid& id) override {
    {
      std::unique_lock lock(m_mutex);
      ++m_loads;
      m_cv.wait(lock, [this] { return !m_gated; });
      // Looked up after the wait, so force() also affects a read already held at the gate. The
      // forced result stays for later reads of that chat.
      if (m_forced.contains(id)) return m_forced.value(id);
    }
    return ChatArchive::load(id);
  }
  // Saves pass even when the gate is closed. The count goes up before the base class is called, so
  // it tells of requests, not of finished writes.
  void save(const ChatSummary& summary, const QList<ChatMessage>& messages, const QList<ChatSummary>& index) override {
    ++saves;
    ChatArchive::save(summary, messages, index);
  }

  void close() {
    std::lock_guard lock(m_mutex);
    m_gated = true;
  }
  void open() {
    std::lock_guard lock(m_mutex);
    m_gated = false;
    // Wakes all waiters, since several reads may be held at once.
    m_cv.notify_all();
  }
  int loads() {
    std::lock_guard lock(m_mutex);
    return m_loads;
  }
  void force(const QUuid& id, const LoadResult& result) {
    std::lock_guard lock(m_mutex);
    m_forced.insert(id, result);
  }

  std::atomic<int> saves{0};

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_gated = false;
  int m_loads = 0;
  QHash<QUuid, LoadResult> m_forced;
};

// Wall time and steady time, moved together by advance(): 1.5 seconds adds 1.5 to `wall` and 1500
// to `steadyMs`. A test can set either field alone to make them disagree.
struct Clock {
  ChatDate wall = ChatDate{800'000'000};
  qint64 steadyMs = 5'000'000;
  void advance(double seconds) {
    wall = wall.addingSeconds(seconds);
    steadyMs += qint64(seconds * 1000);
  }
};

// A delayed call the store asked for. `seconds` is only recorded, never waited for. `context`
// turns null when its object is destroyed, and the call is then dropped.
struct Timer {
  double seconds;
  QPointer<QObject> context;
  std::function<void()> fire;
};

// The default time is 1,000,000 seconds before the wall time Clock starts at, so such a message
// lies in the past.
inline ChatMessage turn(ChatMessage::Role role, const QString& text, double at = 799'000'000) {
  ChatMessage m;
  m.id = QUuid::createUuid();
  m.role = role;
  m.text = text;
  m.timestamp = ChatDate{at};
  return m;
}

inline ChatSummary summary(const QString& title, double updated, bool pinned = false) {
  ChatSummary s;
  s.id = QUuid::createUuid();
  s.title = title;
  s.provider = QStringLiteral("Claude");
  s.createdAt = ChatDate{updated};
  s.updatedAt = ChatDate{updated};
  s.pinned = pinned;
  return s;
}

// A store over scripted back-ends, a gated archive and clocks of the test, in folders of its
// own. Fake `claude` and `codex` files make the command-line choices ready; they are never run.
struct AskHarness {
  // Must stay the first member: the paths below are built from it, and being destroyed last it
  // keeps the files until everything else is gone.
  QTemporaryDir dir;
  QThreadPool pool;
  std::unique_ptr<UserDefaults> defaults;
  std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
  std::shared_ptr<ScriptedAnswerer> answerer = std::make_shared<ScriptedAnswerer>();
  std::shared_ptr<GatedArchive> archive;
  std::shared_ptr<Clock> clock = std::make_shared<Clock>();
  std::shared_ptr<QList<Timer>> timers = std::make_shared<QList<Timer>>();
  QString tools = dir.path() + QStringLiteral("/bin");
  QString chatsFolder = dir.path() + QStringLiteral("/Chats");
  AskWorkFolder::Result workFolder{dir.path() + QStringLiteral("/work"), {}};
  uid_t uid = 1000;
  AppleModelStatus apple = AppleModelStatus::available;
  std::unique_ptr<AskStore> store;

  explicit AskHarness(bool withArchive = true) {
    // A held call or read keeps its pool thread busy, so the limit is set high enough for several
    // at once, whatever the number of processors.
    pool.setMaxThreadCount(16);
    defaults = std::make_unique<UserDefaults>(QStringLiteral("test"), dir.path());
    QDir().mkpath(tools);
    QDir().mkpath(workFolder.path);
    for (const char* name : {"claude", "codex"}) {
      QFile f(tools + QLatin1Char('/') + QLatin1String(name));
      if (f.open(QIODevice::WriteOnly)) f.write("#!/bin/sh\nexit 0\n");
      f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    if (withArchive) archive = std::make_shared<GatedArchive>(chatsFolder);
  }

  // The order matters. The store goes first, then the gate opens, then the pool is waited for; a
  // read still held at a closed gate would keep waitForDone() from returning.
  ~AskHarness() {
    store.reset();
    if (archive) archive->open();
    pool.waitForDone();
  }

  // The clock and timer list are shared with the store, so later changes reach it. `uid`,
  // `workFolder` and `apple` are copied, so a test must set them before make().
  AskServices services() {
    AskServices s = AskServices::inert(defaults.get());
    s.runner = runner;
    s.answerer = answerer;
    s.archive = archive;
    auto c = clock;
    s.now = [c] { return c->wall; };
    s.steadyMs = [c] { return c->steadyMs; };
    auto t = timers;
    s.after = [t](double seconds, QObject* context, std::function<void()> fire) {
      t->append({seconds, QPointer<QObject>(context), std::move(fire)});
    };
    s.uid = uid;
    s.home = dir.path();
    const AskWorkFolder::Result folder = workFolder;
    s.workingFolder = [folder] { return folder; };
    s.tools = AskTools::Context{{tools}, QStringLiteral("/bin/sh"), 5000, std::nullopt, std::nullopt};
    const AppleModelStatus status = apple;
    s.appleStatus = [status] { return status; };
    s.pool = &pool;
    return s;
  }

  // Calling it again builds a second store on the same defaults and archive, as after a restart.
  // The old store is destroyed only once the new one exists.
  AskStore& make(std::optional<double> timeout = std::nullopt) {
    store = std::make_unique<AskStore>(services(), timeout);
    return *store;
  }

  // Consent for the chosen tool, as the sheet's Allow records it.
  AskStore& makeConsenting(AskBackendChoice choice = AskBackendChoice::claude) {
    // Written before make(), so the store finds this choice when it is built.
    defaults->setObject(toRaw(choice), QStringLiteral("AskBackend"));
    AskStore& s = make();
    s.grantConsent();
    return s;
  }

  // Puts a chat on disk as a previous run left it.
  ChatSummary storeChat(const QString& title, const QList<ChatMessage>& messages, double updated = 799'500'000,
                        bool pinned = false) {
    ChatSummary s = summary(title, updated, pinned);
    // The new chat goes in front of the index read back, so chats stored earlier stay listed. This
    // needs a harness made with an archive.
    QList<ChatSummary> index = archive->loadIndex();
    index.prepend(s);
    archive->save(s, messages, index);
    archive->flush();
    return s;
  }

  // Fires everything waiting, whatever its delay, and does not move the clock. The list is copied
  // and emptied first, so a timer set by a fired call waits for the next fireTimers() instead of
  // changing the list being walked.
  void fireTimers() {
    const QList<Timer> due = *timers;
    timers->clear();
    for (const Timer& t : due)
      if (t.context) t.fire();
  }

  // Messages of a chat as the archive now holds them.
  QList<ChatMessage> onDisk(const QUuid& id) {
    archive->flush();
    // A separate plain archive reads the folder, so the gate, the forced results and the read
    // counter play no part.
    ChatArchive reader(chatsFolder, [](const QString&) {}, true);
    return reader.load(id).messages.value_or(QList<ChatMessage>());
  }
};

inline QString snapshotText() { return QStringLiteral("MACHINE SNAPSHOT — test"); }

// Turns each message into its raw role, a colon and its text, so a whole chat can be compared at
// once without its random ids and its times.
inline QStringList texts(const QList<ChatMessage>& messages) {
  QStringList out;
  for (const ChatMessage& m : messages) out.append(toRaw(m.role) + QLatin1Char(':') + m.text);
  return out;
}

}  // namespace asktest
