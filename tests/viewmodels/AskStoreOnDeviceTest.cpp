/*
 * Checks a question to the on-device model from send() to the saved transcript. The OnDevice scene
 * selects that back end and lets a test play the model through the harness's answerer, which
 * delivers growing texts and then ends or fails. Time is scripted in two separate parts: the clock
 * decides the durations, while the watchdog runs when a test fires the timers. Texts reach the
 * store a little later than they are sent, so a test waits for one to show before it stops the
 * question or fires a timer.
 */
#include <gtest/gtest.h>

#include "viewmodels/AskFixture.h"

using namespace asktest;
using testsupport::waitUntil;

namespace {

// Repeats the store's wording in full, so a change to the message there has to be made here too.
const QString kTimeLimit =
    QStringLiteral("No answer within the response timeout. It can be raised in Settings \u203A Ask & AI.");

// A store on the on-device back end, with the chat that was selected at the start. The pointer
// refers to the store made by h, so it must not be used beyond this struct's life.
struct OnDevice {
  AskHarness h;
  AskStore* store = nullptr;
  QUuid chat;
  OnDevice() {
    // Set before make(), so the store finds the choice when it is built. The 15 passed there comes
    // back as the seconds of the watchdog timer.
    h.defaults->setObject(QStringLiteral("apple"), QStringLiteral("AskBackend"));
    store = &h.make(15);
    chat = store->selectedID();
  }
  // Good for the first question of a scene: it waits for a total of exactly one call, so a second
  // question has to be sent through the store directly.
  void ask(const QString& question = QStringLiteral("q")) {
    store->send(question, snapshotText, chat);
    ASSERT_TRUE(waitUntil([&] { return h.answerer->calls() == 1; }));
  }
  // Waits because texts arrive asynchronously, and checks for an empty list first because last()
  // needs an element.
  bool lastTextIs(const QString& text) {
    return waitUntil([&] { return !store->messages().isEmpty() && store->messages().last().text == text; });
  }
};

// Each text contains the one before it, so it replaces the answer shown and does not add a turn.
TEST(AskStoreOnDeviceTest, GrowingTextsBecomeOneAnswerSavedOnce) {
  OnDevice d;
  EXPECT_EQ(d.store->availability().kind, AskAvailability::Kind::local);
  EXPECT_EQ(d.store->providerLabel(), QStringLiteral("On-device model"));
  d.ask();  // no consent asked on this road
  EXPECT_EQ(d.h.answerer->lastSnapshot, snapshotText());
  // This save is the question, written before any answer exists.
  EXPECT_EQ(d.h.archive->saves, 1);
  d.h.clock->advance(1);
  d.h.answerer->text(QStringLiteral("It"));
  ASSERT_TRUE(d.lastTextIs(QStringLiteral("It")));
  // The time since the question is noted with the partial text already, not just at the end.
  EXPECT_EQ(d.store->messages().last().duration, 1.0);
  d.h.answerer->text(QStringLiteral("It is"));
  d.h.answerer->text(QStringLiteral("It is the editor."));
  ASSERT_TRUE(d.lastTextIs(QStringLiteral("It is the editor.")));
  EXPECT_EQ(d.h.archive->saves, 1);  // partial answers are not saved
  d.h.clock->advance(2);
  d.h.answerer->end();
  ASSERT_TRUE(waitUntil([&] { return !d.store->isSending(); }));
  const QList<ChatMessage> messages = d.store->messages();
  EXPECT_EQ(texts(messages), (QStringList{QStringLiteral("user:q"), QStringLiteral("assistant:It is the editor.")}));
  // Measured from the question to the end of the stream: 1 second before the first text and 2
  // before end().
  EXPECT_EQ(messages.last().duration, 3.0);
  EXPECT_EQ(messages.last().provider, QStringLiteral("On-device model"));
  EXPECT_EQ(d.h.archive->saves, 2);
  EXPECT_EQ(d.h.onDisk(d.chat), messages);
  // The watchdog wakes later and finds nothing to do, also with a newer question running.
  d.store->send(QStringLiteral("next"), snapshotText, d.chat);
  // The timer of the finished question is still in the list, next to that of the new one.
  ASSERT_EQ(d.h.timers->size(), 2);
  // Fires the old timer alone. It must recognise that its question is over and leave the running
  // one untouched.
  const Timer first = d.h.timers->takeFirst();
  first.fire();
  EXPECT_TRUE(d.store->isSending());
  EXPECT_EQ(d.store->messages().last().text, QStringLiteral("next"));
}

TEST(AskStoreOnDeviceTest, EndingsWithoutAnAnswer) {
  struct Case {
    const char* name;
    QStringList partials;
    std::optional<AskError> error;
    QStringList expected;
  };
  // A failure is added after the text received so far and does not replace it: A and AB become one
  // answer, AB, followed by the error. A stream that ends without text counts as a failure too.
  const Case cases[] = {
      {"an empty stream", {}, std::nullopt, {"user:q", "failure:The on-device model returned nothing."}},
      {"an error after two partial texts",
       {"A", "AB"},
       AskError(LanguageModelError{LanguageModelError::Kind::other, QStringLiteral("Unsupported language.")}),
       {"user:q", "assistant:AB", "failure:Unsupported language."}},
      {"the model is unavailable",
       {},
       AskError(OnDeviceError::unavailable(QStringLiteral("No model here."))),
       {"user:q", "failure:No model here."}},
  };
  for (const Case& c : cases) {
    OnDevice d;
    d.ask();
    // Sent without waiting in between, so the ending must not overtake texts that are still on
    // their way.
    for (const QString& text : c.partials) d.h.answerer->text(text);
    if (c.error)
      d.h.answerer->fail(*c.error);
    else
      d.h.answerer->end();
    ASSERT_TRUE(waitUntil([&] { return !d.store->isSending(); })) << c.name;
    EXPECT_EQ(texts(d.store->messages()), c.expected) << c.name;
    EXPECT_EQ(texts(d.h.onDisk(d.chat)), c.expected) << c.name;
  }
}

// The partial answer stays as a turn of its own and the time limit follows it as a failure, both
// in memory and on disk.
TEST(AskStoreOnDeviceTest, TheWatchdogEndsALongAnswerAndKeepsThePartialText) {
  OnDevice d;
  d.ask();
  ASSERT_EQ(d.h.timers->size(), 1);
  EXPECT_EQ(d.h.timers->first().seconds, 15);
  d.h.answerer->text(QStringLiteral("still"));
  ASSERT_TRUE(d.lastTextIs(QStringLiteral("still")));
  // Advancing the clock ends nothing by itself; it supplies the 15.0 checked below, and firing the
  // timer ends the question.
  d.h.clock->advance(15);
  d.h.fireTimers();
  EXPECT_FALSE(d.store->isSending());
  d.h.answerer->text(QStringLiteral("still going"));  // the cancelled stream writes nothing more
  QTest::qWait(30);
  const QStringList expected = {QStringLiteral("user:q"), QStringLiteral("assistant:still"),
                                QStringLiteral("failure:") + kTimeLimit};
  EXPECT_EQ(texts(d.store->messages()), expected);
  EXPECT_EQ(d.store->messages().last().duration, 15.0);
  EXPECT_EQ(texts(d.h.onDisk(d.chat)), expected);
}

// Before any text a stop leaves a failure turn. After some text the partial answer stands as the
// answer and no failure is added.
TEST(AskStoreOnDeviceTest, StopBeforeAndAfterTheFirstText) {
  {
    OnDevice d;
    d.ask();
    d.h.clock->advance(1);
    d.store->stop(d.chat);
    EXPECT_EQ(texts(d.store->messages()), (QStringList{QStringLiteral("user:q"), QStringLiteral("failure:Stopped.")}));
  }
  {
    OnDevice d;
    d.ask();
    d.h.clock->advance(1);
    d.h.answerer->text(QStringLiteral("part"));
    ASSERT_TRUE(d.lastTextIs(QStringLiteral("part")));
    d.h.clock->advance(4);
    d.store->stop(d.chat);
    d.h.answerer->text(QStringLiteral("part two"));
    QTest::qWait(30);
    const QList<ChatMessage> messages = d.store->messages();
    EXPECT_EQ(texts(messages), (QStringList{QStringLiteral("user:q"), QStringLiteral("assistant:part")}));
    // The duration belongs to the last text received, at 1 second, and not to the stop at 1 + 4 =
    // 5.
    EXPECT_EQ(messages.last().duration, 1.0);
    EXPECT_EQ(d.h.onDisk(d.chat), messages);
    // The watchdog of a stopped question may still fire and must then add no time limit message.
    d.h.fireTimers();
    EXPECT_EQ(d.store->messages(), messages);
  }
}

// The back end stays chosen although the system has no model for it. The question is then dropped
// before a chat is recorded or the answerer is called.
TEST(AskStoreOnDeviceTest, WithoutAModelTheChoiceIsUnavailableAndSendsNothing) {
  AskHarness h;
  h.apple = AppleModelStatus::unsupportedSystem;
  h.defaults->setObject(QStringLiteral("apple"), QStringLiteral("AskBackend"));
  AskStore& store = h.make();
  EXPECT_EQ(store.availability().kind, AskAvailability::Kind::unavailable);
  EXPECT_EQ(store.providerLabel(), std::nullopt);
  store.send(QStringLiteral("q"), snapshotText, store.selectedID());
  EXPECT_TRUE(store.chats().isEmpty());
  EXPECT_EQ(h.answerer->calls(), 0);
}

}  // namespace
