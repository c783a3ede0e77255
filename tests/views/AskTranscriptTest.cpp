#include <QApplication>
#include <QStyleHints>
#include <QScrollBar>
#include <QTest>

#include "viewmodels/AskFixture.h"
#include "viewmodels/StoreFixture.h"
#include "views/ask/AskAnswerView.h"
#include "views/ask/AskBlockChunk.h"
#include "views/ask/AskMarkdownView.h"
#include "views/ask/AskProseText.h"
#include "views/ask/AskTableView.h"
#include "views/kit/LinkButton.h"
#include "views/ask/AskTranscript.h"
#include "views/AskSheetsInSight.h"

using testsupport::waitUntil;

namespace {

// About 1,300 px of answer at the test's width. The top views expect five processes and find
// two, so their rows are shorter than their estimates: a row built above the viewport changes
// height, which is what must not move the view.
QString longAnswer(int n) {
  QStringList parts{QStringLiteral("## Answer %1").arg(n)};
  for (int i = 0; i < 30; ++i)
    parts << QStringLiteral("Line %1 of answer %2, long enough to wrap in a narrow column of the transcript.").arg(i).arg(n);
  parts << QStringLiteral("[[top-cpu]]") << QStringLiteral("[[top-memory]]");
  return parts.join(QStringLiteral("\n\n"));
}

QList<ChatMessage> exchanges(int count, const std::function<QString(int)>& answer = longAnswer) {
  QList<ChatMessage> messages;
  for (int n = 0; n < count; ++n)
    messages << asktest::turn(ChatMessage::Role::user, QStringLiteral("Question %1?").arg(n))
             << asktest::turn(ChatMessage::Role::assistant, answer(n));
  return messages;
}

// A transcript on screen over an Ask store (no archive: chats live in memory) and a machine of
// two processes.
struct Harness {
  asktest::AskHarness ask{false};
  storetest::StoreHarness machine;
  ProcessListViewModel* model = nullptr;
  AskStore* store = nullptr;
  std::unique_ptr<AskTranscript> view;

  explicit Harness(bool onDevice = false) {
    machine.setScan({storetest::process(10, QStringLiteral("node")), storetest::process(11, QStringLiteral("sshd"))},
                    {{10, {storetest::listener(3, 3000)}}});
    model = &machine.make();
    model->setInterval(RefreshInterval::paused);
    machine.refreshNow();
    if (onDevice) ask.defaults->setObject(QStringLiteral("apple"), QStringLiteral("AskBackend"));
    store = onDevice ? &ask.make(15) : &ask.makeConsenting();
    view = std::make_unique<AskTranscript>(
        *store, *model, AskTranscript::Hooks{[] { return QString(); }, [] { return QString(); }, [](const QUrl&) {}});
    view->resize(800, 600);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }

  QUuid open(const QList<ChatMessage>& messages) {
    const QUuid id = QUuid::createUuid();
    store->update(id, false, [&messages](QList<ChatMessage>& into) { into = messages; });
    store->select(id);
    return id;
  }

  QScrollBar* bar() const { return view->verticalScrollBar(); }
  int height() const { return view->viewport()->height(); }
  // A built row's top in the viewport.
  int top(qsizetype row) const { return view->rows().at(row)->mapTo(view->viewport(), QPoint()).y(); }

  bool allBuiltComplete() const {
    for (QWidget* row : view->rows())
      if (auto* answer = qobject_cast<AskAnswerView*>(row); answer && !answer->isComplete()) return false;
    return true;
  }

  // The built rows: one run that covers the viewport and starts no further than a viewport above
  // it, each one in sight made whole.
  void expectViewportBuilt() const {
    const QList<QWidget*> rows = view->rows();
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
      if (!rows[i]) continue;
      if (first < 0) first = i;
      if (last >= 0) {
        EXPECT_EQ(last, i - 1) << "row " << i << " built after a gap";
      }
      last = i;
      const int y = top(i);
      auto* answer = qobject_cast<AskAnswerView*>(rows[i]);
      if (answer && y < height() && y + answer->height() > 0) {
        EXPECT_TRUE(answer->isComplete()) << "row " << i;
      }
    }
    ASSERT_GE(first, 0);
    EXPECT_GE(top(first) + rows[first]->height(), -2 * height()) << "row " << first << " built far above the viewport";
    EXPECT_TRUE(first == 0 || top(first) <= 0) << "the viewport's top is not built";
    EXPECT_TRUE(last == rows.size() - 1 || top(last) + rows[last]->height() >= height()) << "its foot is not built";
  }
};

}  // namespace

