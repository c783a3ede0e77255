/*
 * Follows a question to a command-line tool through consent, snapshot, transcript and runner to
 * the saved answer. The harness's ScriptedRunner takes the tool's place: a test waits until the
 * call has arrived and then answers it by its index, or holds it open after a cancel. A store from
 * makeConsenting() sends at once, while one from make() keeps the latest question waiting for
 * grantConsent(). Closing the archive holds transcripts back, which lets a test select, remove or
 * grant while a load is under way. A chat has at most one question out, and different chats run
 * side by side.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "models/ChatId.h"
#include "services/AskPrompt.h"
#include "viewmodels/AskFixture.h"

using namespace asktest;
using testsupport::waitUntil;

namespace {

// Expected in two places: as the text of the failure turn and as the chat's preview in the list.
const QString kStopped = QStringLiteral("Stopped.");

// Sends into the selected chat and waits until the runner has the call.
void ask(AskHarness& h, AskStore& store, const QString& question, const QUuid& chat, qsizetype expectedCalls) {
  store.send(question, snapshotText, chat);
  ASSERT_TRUE(waitUntil([&] { return h.runner->callCount() == expectedCalls; })) << question.toStdString();
}

// Walks through the whole path once: a blank question is ignored, a real one is saved before the
// tool answers, and the answer completes the turn, the file and the summary.
TEST(AskStorePipelineTest, AQuestionBecomesAnAnsweredSavedChat) {
  AskHarness h;
  AskStore& store = h.makeConsenting();
  const QUuid chat = store.selectedID();
  QSignalSpy flights(&store, &AskStore::flightsChanged);
  // Counts how often the store asks for a snapshot: not at all for the blank question and once for
  // the real one.
  int snapshots = 0;
  store.send(QStringLiteral("  \n\t "), [&] { return ++snapshots, snapshotText(); }, chat);
  EXPECT_EQ(snapshots, 0);
  EXPECT_TRUE(store.chats().isEmpty());

  const QString question = QStringLiteral("  Which process listens on port 5000 and why is it so busy today?\n");
  store.send(question, [&] { return ++snapshots, QStringLiteral("caf\u00e9 snapshot"); }, chat);
  EXPECT_EQ(snapshots, 1);
  ASSERT_TRUE(store.isSending());
  const AskInFlight flight = store.flights().value(chat);
  EXPECT_EQ(flight.bytes, 14);  // "é" is two bytes
  EXPECT_EQ(flight.provider, QStringLiteral("claude CLI"));
  EXPECT_EQ(flight.payload, QStringLiteral("caf\u00e9 snapshot"));
  ASSERT_EQ(store.chats().size(), 1);
  EXPECT_EQ(store.chats().first().id, chat);
  // The title leaves out the outer blanks and is cut between words: the 38 characters up to "and"
  // stay, and an ellipsis marks the cut.
  EXPECT_EQ(store.chats().first().title, QStringLiteral("Which process listens on port 5000 and\u2026"));
  EXPECT_EQ(h.defaults->object(QStringLiteral("AskSelectedChat")), QVariant(ChatId::text(chat)));
  // Already on disk while the tool is still working, so the question is not lost if no answer
  // comes. Just the outer blanks are removed.
  EXPECT_EQ(texts(h.onDisk(chat)), QStringList{QStringLiteral("user:") + question.trimmed()});

  ASSERT_TRUE(waitUntil([&] { return h.runner->callCount() == 1; }));
  h.clock->advance(3.5);
  h.runner->answer(0, QStringLiteral("It is the editor."));
  ASSERT_TRUE(waitUntil([&] { return !store.isSending(); }));
  const QList<ChatMessage> messages = store.messages();
  ASSERT_EQ(messages.size(), 2);
  const ChatMessage& answer = messages[1];
  EXPECT_EQ(answer.role, ChatMessage::Role::assistant);
  EXPECT_EQ(answer.text, QStringLiteral("It is the editor."));
  // The snapshot is kept with the answer it led to; the question itself carries none, as checked
  // below.
  EXPECT_EQ(answer.snapshot, QStringLiteral("caf\u00e9 snapshot"));
  EXPECT_EQ(answer.provider, QStringLiteral("claude CLI"));
  EXPECT_EQ(answer.duration, 3.5);
  EXPECT_FALSE(messages[0].snapshot.has_value());
  EXPECT_EQ(h.onDisk(chat), messages);
  // The preview is read off the GUI thread and lands a moment later.
  EXPECT_TRUE(waitUntil([&] { return store.chats().first().preview == QStringLiteral("It is the editor."); }));
  // The list shows a shorter name than the one stored with the answer, so the two must not be
  // compared with each other.
  EXPECT_EQ(store.chats().first().provider, QStringLiteral("Claude"));
  EXPECT_EQ(store.chats().first().questionCount, 1);
  // One signal for the start and one for the end are required; further ones are allowed.
  EXPECT_GE(flights.count(), 2);
}

// Runs both tools with the same question. They differ in where the system prompt goes: for codex
// it opens the input, for claude it must not be there.
TEST(AskStorePipelineTest, TheToolGetsItsArgumentsInputAndPrivateFolder) {
  struct Case {
    AskBackendChoice choice;
    bool promptInInput;
  };
  for (const Case& c : {Case{AskBackendChoice::claude, false}, Case{AskBackendChoice::codex, true}}) {
    AskHarness h;
    // The blanks around the name have to be trimmed away. Both models are set in both runs, so
    // reading the wrong key would show up as the wrong name.
    h.defaults->setObject(QStringLiteral(" gpt-x "), QStringLiteral("AskCodexModel"));
    h.defaults->setObject(QStringLiteral("haiku"), QStringLiteral("AskClaudeModel"));
    AskStore& store = h.makeConsenting(c.choice);
    ask(h, store, QStringLiteral("why?"), store.selectedID(), 1);
    const ScriptedRunner::Call call = h.runner->call(0);
    const QString tool = toRaw(c.choice);
    EXPECT_EQ(call.executable, h.tools + QLatin1Char('/') + tool);
    EXPECT_EQ(call.workingDirectory, h.workFolder.path);
    EXPECT_EQ(call.timeout, 120);
    EXPECT_EQ(call.input.startsWith(AskPrompt::system()), c.promptInInput) << tool.toStdString();
    EXPECT_TRUE(call.input.endsWith(QStringLiteral("QUESTION\nwhy?")));
    EXPECT_TRUE(call.input.contains(snapshotText()));
    // Joined with line breaks before the search, the option and its value are found only as
    // neighbours and in this order.
    const QStringList model = c.choice == AskBackendChoice::claude
                                  ? QStringList{QStringLiteral("--model"), QStringLiteral("haiku")}
                                  : QStringList{QStringLiteral("--model"), QStringLiteral("gpt-x")};
    EXPECT_TRUE(call.arguments.join(QLatin1Char('\n')).contains(model.join(QLatin1Char('\n')))) << tool.toStdString();
    if (c.choice == AskBackendChoice::codex) {
      EXPECT_TRUE(call.arguments.contains(h.workFolder.path));
      EXPECT_EQ(call.arguments.last(), QStringLiteral("-"));
    }
  }
}

// Fails the first question and then looks at what the second one carries along.
TEST(AskStorePipelineTest, EarlierTurnsGoWithTheNextQuestion) {
  AskHarness h;
  AskStore& store = h.makeConsenting();
  const QUuid chat = store.selectedID();
  ask(h, store, QStringLiteral("first"), chat, 1);
  // Exit code 1 with this text is recognised as a missing login: the user gets advice, with the
  // tool's own words in brackets at the end.
  h.runner->reply(0, AskRunResult::failure(AskRunnerError::failed(1, QStringLiteral("auth expired"))));
  ASSERT_TRUE(waitUntil([&] { return !store.isSending(); }));
  EXPECT_EQ(store.messages().last().text,
            QStringLiteral("The CLI is installed but not logged in. Run it once in Terminal and sign in, then try "
                           "again. (auth expired)"));
  ask(h, store, QStringLiteral("second"), chat, 2);
  const QString input = h.runner->call(1).input;
  // The failure is left out, the earlier question goes along.
  EXPECT_TRUE(input.contains(QStringLiteral("EARLIER IN THIS CONVERSATION\nUser: first\n\n---")));
  EXPECT_FALSE(input.contains(QStringLiteral("auth expired")));
}

// Both chats ask the same words, so an answer can be matched only by its chat and not by the text
// of the question.
TEST(AskStorePipelineTest, OneQuestionPerChatAndChatsRunSideBySide) {
  AskHarness h;
  AskStore& store = h.makeConsenting();
  const QUuid a = store.selectedID();
  const QUuid b = QUuid::createUuid();
  ask(h, store, QStringLiteral("same"), a, 1);
  // Refused and not queued: the runner's total is 2 below, one call for each chat.
  store.send(QStringLiteral("again"), snapshotText, a);
  ask(h, store, QStringLiteral("same"), b, 2);
  EXPECT_EQ(h.runner->callCount(), 2);
  EXPECT_TRUE(store.isAnswering(a));
  EXPECT_TRUE(store.isAnswering(b));
  EXPECT_EQ(store.chats().size(), 2);
  // Answered in reverse order, so that handing out answers by order of arrival would mix up the
  // two chats.
  h.runner->answer(1, QStringLiteral("for b"));
  h.runner->answer(0, QStringLiteral("for a"));
  ASSERT_TRUE(waitUntil([&] { return store.flights().isEmpty(); }));
  EXPECT_EQ(texts(store.transcripts().value(a)),
            (QStringList{QStringLiteral("user:same"), QStringLiteral("assistant:for a")}));
  EXPECT_EQ(texts(store.transcripts().value(b)),
            (QStringList{QStringLiteral("user:same"), QStringLiteral("assistant:for b")}));
}

// While consent is missing, the question is just remembered: no snapshot, no chat, no transcript
// and no stored selection.
TEST(AskStorePipelineTest, WithoutConsentNothingIsBuiltOrRecorded) {
  AskHarness h;
  AskStore& store = h.make();
  const QUuid chat = store.selectedID();
  int snapshots = 0;
  // The counter shows the moment at which data is collected. It stays at 0 while questions wait
  // and becomes 1 with the grant that sends one.
  const AskStore::SnapshotFunction snapshot = [&] { return ++snapshots, snapshotText(); };
  store.send(QStringLiteral(" first "), snapshot, chat);
  EXPECT_EQ(store.pendingQuestion(), QStringLiteral("first"));
  // A later question replaces the waiting one.
  store.send(QStringLiteral("second"), snapshot, chat);
  EXPECT_EQ(store.pendingQuestion(), QStringLiteral("second"));
  EXPECT_EQ(snapshots, 0);
  EXPECT_TRUE(store.chats().isEmpty());
  EXPECT_TRUE(store.flights().isEmpty());
  EXPECT_TRUE(store.transcripts().isEmpty());
  EXPECT_FALSE(h.defaults->contains(QStringLiteral("AskSelectedChat")));

  // Cancel gives the question back and changes nothing else.
  EXPECT_EQ(store.takePendingQuestion(), QStringLiteral("second"));
  EXPECT_EQ(store.pendingQuestion(), std::nullopt);
  // The question was taken back before, so consent alone has nothing to send.
  store.grantConsent();
  EXPECT_EQ(h.runner->callCount(), 0);
  EXPECT_TRUE(store.chats().isEmpty());

  // Granting sends the waiting question into its own chat, whatever is selected by then.
  store.revokeConsent();
  store.send(QStringLiteral("third"), snapshot, chat);
  // Moves the selection away so that the chat remembered with the question and the selected one
  // differ.
  store.select(QUuid::createUuid());
  store.grantConsent();
  EXPECT_EQ(snapshots, 1);
  ASSERT_TRUE(waitUntil([&] { return h.runner->callCount() == 1; }));
  EXPECT_TRUE(store.isAnswering(chat));
  EXPECT_EQ(texts(store.transcripts().value(chat)), QStringList{QStringLiteral("user:third")});
  EXPECT_FALSE(h.defaults->contains(QStringLiteral("AskSelectedChat")));  // not the selected chat
}

// A back end that cannot run stops the question before it is recorded, and also before it could
// wait for consent.
TEST(AskStorePipelineTest, NothingIsSentWhenTheBackEndCannotAnswer) {
  struct Case {
    const char* name;
    // Runs before the store is built, so the store meets a missing tool or user id 0 from the
    // start.
    std::function<void(AskHarness&)> arrange;
  };
  const Case cases[] = {
      {"no tool", [](AskHarness& h) { QFile::remove(h.tools + QStringLiteral("/claude")); }},
      {"administrator mode", [](AskHarness& h) { h.uid = 0; }},
  };
  for (const Case& c : cases) {
    AskHarness h;
    c.arrange(h);
    AskStore& store = h.makeConsenting();
    store.send(QStringLiteral("q"), snapshotText, store.selectedID());
    EXPECT_TRUE(store.chats().isEmpty()) << c.name;
    EXPECT_EQ(store.pendingQuestion(), std::nullopt) << c.name;
    EXPECT_EQ(h.runner->callCount(), 0) << c.name;
  }
}

// The store ends the question on its own and does not wait for the tool. What the tool delivers
// afterwards must not add a second turn.
TEST(AskStorePipelineTest, StopEndsWithOneTurnAndALateAnswerIsDiscarded) {
  AskHarness h;
  AskStore& store = h.makeConsenting();
  // Without this the call would not stay open after the cancel, and there would be no late answer
  // to discard.
  h.runner->holdAfterCancel = true;
  const QUuid chat = store.selectedID();
  ask(h, store, QStringLiteral("q"), chat, 1);
  h.clock->advance(2.25);
  store.stop(chat);
  EXPECT_FALSE(store.isSending());
  // The cancel reaches the runner some time after stop() has returned, although the store is no
  // longer sending by then.
  ASSERT_TRUE(waitUntil([&] { return h.runner->sawCancel(0); }));
  h.runner->answer(0, QStringLiteral("late"));
  QTest::qWait(50);
  const QList<ChatMessage> messages = store.messages();
  // The failure is the one turn added by the stop; the late answer is neither appended nor put in
  // its place.
  ASSERT_EQ(texts(messages), (QStringList{QStringLiteral("user:q"), QStringLiteral("failure:") + kStopped}));
  EXPECT_EQ(messages.last().duration, 2.25);
  EXPECT_EQ(messages.last().provider, QStringLiteral("claude CLI"));
  EXPECT_EQ(h.onDisk(chat), messages);
  // The history's line under the title says why there is no answer instead of staying blank.
  ASSERT_TRUE(waitUntil([&] { return !store.chats().isEmpty() && store.chats().first().preview == kStopped; }));
  // Stopping again changes nothing.
  store.stop(chat);
  EXPECT_EQ(store.messages(), messages);
}

// Quitting ends the tool and saves the turn that says the quit cut the question off; a question
// left without an answer for any other reason never says so.
TEST(AskStorePipelineTest, QuittingEndsTheToolAndSaysSo) {
  AskHarness h;
  AskStore& store = h.makeConsenting();
  h.runner->holdAfterCancel = true;
  const QUuid chat = store.selectedID();
  ask(h, store, QStringLiteral("q"), chat, 1);
  QSignalSpy flights(&store, &AskStore::flightsChanged);
  store.abandonAll();
  // Everything is settled when abandonAll() returns, so the signal and the state are checked
  // without waiting.
  EXPECT_EQ(flights.count(), 1);
  EXPECT_FALSE(store.isAnswering(chat));
  ASSERT_TRUE(waitUntil([&] { return h.runner->sawCancel(0); }));
  const QStringList cut{QStringLiteral("user:q"), QStringLiteral("failure:") + AskStore::quitText()};
  EXPECT_EQ(texts(store.messages()), cut);
  const QList<ChatMessage> saved = h.onDisk(chat);
  EXPECT_EQ(texts(saved), cut);
  // The failure already ends the question, so the repair at the next start adds no second one.
  EXPECT_EQ(texts(AskStore::repaired(saved, ChatDate::now())), cut);
  // The same question without its failure turn: the repair can tell that an answer is missing, but
  // not that a quit was the cause.
  const QList<ChatMessage> unanswered = {saved.first()};
  EXPECT_EQ(texts(AskStore::repaired(unanswered, ChatDate::now())),
            (QStringList{QStringLiteral("user:q"), QStringLiteral("failure:No answer was saved for this question.")}));
  // Nothing was out: nothing changes.
  store.abandonAll();
  EXPECT_EQ(flights.count(), 1);
}

// The question is recorded first and then fails with the folder's own error, so the user sees the
// reason in the chat.
TEST(AskStorePipelineTest, ARefusedWorkingFolderFailsTheQuestionWithoutRunningTheTool) {
  AskHarness h;
  // An empty path together with an error text describes a folder that was refused.
  h.workFolder = {{}, QStringLiteral("Quorvane could not use its private working folder /x: it is a link.")};
  AskStore& store = h.makeConsenting();
  store.send(QStringLiteral("q"), snapshotText, store.selectedID());
  // True directly after send(), since the failure is entered without a round through the runner.
  EXPECT_FALSE(store.isSending());
  EXPECT_EQ(texts(store.messages()), (QStringList{QStringLiteral("user:q"), QStringLiteral("failure:") +
                                                                                h.workFolder.error}));
  QTest::qWait(20);
  EXPECT_EQ(h.runner->callCount(), 0);
}

// A chat of two exchanges, the second ending in a failure and a further answer.
struct RetryWorld {
  AskHarness h;
  AskStore* store = nullptr;
  QUuid chat;
  QList<ChatMessage> before;
  // Without consent a retry stops at the waiting question, which one of the tests needs.
  explicit RetryWorld(bool consent = true) {
    before = {turn(ChatMessage::Role::assistant, QStringLiteral("orphan")),
              turn(ChatMessage::Role::user, QStringLiteral("one")),
              turn(ChatMessage::Role::assistant, QStringLiteral("a1")),
              turn(ChatMessage::Role::user, QStringLiteral("two")),
              turn(ChatMessage::Role::failure, QStringLiteral("f2")),
              turn(ChatMessage::Role::assistant, QStringLiteral("a2"))};
    chat = h.storeChat(QStringLiteral("chat"), before).id;
    store = consent ? &h.makeConsenting() : &h.make();
    store->select(chat);
    // EXPECT is used because a failed ASSERT returns from the function, which does not compile in
    // a constructor. The transcript ends in an answer, so the load adds no repair turn to the six.
    EXPECT_TRUE(waitUntil([&] { return store->messages().size() == 6; }));
  }
  // The index must lie within the six messages of before.
  QUuid id(int index) const { return before[index].id; }
};

// Retry takes an answer or failure, finds the question before it, removes that exchange and asks
// the question again at the end.
TEST(AskStorePipelineTest, RetryAsksTheExchangeAgainAtTheEnd) {
  struct Case {
    const char* name;
    // Index into the messages of RetryWorld, 0 to 5.
    int turn;
    QStringList after;  // texts once the retried question went out; empty: nothing happens
  };
  // Index 2 is the answer to the question at 1: both go, and "one" comes back after "a2". Index 4
  // and 5 belong to the question at 3, so either of them removes 3 to 5 and leaves "two" at the
  // end. A question, or an answer with none before it, gives nothing to retry.
  const Case cases[] = {
      {"a question", 3, {}},
      {"an answer without an earlier question", 0, {}},
      {"the failure of the last exchange", 4,
       {"assistant:orphan", "user:one", "assistant:a1", "user:two"}},
      {"another answer of that exchange", 5, {"assistant:orphan", "user:one", "assistant:a1", "user:two"}},
      {"an answer in the middle", 2,
       {"assistant:orphan", "user:two", "failure:f2", "assistant:a2", "user:one"}},
  };
  for (const Case& c : cases) {
    RetryWorld w;
    w.store->retry(w.id(c.turn), snapshotText);
    // Here the ids must match too: a question removed and asked again would have the same text.
    if (c.after.isEmpty()) {
      EXPECT_EQ(w.store->messages(), w.before) << c.name;
      EXPECT_FALSE(w.store->isSending()) << c.name;
      continue;
    }
    ASSERT_TRUE(waitUntil([&] { return w.h.runner->callCount() == 1; })) << c.name;
    EXPECT_EQ(texts(w.store->messages()), c.after) << c.name;
    EXPECT_EQ(texts(w.h.onDisk(w.chat)), c.after) << c.name;
  }
}

TEST(AskStorePipelineTest, RetryWhileAnsweringDoesNothing) {
  RetryWorld w;
  ask(w.h, *w.store, QStringLiteral("three"), w.chat, 1);
  const QList<ChatMessage> during = w.store->messages();
  // The failure at index 4 could be retried if the chat were idle, so it is the running question
  // that prevents it.
  w.store->retry(w.id(4), snapshotText);
  EXPECT_EQ(w.store->messages(), during);
  EXPECT_EQ(w.h.runner->callCount(), 1);
}

// The old exchange goes only when the question really goes out; Cancel at the sheet keeps it.
TEST(AskStorePipelineTest, ARetryWaitingForConsentChangesNothingUntilSent) {
  RetryWorld w(false);
  w.store->retry(w.id(4), snapshotText);
  // The id passed in belongs to the failure; what waits is the text of the question before it.
  EXPECT_EQ(w.store->pendingQuestion(), QStringLiteral("two"));
  EXPECT_EQ(w.store->messages(), w.before);
  EXPECT_EQ(w.store->takePendingQuestion(), QStringLiteral("two"));
  EXPECT_EQ(w.store->messages(), w.before);
  EXPECT_EQ(w.h.onDisk(w.chat), w.before);

  w.store->retry(w.id(4), snapshotText);
  // The grant does both steps of the retry: it drops the old exchange and appends the question.
  w.store->grantConsent();
  ASSERT_TRUE(waitUntil([&] { return w.h.runner->callCount() == 1; }));
  EXPECT_EQ(texts(w.store->messages()),
            (QStringList{"assistant:orphan", "user:one", "assistant:a1", "user:two"}));
}

// A question sent into a chat whose transcript is still loading waits for it, then appends.
TEST(AskStorePipelineTest, AQuestionWaitsForALoadingTranscript) {
  AskHarness h;
  const QList<ChatMessage> earlier = {turn(ChatMessage::Role::user, QStringLiteral("old q")),
                                      turn(ChatMessage::Role::assistant, QStringLiteral("old a"))};
  const QUuid chat = h.storeChat(QStringLiteral("chat"), earlier).id;
  // Closed before the store exists, so the load started by the selection cannot finish before the
  // questions are sent.
  h.archive->close();
  AskStore& store = h.makeConsenting();
  store.select(chat);
  ASSERT_EQ(store.loadingID(), chat);
  store.send(QStringLiteral("new q"), snapshotText, chat);
  store.send(QStringLiteral("another"), snapshotText, chat);  // the chat is busy meanwhile
  QTest::qWait(20);
  EXPECT_EQ(h.runner->callCount(), 0);
  // The waiting question is not shown ahead of its transcript, which would make it look like the
  // first turn of the chat.
  EXPECT_TRUE(store.messages().isEmpty());
  h.archive->open();
  ASSERT_TRUE(waitUntil([&] { return h.runner->callCount() == 1; }));
  // The second question is missing because it was refused while the first waited, not put in a
  // queue.
  EXPECT_EQ(texts(store.messages()), (QStringList{"user:old q", "assistant:old a", "user:new q"}));
  EXPECT_TRUE(h.runner->call(0).input.contains(QStringLiteral("User: old q")));
  EXPECT_EQ(texts(h.onDisk(chat)), (QStringList{"user:old q", "assistant:old a", "user:new q"}));
  // The selection and the question share one load; the question did not start another.
  EXPECT_EQ(h.archive->loads(), 1);
}

// A question that waited for consent while its chat was evicted reads the chat again first.
TEST(AskStorePipelineTest, AQuestionWaitingForConsentSurvivesEviction) {
  AskHarness h;
  const QList<ChatMessage> earlier = {turn(ChatMessage::Role::user, QStringLiteral("old q")),
                                      turn(ChatMessage::Role::assistant, QStringLiteral("old a"))};
  const QUuid chat = h.storeChat(QStringLiteral("chat"), earlier).id;
  AskStore& store = h.make();
  store.select(chat);
  ASSERT_TRUE(waitUntil([&] { return store.messages().size() == 2; }));
  store.send(QStringLiteral("new q"), snapshotText, chat);
  // Selecting another id drops the loaded transcript from the cache while the question goes on
  // waiting for consent.
  store.select(QUuid::createUuid());
  EXPECT_FALSE(store.transcripts().contains(chat));
  // Holds back the second read, so the pause below can show that the tool is not started without
  // the old turns.
  h.archive->close();
  store.grantConsent();
  QTest::qWait(20);
  EXPECT_EQ(h.runner->callCount(), 0);
  EXPECT_FALSE(store.chats().isEmpty());
  h.archive->open();
  ASSERT_TRUE(waitUntil([&] { return h.runner->callCount() == 1; }));
  EXPECT_EQ(texts(store.transcripts().value(chat)), (QStringList{"user:old q", "assistant:old a", "user:new q"}));
  EXPECT_EQ(texts(h.onDisk(chat)), (QStringList{"user:old q", "assistant:old a", "user:new q"}));
}

// The removal falls between sending and the arrival of the transcript, when the question is
// neither in the file nor with the runner.
TEST(AskStorePipelineTest, AChatRemovedWhileItsQuestionWaitsForItsTranscriptStaysRemoved) {
  AskHarness h;
  const QUuid chat = h.storeChat(QStringLiteral("chat"), {turn(ChatMessage::Role::user, QStringLiteral("q"))}).id;
  h.archive->close();
  AskStore& store = h.makeConsenting();
  // The test does not select the chat: sending into one that is not in the cache is enough to
  // start the load.
  store.send(QStringLiteral("new"), snapshotText, chat);
  store.remove({chat});
  h.archive->open();
  // The held transcript may arrive now. It must neither start the tool nor put the chat back in
  // the list, so the test can just give it time.
  QTest::qWait(50);
  EXPECT_EQ(h.runner->callCount(), 0);
  EXPECT_TRUE(store.chats().isEmpty());
}

}  // namespace
