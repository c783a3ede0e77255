/*
 * Drives ExplainStore with a runner that holds each call at a gate, so a test can look at the
 * store while an answer is pending, cancelled or late. An ask goes from explain() through the
 * current route to the runner, and its result comes back as a state the tests poll for. Harness
 * supplies the working folder and a route that can be swapped between asks. Tests that must catch
 * a call in progress wait for it to be recorded before they release it.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <condition_variable>
#include <mutex>

#include "support/TestSupport.h"
#include "platform/CancelSignal.h"
#include "services/AskRunner.h"
#include "services/ExplainPrompt.h"
#include "viewmodels/ExplainStore.h"

namespace {

// A runner that records each call and answers when the test opens its gate.
struct ScriptedRunner : AskRunner {
  // Taken by run() and the helpers, because run() blocks away from the test's thread. Tests touch
  // the lists directly only before a call starts or after it has been recorded.
  std::mutex mutex;
  std::condition_variable changed;
  QStringList inputs;
  QStringList folders;
  QList<QStringList> arguments;
  int open = 0;  // answers the test let through
  int calls = 0;
  QStringList answers;  // taken in order; "!" fails

  AskRunResult run(const QString&, const QStringList& args, const QString& folder, const QString& input, double,
                   const CancelSignal& cancel) override {
    std::unique_lock lock(mutex);
    // The call's number is fixed under the lock and selects both its gate and its answer.
    const int index = calls++;
    inputs << input;
    folders << folder;
    arguments << args;
    changed.notify_all();
    // The gate is a running count, not a pulse: call 0 passes once open is 1, call 1 once it is 2.
    // A release made before the call arrives is therefore not lost. A cancel doesn't notify this
    // condition itself; a waiting call sees it at the next wake-up.
    changed.wait(lock, [&] { return open > index || cancel.isCancelled(); });
    // Checked before the answer, so a call that is both cancelled and released reports the
    // cancellation.
    if (cancel.isCancelled()) return AskRunResult::failure(AskRunnerError::cancelled());
    // Calls beyond the scripted list get this default, which is long enough for the store to
    // accept; a text like "too short" is turned into a failure.
    const QString answer = answers.value(index, QStringLiteral("This is a long enough answer of many words."));
    if (answer == QLatin1String("!")) return AskRunResult::failure(AskRunnerError::timedOut());
    return AskRunResult::success(answer);
  }
  void release() {
    std::lock_guard lock(mutex);
    ++open;
    changed.notify_all();
  }
  int callCount() {
    std::lock_guard lock(mutex);
    return calls;
  }
};

ExplainSubject subject(const QString& name) {
  ProcessEntry e;
  e.name = name;
  e.path = QStringLiteral("/usr/bin/") + name;
  return ExplainSubject::process(e, QStringLiteral("/root"));
}

struct Harness {
  std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
  std::unique_ptr<ExplainStore> store;
  // Declared as a plain member so a test can assign another route between two asks.
  ExplainRoute route = ExplainRoute::cli(AskBackend::claude, QStringLiteral("/opt/claude"), std::nullopt, 30);
  Harness() {
    ExplainServices s;
    s.runner = runner;
    s.workingDirectory = [](QString*) { return QStringLiteral("/run/user/0/quorvane/ask"); };
    store = std::make_unique<ExplainStore>(std::move(s),
                                           ExplainAvailability{ExplainAvailability::Kind::unsupportedSystem, {}});
    // Returns the member's current value on each call and captures this, so the harness has to
    // stay in place while the store lives.
    store->setRoute([this] { return route; });
  }
  ~Harness() {
    // The store goes first, so calls freed afterwards have no store to report to. Raising the
    // count to 1000 then lets any call still held at the gate return instead of waiting on.
    store.reset();
    std::lock_guard lock(runner->mutex);
    runner->open = 1000;
    runner->changed.notify_all();
  }
  bool waitFor(ExplainStore::State::Kind kind) {
    return testsupport::waitUntil([&] { return store->state().kind == kind; });
  }
  bool waitCalls(int n) {
    // Uses at least n rather than exactly n, so a further call can't make the wait miss its
    // moment.
    return testsupport::waitUntil([&] { return runner->callCount() >= n; });
  }
};

using Kind = ExplainStore::State::Kind;

TEST(ExplainStoreTest, AnswerIsCachedAndShownAgainOnSelect) {
  Harness h;
  const ExplainSubject a = subject("alpha");
  h.store->select(a);
  EXPECT_EQ(h.store->state().kind, Kind::idle);
  h.store->explain(a);
  // Stable to check, because the runner can't answer until the gate is opened below.
  EXPECT_EQ(h.store->state().kind, Kind::loading);
  ASSERT_TRUE(h.waitCalls(1));
  h.runner->release();
  ASSERT_TRUE(h.waitFor(Kind::ready));
  // For claude the input is the built prompt alone; codex gets the instructions in front of it.
  EXPECT_EQ(h.runner->inputs[0], ExplainPrompt::build(a));
  EXPECT_EQ(h.runner->folders[0], QStringLiteral("/run/user/0/quorvane/ask"));

  h.store->select(subject("beta"));
  EXPECT_EQ(h.store->state().kind, Kind::idle);
  h.store->select(a);
  EXPECT_EQ(h.store->state(), (ExplainStore::State{Kind::ready, "This is a long enough answer of many words."}));
  h.store->explain(a);  // a plain ask shows the cached answer, without a run
  EXPECT_EQ(h.runner->callCount(), 1);
}

TEST(ExplainStoreTest, SelectingAnotherSubjectCancelsAndDropsTheLateAnswer) {
  Harness h;
  h.store->select(subject("alpha"));
  h.store->explain(subject("alpha"));
  ASSERT_TRUE(h.waitCalls(1));
  // Selecting beta while alpha's call is held at the gate is what cancels it; the release
  // afterwards only lets that call finish.
  h.store->select(subject("beta"));
  EXPECT_EQ(h.store->state().kind, Kind::idle);
  h.runner->release();
  // The condition is never true, so this simply waits out its limit, giving a late result time to
  // arrive before the state is checked again.
  testsupport::waitUntil([] { return false; }, 100);
  EXPECT_EQ(h.store->state().kind, Kind::idle);
  h.store->select(subject("alpha"));
  EXPECT_EQ(h.store->state().kind, Kind::idle);  // nothing was cached
}

TEST(ExplainStoreTest, AskAgainAsksAnewAndReplacesTheAnswer) {
  Harness h;
  h.runner->answers = {QStringLiteral("The first answer of quite a few words."),
                       QStringLiteral("The second answer of quite a few words.")};
  const ExplainSubject a = subject("alpha");
  h.store->explain(a);
  // May run before the call has reached the runner, which is fine because the gate counts
  // releases.
  h.runner->release();
  ASSERT_TRUE(h.waitFor(Kind::ready));
  h.store->explain(a, true);
  ASSERT_TRUE(h.waitCalls(2));
  h.runner->release();
  // Waits for the text rather than for ready, since the first answer had already reached that
  // state.
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.store->state().text.startsWith("The second"); }));
  // Leaving and coming back makes the store show its cached text, which proves the second answer
  // replaced the first there too.
  h.store->select(subject("beta"));
  h.store->select(a);
  EXPECT_EQ(h.store->state().text, QStringLiteral("The second answer of quite a few words."));
}

TEST(ExplainStoreTest, FailuresAreShownButNotCached) {
  Harness h;
  h.runner->answers = {QStringLiteral("!"), QStringLiteral("too short")};
  const ExplainSubject a = subject("alpha");
  h.store->explain(a);
  h.runner->release();
  ASSERT_TRUE(h.waitFor(Kind::failed));
  EXPECT_TRUE(h.store->state().text.contains(QStringLiteral("timeout")));
  h.store->explain(a);
  // A second call on a plain ask shows that the failure was not kept: a cached result would have
  // been shown without a run.
  ASSERT_TRUE(h.waitCalls(2));
  h.runner->release();
  // The state was already failed after the time-out, so the wait also looks for the new message.
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.runner->callCount() == 2 && h.store->state().kind == Kind::failed && h.store->state().text.contains("empty"); }));
  EXPECT_EQ(h.store->state().text, QStringLiteral("The model returned an empty explanation."));
}

TEST(ExplainStoreTest, BackEndAndPromptAreInTheCacheKey) {
  Harness h;
  const ExplainSubject a = subject("alpha");
  h.store->explain(a);
  h.runner->release();
  ASSERT_TRUE(h.waitFor(Kind::ready));
  // Another back-end does not reuse claude's answer.
  h.route = ExplainRoute::cli(AskBackend::codex, QStringLiteral("/opt/codex"), std::nullopt, 30);
  h.store->explain(a);
  // The subject is unchanged and the ask is plain, so only the different back-end can have caused
  // a second run.
  ASSERT_TRUE(h.waitCalls(2));
  EXPECT_TRUE(h.runner->inputs[1].startsWith(ExplainPrompt::instructions() + QStringLiteral("\n\n---\n\n")));
  h.runner->release();
  ASSERT_TRUE(h.waitFor(Kind::ready));
  // Two executables with one identifier keep their own answers.
  ProcessEntry one;
  one.name = QStringLiteral("tool");
  one.path = QStringLiteral("/usr/bin/tool");
  one.signature = SignatureInfo{};
  one.signature->identifier = QStringLiteral("com.example.tool");
  // A copy, signature included, so the two entries differ in path alone.
  ProcessEntry two = one;
  two.path = QStringLiteral("/tmp/tool");
  const ExplainSubject first = ExplainSubject::process(one, "/root");
  const ExplainSubject second = ExplainSubject::process(two, "/root");
  // The subject's own key is the same for /usr/bin/tool and /tmp/tool, so the request key has to
  // carry what tells them apart.
  EXPECT_EQ(first.cacheKey(), second.cacheKey());
  EXPECT_NE(ExplainStore::requestKey(first, h.route), ExplainStore::requestKey(second, h.route));
}

TEST(ExplainStoreTest, BlockedRouteAndMissingModelRunNothing) {
  Harness h;
  h.route = ExplainRoute::blocked(QStringLiteral("Claude was not found, so Explain is unavailable."));
  h.store->explain(subject("alpha"));
  h.route = ExplainRoute::onDevice();  // Linux has no on-device model
  h.store->explain(subject("alpha"));
  // An ask that has no way to run leaves the store idle; it is not reported as a failure.
  EXPECT_EQ(h.store->state().kind, Kind::idle);
  EXPECT_EQ(h.runner->callCount(), 0);
}

TEST(ExplainStoreTest, AnUnusableWorkingFolderIsAFailure) {
  // Built without Harness, because this test needs a working-folder function that fails.
  auto runner = std::make_shared<ScriptedRunner>();
  ExplainServices s;
  s.runner = runner;
  s.workingDirectory = [](QString* error) {
    *error = QStringLiteral("The folder is not private.");
    // The empty path signals the failure, and the text placed in error becomes the message the
    // store shows.
    return QString();
  };
  ExplainStore store(std::move(s));
  store.setRoute([] { return ExplainRoute::cli(AskBackend::claude, "/opt/claude", std::nullopt, 30); });
  store.explain(subject("alpha"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return store.state().kind == Kind::failed; }));
  EXPECT_EQ(store.state().text, QStringLiteral("The folder is not private."));
  // The folder is settled before the runner is involved, so no call was made and no gate needs
  // opening.
  EXPECT_EQ(runner->callCount(), 0);
}

}  // namespace