// A chat of 40 rows, about 28,000 px, opens at its foot with the few rows there built, and in
// the same call: the first frame needs no further turn of the event loop.
TEST(AskTranscript, aLongChatOpensBuildingOnlyTheRowsNearItsFoot) {
  Harness h;
  h.open(exchanges(20));
  ASSERT_EQ(h.view->rows().size(), 40);
  ASSERT_GT(h.bar()->maximum(), 20 * h.height());
  EXPECT_TRUE(h.view->isAtFoot());
  EXPECT_LE(h.view->builtRows(), 6);
  h.expectViewportBuilt();
  // The margin's answers are finished in later turns; nothing further up is built.
  ASSERT_TRUE(waitUntil([&] { return h.allBuiltComplete(); }));
  EXPECT_TRUE(h.view->isAtFoot());
  EXPECT_LE(h.view->builtRows(), 6);
  h.expectViewportBuilt();
}

// Paging up to the top builds the rows as they come near; the row the user was looking at stays
// where it was in the viewport while the rows above it take their true heights.
TEST(AskTranscript, pagingToTheTopBuildsRowsWithoutMovingWhatIsInSight) {
  Harness h;
  h.open(exchanges(12));
  ASSERT_TRUE(waitUntil([&] { return h.allBuiltComplete(); }));
  const qsizetype builtAtFoot = h.view->builtRows();
  int pages = 0;
  while (h.bar()->value() > 0) {
    ASSERT_LT(++pages, 100);
    // The first built row in sight after the page.
    const int target = std::max(0, h.bar()->value() - h.bar()->pageStep());
    const int shift = h.bar()->value() - target;
    qsizetype seen = -1;
    for (qsizetype i = 0; i < h.view->rows().size() && seen < 0; ++i)
      if (h.view->rows().at(i) && h.top(i) + shift + h.view->rows().at(i)->height() > 0) seen = i;
    ASSERT_GE(seen, 0);
    const QPointer<QWidget> row = h.view->rows().at(seen);
    const int expected = h.top(seen) + shift;
    h.bar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    if (h.bar()->value() == 0) break;  // at the top there is no room to keep it
    EXPECT_EQ(row->mapTo(h.view->viewport(), QPoint()).y(), expected) << "page " << pages;
    h.expectViewportBuilt();
    // Answers above it finished in later turns do not move it either.
    ASSERT_TRUE(waitUntil([&] { return h.allBuiltComplete(); }));
    EXPECT_EQ(row->mapTo(h.view->viewport(), QPoint()).y(), expected) << "page " << pages;
  }
  ASSERT_NE(h.view->rows().first(), nullptr);
  EXPECT_EQ(h.top(0), 20);  // the column's top margin
  EXPECT_GT(h.view->builtRows(), builtAtFoot);
}

// An answer that grows at the foot (the on-device model streams its text) is followed there,
// and only the rows near the foot are built meanwhile.
TEST(AskTranscript, anAnswerStreamingInAtTheFootIsFollowed) {
  Harness h(true);
  const QUuid chat = h.store->selectedID();
  h.store->update(chat, false, [](QList<ChatMessage>& into) { into = exchanges(10); });
  h.store->send(QStringLiteral("And now?"), asktest::snapshotText, chat);
  ASSERT_TRUE(waitUntil([&] { return h.ask.answerer->calls() == 1; }));
  QStringList lines;
  for (int step = 1; step <= 4; ++step) {
    for (int i = 0; i < 15; ++i) lines << QStringLiteral("Streamed line %1.").arg(lines.size());
    const QString text = lines.join(QStringLiteral("\n\n"));
    h.ask.answerer->text(text);
    ASSERT_TRUE(waitUntil([&] { return h.store->messages().last().text == text; })) << "step " << step;
    ASSERT_TRUE(waitUntil([&] { return h.view->isAtFoot() && h.view->rows().last(); })) << "step " << step;
    // Rows built stay built as the answer grows under them; none further up is built.
    EXPECT_LE(h.view->builtRows(), 6) << "step " << step;
    for (qsizetype i = 0; i < 14; ++i) EXPECT_EQ(h.view->rows().at(i), nullptr) << "row " << i << ", step " << step;
  }
  h.ask.answerer->end();
  ASSERT_TRUE(waitUntil([&] { return !h.store->isSending(); }));
  ASSERT_TRUE(waitUntil([&] { return h.view->isAtFoot() && h.allBuiltComplete(); }));
  EXPECT_EQ(qobject_cast<AskAnswerView*>(h.view->rows().last())->message().text, lines.join(QStringLiteral("\n\n")));
}

