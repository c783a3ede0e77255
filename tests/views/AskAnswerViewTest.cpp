/*
 * Tests the provenance line, the buttons a chat turn offers and the copy action. The provenance
 * test calls a static function; the others build a ChatMessage by hand, give it to an
 * AskAnswerView with a store from AskHarness, and then click or call the view and read its
 * accessors. The retry and delayed-work callbacks passed to the view write to local variables, so
 * their effects can be checked without waiting for a timer.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "models/AskMarkup.h"
#include "views/ask/AskAnswerView.h"
#include "views/kit/LinkButton.h"
#include "views/ask/AskMarkdownView.h"
#include "views/inspector/SelectableText.h"
#include "views/AskFixture.h"

using namespace answertest;

namespace {

ChatMessage answer(const QString& text) {
  ChatMessage m;
  m.role = ChatMessage::Role::assistant;
  m.text = text;
  return m;
}

}  // namespace

TEST(AskAnswerView, ProvenanceJoinsThePartsTheTurnHas) {
  ChatMessage m = answer(QStringLiteral("x"));
  EXPECT_EQ(AskAnswerView::provenance(m), QString());
  struct Case {
    std::optional<QDateTime> date;
    std::optional<QString> provider;
    std::optional<double> duration;
    const char* text;
  };
  const QDateTime at = QDateTime(QDate(2027, 1, 15), QTime(14, 3, 27), Qt::UTC);
  // A missing part takes its separator with it, and an empty provider string counts as missing.
  // Durations get one decimal and a floor of zero: 12.44 gives 12.4s, -3.0 gives 0.0s and 0.05
  // gives 0.1s.
  const Case cases[] = {
      {at, QStringLiteral("claude"), 12.44, "Snapshot 14:03:27  ·  claude  ·  12.4s"},
      {at, QString(), std::nullopt, "Snapshot 14:03:27"},
      {std::nullopt, std::nullopt, -3.0, "0.0s"},
      {std::nullopt, QStringLiteral("codex"), 0.05, "codex  ·  0.1s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The rows share m, so all three fields are assigned every time; otherwise a part set by one
    // row would leak into the next.
    m.snapshotDate = c.date ? std::optional<ChatDate>(ChatDate::fromDateTime(*c.date)) : std::nullopt;
    m.provider = c.provider;
    m.duration = c.duration;
    EXPECT_EQ(AskAnswerView::provenance(m), QString::fromUtf8(c.text));
  }
}

TEST(AskAnswerView, MetaRowOffersWhatTheTurnAllows) {
  AskHarness h;
  ProcessListViewModel& store = h.start({});
  int retries = 0;
  const auto retry = [&retries] { ++retries; };

  // The retry callback is supplied here too, so it is the false flag alone that keeps the Retry
  // button away.
  AskAnswerView plain(answer(QStringLiteral("Hello")), store, false, retry);
  EXPECT_EQ(plain.contextButton(), nullptr);
  ASSERT_NE(plain.copyButton(), nullptr);
  EXPECT_EQ(plain.retryButton(), nullptr);
  EXPECT_EQ(plain.provenanceText(), QString());

  ChatMessage withEmptySnapshot = answer(QStringLiteral("Hello"));
  // Present but empty: the context button depends on the optional holding a value, not on its
  // text.
  withEmptySnapshot.snapshot = QString();
  AskAnswerView context(withEmptySnapshot, store, true, retry);
  ASSERT_NE(context.contextButton(), nullptr);
  EXPECT_EQ(context.contextButton()->systemImage(), QStringLiteral("chevron.right"));
  QTest::mouseClick(context.contextButton(), Qt::LeftButton);
  EXPECT_TRUE(context.isContextShown());
  EXPECT_EQ(context.contextButton()->systemImage(), QStringLiteral("chevron.down"));
  EXPECT_EQ(context.contextText(), QString());
  QTest::mouseClick(context.retryButton(), Qt::LeftButton);
  EXPECT_EQ(retries, 1);

  // A failure: its text as stored, no Copy, one Retry (in its card) that asks again.
  ChatMessage failure;
  failure.role = ChatMessage::Role::failure;
  // Markdown, HTML and a chip marker in one string, so any rendering or expansion would change the
  // text compared below.
  failure.text = QStringLiteral("**claude** failed: <b>x</b> [[pid:1]]");
  AskAnswerView failed(failure, store, true, retry);
  EXPECT_EQ(failed.markdown(), nullptr);
  EXPECT_EQ(failed.copyButton(), nullptr);
  auto* text = failed.findChild<SelectableText*>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), failure.text);
  ASSERT_NE(failed.failureRetryButton(), nullptr);
  EXPECT_EQ(failed.retryButton(), nullptr);
  QTest::mouseClick(failed.failureRetryButton(), Qt::LeftButton);
  EXPECT_EQ(retries, 2);
  AskAnswerView failedNoRetry(failure, store, false, retry);
  EXPECT_EQ(failedNoRetry.failureRetryButton(), nullptr);
  EXPECT_EQ(failedNoRetry.retryButton(), nullptr);
}

TEST(AskAnswerView, CopyPutsThePlainTextAndCopiedLastsFromTheFirstCopy) {
  AskHarness h;
  ProcessListViewModel& store = h.start({});
  ChatMessage m = answer(QStringLiteral("Ports: [[ports:22,8080]] and **bold** [[top-cpu]]"));
  m.snapshot = snapshot();
  QList<std::function<void()>> pending;
  QList<int> delays;
  AskAnswerView::Options options;
  // Captures the delay and the work instead of starting a timer, which lets the test run each
  // reset by hand and in a chosen order.
  options.later = [&](int ms, QObject*, std::function<void()> work) {
    delays.append(ms);
    pending.append(std::move(work));
  };
  AskAnswerView view(m, store, false, {}, options);
  view.copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), AskMarkup::plainText(m.text, m.snapshot));
  // The store has no processes, so this name can only come from the message's own snapshot.
  EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("sshd")));
  EXPECT_TRUE(view.isCopied());
  EXPECT_EQ(view.copyButton()->title(), QStringLiteral("Copied"));
  EXPECT_EQ(view.copyButton()->systemImage(), QStringLiteral("checkmark"));

  view.copy();  // a second copy does not postpone the first one's reset
  ASSERT_EQ(pending.size(), 2);
  EXPECT_EQ(delays, (QList<int>{1500, 1500}));
  pending[0]();
  EXPECT_FALSE(view.isCopied());
  EXPECT_EQ(view.copyButton()->title(), QStringLiteral("Copy"));
  // The later reset finds the view already back to Copy and must leave it so.
  pending[1]();
  EXPECT_FALSE(view.isCopied());
}