// Another chat drops the rows of the one before and opens at its own foot.
TEST(AskTranscript, aChatSwitchDropsTheOldRows) {
  Harness h;
  h.open(exchanges(10));
  QList<QPointer<QWidget>> before;
  for (QWidget* row : h.view->rows())
    if (row) before << row;
  ASSERT_FALSE(before.isEmpty());
  h.open(exchanges(6, [](int n) { return QStringLiteral("Short answer %1.").arg(n); }));
  EXPECT_EQ(h.view->rows().size(), 12);
  for (QWidget* row : h.view->rows()) EXPECT_FALSE(before.contains(row));
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return std::all_of(before.cbegin(), before.cend(), [](const QPointer<QWidget>& row) { return row.isNull(); });
  }));
  EXPECT_TRUE(h.view->isAtFoot());
  EXPECT_EQ(qobject_cast<AskAnswerView*>(h.view->rows().last())->message().text, QStringLiteral("Short answer 5."));
}

// A long table answer is made a slice of rows per turn of the event loop; a chat switch or the
// transcript's end while it is made stops the making at once, and no later turn reaches it.
TEST(AskTranscript, aTableLeftWhileItIsMadeIsDroppedAtOnce) {
  // 9 columns and 200 rows of cells at the cell cap: a slice a row, two hundred of them, so that the
  // rows coming into sight and a turn of the test's wait cannot make them all, however fast the machine.
  QString table = QStringLiteral("|") + QStringLiteral(" h |").repeated(9) + QStringLiteral("\n|") +
                  QStringLiteral("---|").repeated(9) + QLatin1Char('\n');
  const QString cell = QStringLiteral("word ").repeated(AskTableView::kMaxCellChars / 5);
  for (int r = 1; r <= 200; ++r) table += QStringLiteral("| row %1 |").arg(r) + (cell + QStringLiteral(" |")).repeated(8) + QLatin1Char('\n');
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "the transcript closed" : "another chat opened");
    Harness h;
    h.open({asktest::turn(ChatMessage::Role::user, QStringLiteral("Which?")),
            asktest::turn(ChatMessage::Role::assistant, table)});
    QPointer<AskTableView> made;
    ASSERT_TRUE(waitUntil([&] {
      auto* answer = qobject_cast<AskAnswerView*>(h.view->rows().last());
      if (answer && answer->markdown()) made = answer->markdown()->findChild<AskTableView*>();
      return made && made->slices().size() >= 2;
    }));
    ASSERT_FALSE(made->isComplete());
    if (closed) {
      h.view.reset();
      EXPECT_TRUE(made.isNull());
    } else {
      h.open(exchanges(1, [](int) { return QStringLiteral("Short."); }));
      ASSERT_FALSE(made.isNull());
      EXPECT_FALSE(made->isComplete());
      const qsizetype slices = made->slices().size();
      ASSERT_TRUE(waitUntil([&] {
        if (made) {
          EXPECT_EQ(made->slices().size(), slices);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return made.isNull();
      }));
    }
    // The turns still posted find nothing to make.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
}

// Shift+Tab from the last answer goes back through the answers in order, building each one it
// reaches; rows built out of order (foot first) do not jumble the order. (A question's text takes
// the focus by click only: Tab passes it by.)
TEST(AskTranscript, backTabGoesThroughTheAnswersInOrderBuildingThem) {
  Harness h;
  h.open(exchanges(8));
  h.view->activateWindow();
  ASSERT_TRUE(waitUntil([&] { return h.view->isActiveWindow(); }));
  auto* last = qobject_cast<AskAnswerView*>(h.view->rows().last());
  ASSERT_NE(last, nullptr);
  last->retryButton()->setFocus();
  ASSERT_TRUE(waitUntil([&] { return last->retryButton()->hasFocus(); }));
  ASSERT_LT(h.view->builtRows(), 8);
  const auto rowOfFocus = [&] {
    const QList<QWidget*> rows = h.view->rows();
    for (qsizetype i = 0; i < rows.size(); ++i)
      if (rows[i] && rows[i]->isAncestorOf(QApplication::focusWidget())) return i;
    return qsizetype(-1);
  };
  qsizetype row = rowOfFocus();
  ASSERT_EQ(row, 15);
  QList<qsizetype> visited{row};
  for (int press = 0; press < 100 && row > 1; ++press) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    const qsizetype now = rowOfFocus();
    ASSERT_TRUE(now == row || now == row - 2) << "from row " << row << " to " << now;
    if (now != row) visited << now;
    row = now;
  }
  EXPECT_EQ(visited, QList<qsizetype>({15, 13, 11, 9, 7, 5, 3, 1}));
}

// A long answer keeps only its views near the viewport made in the transcript too: it opens at
// its foot, its runs further up never made, and paging up through it makes them without moving
// what is in sight. A table of answers: sheets of prose, and many small code blocks and tables.
TEST(AskTranscript, aLongAnswerKeepsOnlyItsViewsNearTheViewportMade) {
  QString prose;
  for (int i = 1; prose.size() <= AskMarkdownView::kParkChars; ++i)
    prose += QStringLiteral("Paragraph %1 of a long answer, long enough to wrap in a narrow column of the transcript.\n\n").arg(i);
  QString blocks;
  for (int i = 1; i <= 400; ++i)
    blocks += QStringLiteral("Paragraph %1 comes first.\n\n```\nls %1\n```\n\n| a | b |\n|---|---|\n| %1 | [[pid:10]] |\n\n").arg(i);
  const struct Case {
    const char* name;
    QString text;
  } cases[] = {{"prose", prose}, {"small blocks", blocks}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.open({asktest::turn(ChatMessage::Role::user, QStringLiteral("Everything?")),
            asktest::turn(ChatMessage::Role::assistant, c.text)});
    ASSERT_TRUE(waitUntil([&] { return h.view->rows().last() && h.allBuiltComplete(); }));
    auto* answer = qobject_cast<AskAnswerView*>(h.view->rows().last());
    ASSERT_NE(answer, nullptr);
    QList<AskBlockChunk*> runs;
    for (AskBlockChunk* chunk : answer->markdown()->chunks())
      if (chunk->isSmall()) runs.append(chunk);
    ASSERT_GE(runs.size(), 4);
    const auto settled = [&] { return sheetsinsight::laidOutNear(h.view->viewport(), runs); };
    ASSERT_TRUE(waitUntil([&] { return settled() && h.view->isAtFoot(); }));
    EXPECT_TRUE(runs.first()->isParked());
    EXPECT_FALSE(runs.first()->wasMade());
    EXPECT_FALSE(runs.last()->isParked());

    while (h.bar()->value() > 0) {
      h.bar()->setValue(h.bar()->value() - h.height() / 2);
      const auto [inSight, top] = sheetsinsight::firstInSight(h.view->viewport(), runs);
      ASSERT_NE(inSight, nullptr);
      ASSERT_TRUE(waitUntil(settled));
      EXPECT_EQ(sheetsinsight::placeIn(h.view->viewport(), inSight).top(), top) << "at " << h.bar()->value();
    }
    EXPECT_FALSE(runs.first()->isParked());
    auto* first = qobject_cast<AskProseText*>(runs.first()->views().value(0));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->text().startsWith(QStringLiteral("Paragraph 1 "))) << first->text().left(40).toStdString();
    EXPECT_TRUE(runs.last()->isParked());
  }
}
