#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTest>
#include <QSignalSpy>
#include <QTextBlock>
#include <QThreadPool>
#include <QtMath>

#include "viewmodels/BackgroundPools.h"
#include "views/ask/AskBlockChunk.h"
#include "views/ask/AskCodeBlock.h"
#include "views/ask/AskMarkdownView.h"
#include "views/ask/AskMarkerView.h"
#include "views/ask/AskProseText.h"
#include "views/ask/AskTableView.h"
#include "views/kit/Theme.h"
#include "views/AskFixture.h"
#include "views/AskSheetsInSight.h"

using namespace answertest;

namespace {

// Clicks the middle of the first occurrence of `text` in a prose view.
void clickText(AskProseText& prose, const QString& text) {
  const int at = prose.document()->toPlainText().indexOf(text);
  ASSERT_GE(at, 0) << text.toStdString();
  QTextCursor cursor(prose.document());
  cursor.setPosition(at + int(text.size()) / 2);
  const QPoint point = prose.cursorRect(cursor).center();
  QTest::mouseClick(prose.viewport(), Qt::LeftButton, {}, point);
}

}  // namespace

TEST(AskMarkdownView, BlocksBecomeTheirViews) {
  AskHarness h;
  h.start({running(42, QStringLiteral("web")), running(7, QStringLiteral("db"))});
  const QString answer = QStringLiteral(
      "## About [[pid:42]]\n"
      "\n"
      "3. first\n"
      "7. second\n"
      "9. third\n"
      "\n"
      "```\n"
      "**not bold** [link](https://example.org) [[pid:7]]\n"
      "```\n"
      "\n"
      "| a | b |\n"
      "|---|---|\n"
      "| **bold** | [[pid:7]] |\n"
      "\n"
      "A name such as <img src=x> &amp; stays.\n"
      "[[top-cpu]]\n");
  AskMarkdownView view(answer, *h.store, std::nullopt);
  // The heading and the list share one text view; code, table, the chips' table, the paragraph
  // and the marker follow.
  ASSERT_EQ(view.blockViews().size(), view.blockCount() - 1);

  // The heading's chip carries the live name.
  auto* sheet = qobject_cast<AskProseText*>(view.blockViews()[0]);
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->sheet().paragraphs.size(), 4);
  EXPECT_EQ(sheet->sheet().paragraphs[0].kind, AskSheet::Paragraph::Kind::heading);
  const AskStyledText heading = sheet->styledParagraph(0);
  ASSERT_EQ(heading.size(), 2);
  EXPECT_TRUE(heading[1].chip);
  EXPECT_TRUE(heading[1].run.text.contains(QStringLiteral("web · 42"))) << sheet->text().toStdString();

  // An ordered list is numbered from 1 whatever the answer wrote.
  QStringList marks;
  for (qsizetype i = 1; i < 4; ++i) {
    EXPECT_EQ(sheet->sheet().paragraphs[i].kind, AskSheet::Paragraph::Kind::item);
    marks.append(sheet->sheet().paragraphs[i].mark);
  }
  EXPECT_EQ(marks, (QStringList{"1.", "2.", "3."}));
  EXPECT_TRUE(sheet->text().contains(QStringLiteral("1.\tfirst"))) << sheet->text().toStdString();

  AskCodeBlock* code = nullptr;
  AskTableView* table = nullptr;
  for (QWidget* v : view.blockViews()) {
    if (!code) code = v->findChild<AskCodeBlock*>();
    if (!table) table = qobject_cast<AskTableView*>(v);
  }
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->code(), QStringLiteral("**not bold** [link](https://example.org) [[pid:7]]"));

  ASSERT_NE(table, nullptr);
  const AskStyledText bold = table->cell(1, 0);
  ASSERT_EQ(bold.size(), 1);
  EXPECT_TRUE(bold[0].run.strong);
  const AskStyledText chip = table->cell(1, 1);
  ASSERT_EQ(chip.size(), 1);
  EXPECT_TRUE(chip[0].chip);
  EXPECT_TRUE(chip[0].run.text.contains(QStringLiteral("db · 7")));
  EXPECT_TRUE(table->cellText(1, 1).contains(QStringLiteral("db · 7")));

  // Outside markup is shown as the characters it is.
  bool literal = false;
  for (QWidget* v : view.blockViews())
    if (auto* prose = qobject_cast<AskProseText*>(v)) literal |= prose->text() == QStringLiteral("A name such as <img src=x> &amp; stays.");
  EXPECT_TRUE(literal);
  EXPECT_NE(qobject_cast<AskMarkerView*>(view.blockViews().last()), nullptr);
}

TEST(AskMarkdownView, ChipsFollowTheStoreWithoutParsingAgainAndClicksOpenOnlyLiveTargets) {
  AskHarness h;
  ProcessListViewModel& store = h.start({running(42, QStringLiteral("web")), running(7, QStringLiteral("db"))});
  AskMarkdownView view(QStringLiteral("Look at [[pid:42]] and [[pid:7]]."), store, snapshot());
  view.resize(600, 400);
  view.show();
  auto* prose = qobject_cast<AskProseText*>(view.blockViews()[0]);
  ASSERT_NE(prose, nullptr);
  EXPECT_TRUE(prose->text().contains(QStringLiteral("web · 42")));

  store.setMode(AppMode::ask);
  clickText(*prose, QStringLiteral("web"));
  EXPECT_EQ(store.mode(), AppMode::processes);
  EXPECT_EQ(store.selection(), std::optional<qint32>(42));

  const QList<QWidget*> before = view.blockViews();
  h.rescan({running(7, QStringLiteral("db"))});
  ASSERT_TRUE(testsupport::waitUntil([&] { return prose->text().contains(QStringLiteral("PID 42")); }));
  EXPECT_EQ(view.blockViews(), before);

  // The chip of the ended process does nothing.
  store.setMode(AppMode::ask);
  store.setSelection(std::nullopt);
  clickText(*prose, QStringLiteral("PID 42"));
  EXPECT_EQ(store.mode(), AppMode::ask);
  EXPECT_EQ(store.selection(), std::nullopt);
}

TEST(AskMarkdownView, AnAnswerOutOfSightCatchesUpWhenScrolledBackIntoView) {
  AskHarness h;
  ProcessListViewModel& store = h.start({running(42, QStringLiteral("web")), running(7, QStringLiteral("db"))});
  QScrollArea scroll;
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  auto* spacer = new QWidget;
  spacer->setFixedHeight(3000);
  layout->addWidget(spacer);
  auto* view = new AskMarkdownView(QStringLiteral("Look at [[pid:42]] and [[pid:7]]."), store, std::nullopt);
  layout->addWidget(view);
  scroll.setWidgetResizable(true);
  scroll.setWidget(column);
  scroll.resize(500, 300);
  scroll.show();
  auto* prose = qobject_cast<AskProseText*>(view->blockViews()[0]);
  ASSERT_NE(prose, nullptr);
  ASSERT_TRUE(prose->text().contains(QStringLiteral("web · 42")));

  h.rescan({running(7, QStringLiteral("db"))});
  EXPECT_TRUE(h.idle());
  scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
  EXPECT_TRUE(testsupport::waitUntil([&] { return prose->text().contains(QStringLiteral("PID 42")); }));
}

TEST(AskMarkdownView, HostileAnswersAreDrawnInViewsBoundedByWhatTheyShow) {
  AskHarness h;
  ProcessListViewModel& store = h.start({running(42, QStringLiteral("web"))});
  const auto lines = [](int count, const QString& pattern) {
    QString text;
    for (int i = 1; i <= count; ++i) text += pattern.arg(i);
    return text;
  };
  struct Case {
    const char* name;
    QString answer;
    int markers;      // live marker views
    int tables;       // table views
    QString lastText; // shown in the last prose sheet
  };
  const Case cases[] = {
      {"one paragraph of 2,000 chips (and the table of their processes)", QStringLiteral("See ") + lines(2000, QStringLiteral("[[pid:%1]] ")), 1, 0, QStringLiteral("PID 2000")},
      {"3,000 list markers", lines(3000, QStringLiteral("[[processes:%1,7]]\n")), AskMarkdownView::kLiveMarkers, 0,
       QStringLiteral("PID 3000")},
      {"3,000 list items", lines(3000, QStringLiteral("- item %1\n")), 0, 0, QStringLiteral("item 3000")},
      {"3,000 paragraphs", lines(3000, QStringLiteral("para %1\n\n")), 0, 0, QStringLiteral("para 3000")},
      {"a wide table", QStringLiteral("| a |\n|---|\n|") + QStringLiteral(" x |").repeated(400) + QStringLiteral("\n") +
                           lines(99, QStringLiteral("| %1 |\n")),
       0, 1, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AskMarkdownView view(c.answer, store, std::nullopt);
    int markers = 0;
    int tables = 0;
    AskProseText* last = nullptr;
    for (QWidget* v : view.blockViews()) {
      markers += qobject_cast<AskMarkerView*>(v) != nullptr;
      tables += qobject_cast<AskTableView*>(v) != nullptr;
      if (auto* prose = qobject_cast<AskProseText*>(v)) {
        last = prose;
        EXPECT_LE(prose->sheet().characters(), AskMarkdownView::kSheetChars + 200);
      }
    }
    EXPECT_EQ(markers, c.markers);
    EXPECT_EQ(tables, c.tables);
    // Every view holds many blocks' worth: the widget count does not grow with the answer.
    EXPECT_LE(view.blockViews().size(), c.answer.size() / 1000 + c.markers + 2);
    EXPECT_LE(view.findChildren<QTextEdit*>().size(), c.answer.size() / 1000 + 2 + 4 * c.markers);
    if (!c.lastText.isEmpty()) {
      ASSERT_NE(last, nullptr);
      EXPECT_TRUE(last->text().contains(c.lastText)) << last->text().right(80).toStdString();
    }
  }
}

TEST(AskMarkdownView, ALongAnswerMadeInTurnsIsReadAwayFromTheGuiThread) {
  AskHarness h;
  ProcessListViewModel& store = h.start({running(42, QStringLiteral("web"))});
  QString answer = QStringLiteral("See ");
  int last = 0;
  while (answer.size() <= AskMarkdownView::kReadHereChars) answer += QStringLiteral("[[pid:%1]] ").arg(++last);
  const QString lastChip = QStringLiteral("PID %1").arg(last);
  const auto lastProse = [](const AskMarkdownView& view) -> AskProseText* {
    AskProseText* found = nullptr;
    for (QWidget* v : view.blockViews())
      if (auto* prose = qobject_cast<AskProseText*>(v)) found = prose;
    return found;
  };

  // Made in turns: nothing is made until the reading is in, then the views follow in turns.
  {
    AskMarkdownView view(answer, store, std::nullopt, {}, AskMarkdownView::Making::inTurns);
    QSignalSpy read(&view, &AskMarkdownView::answerRead);
    EXPECT_TRUE(view.isReading());
    EXPECT_FALSE(view.isComplete());
    EXPECT_FALSE(view.makeMore(QDeadlineTimer(1000)));
    EXPECT_TRUE(view.blockViews().isEmpty());
    ASSERT_TRUE(testsupport::waitUntil([&] { return read.count() == 1; }));
    EXPECT_FALSE(view.isReading());
    while (!view.makeMore(QDeadlineTimer(20))) {
    }
    ASSERT_NE(lastProse(view), nullptr);
    EXPECT_TRUE(lastProse(view)->text().contains(lastChip));
    EXPECT_EQ(view.blockCount(), AskMarkdownView(answer, store, std::nullopt).blockCount());
  }
  // Asked for all of it at once, it waits for the reading.
  {
    AskMarkdownView view(answer, store, std::nullopt, {}, AskMarkdownView::Making::inTurns);
    EXPECT_TRUE(view.makeMore(QDeadlineTimer(QDeadlineTimer::Forever)));
    EXPECT_TRUE(view.isComplete());
    ASSERT_NE(lastProse(view), nullptr);
    EXPECT_TRUE(lastProse(view)->text().contains(lastChip));
  }
  // Gone while it is read: the reading stops and its result lands nowhere.
  for (int i = 0; i < 3; ++i) delete new AskMarkdownView(answer, store, std::nullopt, {}, AskMarkdownView::Making::inTurns);
  answerPool()->waitForDone();
  QCoreApplication::processEvents();
}

namespace {

// A table of `columns` columns and `rows` rows whose first cell names its row, each row cell
// `cell` long.
QString bigTable(int columns, int rows, const QString& cell = QStringLiteral("cell")) {
  QString text = QStringLiteral("|") + QStringLiteral(" h |").repeated(columns) + QStringLiteral("\n|") +
                 QStringLiteral("---|").repeated(columns) + QLatin1Char('\n');
  for (int r = 1; r <= rows; ++r)
    text += QStringLiteral("| row %1 |").arg(r) + (QLatin1Char(' ') + cell + QStringLiteral(" |")).repeated(columns - 1) +
            QLatin1Char('\n');
  return text;
}

AskTableView* tableOf(const AskMarkdownView& view) {
  for (QWidget* v : view.blockViews())
    if (auto* table = qobject_cast<AskTableView*>(v)) return table;
  return nullptr;
}

}  // namespace

TEST(AskMarkdownView, AHugeTableIsMadeASliceOfRowsPerStepAndEndsComplete) {
  AskHarness h;
  ProcessListViewModel& store = h.start({running(42, QStringLiteral("web"))});
  const QString answer = bigTable(40, 300);
  QScrollArea scroll;
  scroll.setWidgetResizable(true);
  scroll.resize(900, 600);
  scroll.show();
  auto* view = new AskMarkdownView(answer, store, std::nullopt, {}, AskMarkdownView::Making::inTurns);
  scroll.setWidget(view);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !view->isReading(); }));

  // An expired deadline makes one step per call: the table is shown with its first rows, then
  // grows a slice at a time.
  while (!tableOf(*view)) view->makeMore(QDeadlineTimer(0));
  AskTableView* table = tableOf(*view);
  ASSERT_FALSE(table->isComplete());
  EXPECT_EQ(table->slices().size(), 1);
  QList<qsizetype> rowsMade{table->rowColours().size()};
  while (!view->makeMore(QDeadlineTimer(0))) rowsMade.append(table->rowColours().size());
  rowsMade.append(table->rowColours().size());
  EXPECT_EQ(table->slices().size(), rowsMade.size());
  for (qsizetype i = 1; i < rowsMade.size(); ++i) EXPECT_GT(rowsMade[i], rowsMade[i - 1]) << "step " << i;

  // In the end, the whole capped table: the header and 200 rows in the colours of one table,
  // 8 columns and the fold said in the header, the rows left out said under it.
  ASSERT_TRUE(table->isComplete());
  EXPECT_EQ(table->shown().kept, AskTableView::kMaxColumns);
  EXPECT_EQ(table->shown().folded, 32);
  EXPECT_EQ(table->shown().rows, AskTableView::kMaxRows);
  EXPECT_EQ(table->cellText(0, AskTableView::kMaxColumns), AskTableView::foldedText(32));
  const QList<QColor> colours = table->rowColours();
  ASSERT_EQ(colours.size(), 1 + AskTableView::kMaxRows);
  for (qsizetype row = 1; row < colours.size(); ++row)
    EXPECT_EQ(colours[row], row % 2 == 0 ? Theme::bgRowAlt() : Theme::bgPanel()) << "row " << row;
  for (int row = 1; row <= AskTableView::kMaxRows; ++row)
    ASSERT_EQ(table->cellText(row, 0), QStringLiteral("row %1").arg(row));
  EXPECT_TRUE(table->cellText(AskTableView::kMaxRows, AskTableView::kMaxColumns).startsWith(QStringLiteral("cell | cell")));
  EXPECT_TRUE(table->slices().last()->text().endsWith(QStringLiteral("and 100 more rows")));
  for (AskProseText* slice : table->slices()) {
    EXPECT_TRUE(slice->isVisible());
    EXPECT_EQ(slice->width(), table->width());
  }
}

TEST(AskMarkdownView, ALongAnswerKeepsOnlyTheTextNearTheViewportLaidOut) {
  QString paragraphs;
  for (int i = 1; paragraphs.size() <= AskMarkdownView::kParkChars; ++i)
    paragraphs += QStringLiteral("Paragraph %1 says a little about the machine and goes on for a line or so.\n\n").arg(i);
  paragraphs += QStringLiteral("The last one names [[pid:42]].\n");
  struct Case {
    const char* name;
    QString answer;
    QString first;  // in the first text view
    QString last;   // in the last one, once the process it names has ended
  };
  const Case cases[] = {
      {"paragraphs", paragraphs, QStringLiteral("Paragraph 1 says"), QStringLiteral("PID 42")},
      {"a table's slices", bigTable(40, 300), QStringLiteral("row 1"), QStringLiteral("and 100 more rows")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AskHarness h;
    ProcessListViewModel& store = h.start({running(42, QStringLiteral("web")), running(7, QStringLiteral("db"))});
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.resize(700, 400);
    // Under the answer, a row taller than the viewport and its margin.
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* view = new AskMarkdownView(c.answer, store, std::nullopt);
    layout->addWidget(view);
    auto* below = new QWidget;
    below->setFixedHeight(900);
    layout->addWidget(below);
    scroll.setWidget(column);
    scroll.show();
    const QList<AskProseText*> sheets = view->findChildren<AskProseText*>();
    QList<QWidget*> views(sheets.cbegin(), sheets.cend());
    views.append(below);
    ASSERT_GE(sheets.size(), 4);
    QScrollBar* bar = scroll.verticalScrollBar();
    const auto settled = [&] { return sheetsinsight::laidOutNear(scroll.viewport(), sheets); };
    ASSERT_TRUE(testsupport::waitUntil(settled));
    EXPECT_FALSE(sheets.first()->isParked());
    EXPECT_TRUE(sheets.first()->text().contains(c.first));
    ASSERT_TRUE(sheets.last()->isParked());
    EXPECT_TRUE(sheets.last()->text().isEmpty());

    // A parked view follows the store too, and shows it once laid out again.
    h.rescan({running(7, QStringLiteral("db"))});
    EXPECT_TRUE(h.idle());
    bar->setValue(bar->maximum() - 700);
    ASSERT_TRUE(testsupport::waitUntil([&] { return settled() && sheets.first()->isParked(); }));
    EXPECT_TRUE(sheets.last()->text().contains(c.last)) << sheets.last()->text().right(80).toStdString();

    // Narrower, the parked views stand at a guess of their height; scrolling up from the row
    // below, each is laid out at its true height as it comes near, and what is in sight (that
    // row, then the answer) does not move.
    bar->setValue(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return settled() && sheets.last()->isParked(); }));
    scroll.resize(500, 400);
    ASSERT_TRUE(testsupport::waitUntil([&] { return settled() && sheets.last()->width() < 500; }));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(testsupport::waitUntil([&] { return settled() && sheets.last()->isParked(); }));
    while (bar->value() > 0) {
      bar->setValue(bar->value() - 300);
      const auto [inSight, top] = sheetsinsight::firstInSight(scroll.viewport(), views);
      ASSERT_NE(inSight, nullptr);
      ASSERT_TRUE(testsupport::waitUntil(settled));
      EXPECT_EQ(sheetsinsight::placeIn(scroll.viewport(), inSight).top(), top) << "at " << bar->value();
    }
    EXPECT_TRUE(sheets.first()->text().contains(c.first));
    EXPECT_EQ(sheets.first()->height(), qCeil(sheets.first()->document()->size().height()));
  }
}

TEST(AskMarkdownView, ManySmallBlocksStandInRunsAndFarRunsLetTheirViewsGo) {
  AskHarness h;
  ProcessListViewModel& store = h.start({running(42, QStringLiteral("web")), running(7, QStringLiteral("db"))});
  constexpr int kPairs = 300;
  QString answer;
  for (int i = 1; i <= kPairs; ++i)
    answer += QStringLiteral("```\nls %1\n```\n\n| row | who |\n|---|---|\n| row %1 | [[pid:42]] |\n\n").arg(i);
  QScrollArea scroll;
  scroll.setWidgetResizable(true);
  scroll.resize(700, 400);
  auto* view = new AskMarkdownView(answer, store, std::nullopt);
  scroll.setWidget(view);
  scroll.show();
  ASSERT_GE(view->blockCount(), 2 * kPairs);
  // Runs of a bounded number of blocks: a new block lays out its run and the column of runs.
  EXPECT_LE(view->chunks().size(), 2 * kPairs / (AskBlockChunk::kChunkParts / 2) + 2);
  // The runs of small blocks (the table of the processes the chips name is a run of its own).
  QList<AskBlockChunk*> chunks;
  for (AskBlockChunk* chunk : view->chunks())
    if (chunk->isSmall()) chunks.append(chunk);
  QScrollBar* bar = scroll.verticalScrollBar();
  const auto settled = [&] { return sheetsinsight::laidOutNear(scroll.viewport(), chunks); };
  ASSERT_TRUE(testsupport::waitUntil(settled));
  const int range = bar->maximum();
  EXPECT_FALSE(chunks.first()->isParked());
  ASSERT_TRUE(chunks.last()->isParked());
  EXPECT_TRUE(chunks.last()->views().isEmpty());
  // Far runs keep their parts, not their views.
  EXPECT_LT(view->findChildren<AskCodeBlock*>().size(), kPairs / 4);
  EXPECT_LT(view->findChildren<AskTableView*>().size(), kPairs / 4);

  const auto cellsOf = [](const AskBlockChunk* chunk) {
    QStringList cells;
    for (QWidget* v : chunk->views())
      if (auto* table = qobject_cast<AskTableView*>(v)) cells.append(table->cellText(1, 0));
    return cells;
  };
  EXPECT_EQ(cellsOf(chunks.first()).value(0), QStringLiteral("row 1"));

  // Made again as they come near, at the height they stood at.
  bar->setValue(bar->maximum());
  ASSERT_TRUE(testsupport::waitUntil([&] { return settled() && chunks.first()->isParked(); }));
  EXPECT_EQ(bar->maximum(), range);
  const QStringList last = cellsOf(chunks.last());
  ASSERT_FALSE(last.isEmpty());
  EXPECT_EQ(last.last(), QStringLiteral("row %1").arg(kPairs));
  AskCodeBlock* code = chunks.last()->views().value(chunks.last()->views().size() - 2)->findChild<AskCodeBlock*>();
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->code(), QStringLiteral("ls %1").arg(kPairs));
}

// Made in turns once shown, as the transcript makes it, an answer of many small blocks begins
// its runs parked at an estimate of their height: a run far from sight is never made until it
// comes near, is then made from the store as it is, follows the store from then on, and what
// is in sight does not move when it takes its true height.
TEST(AskMarkdownView, RunsFarFromSightAreMadeOnlyAsTheyComeNear) {
  AskHarness h;
  ProcessListViewModel& store = h.start({running(42, QStringLiteral("web")), running(7, QStringLiteral("db"))});
  constexpr int kSteps = 300;
  QString answer;
  for (int i = 1; i <= kSteps; ++i)
    answer += QStringLiteral("```\nls %1\n```\n\n| row | who |\n|---|---|\n| row %1 | [[pid:42]] |\n\nStep %1 names [[pid:7]].\n\n").arg(i);
  QScrollArea scroll;
  scroll.setWidgetResizable(true);
  scroll.resize(700, 400);
  // Under the answer, a row taller than the viewport and its margin.
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  auto* view = new AskMarkdownView(answer, store, std::nullopt, {}, AskMarkdownView::Making::inTurns);
  layout->addWidget(view);
  auto* below = new QWidget;
  below->setFixedHeight(900);
  layout->addWidget(below);
  scroll.setWidget(column);
  scroll.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
  while (!view->makeMore(QDeadlineTimer(3))) QCoreApplication::processEvents();
  ASSERT_GE(view->blockCount(), 3 * kSteps);

  QList<AskBlockChunk*> runs;
  for (AskBlockChunk* chunk : view->chunks())
    if (chunk->isSmall()) runs.append(chunk);
  ASSERT_GE(runs.size(), 10);
  QList<QWidget*> views(runs.cbegin(), runs.cend());
  views.append(below);
  const auto settled = [&] { return sheetsinsight::laidOutNear(scroll.viewport(), runs); };
  ASSERT_TRUE(testsupport::waitUntil(settled));
  QScrollBar* bar = scroll.verticalScrollBar();
  EXPECT_TRUE(runs.first()->wasMade());
  const qsizetype never = std::count_if(runs.cbegin(), runs.cend(), [](const AskBlockChunk* c) { return !c->wasMade(); });
  EXPECT_GE(never, runs.size() - 4);
  EXPECT_TRUE(runs.last()->views().isEmpty());
  EXPECT_LT(view->findChildren<AskCodeBlock*>().size(), kSteps / 4);
  EXPECT_LT(view->findChildren<AskTableView*>().size(), kSteps / 4);

  // The cells of a run's tables as shown, and the code of its code blocks.
  const auto cellsOf = [](const AskBlockChunk* chunk) {
    QStringList cells;
    for (QWidget* v : chunk->views())
      if (auto* table = qobject_cast<AskTableView*>(v)) cells.append(table->cellText(1, 0) + QLatin1Char('|') + table->cellText(1, 1));
    return cells;
  };
  const auto codeOf = [](const AskBlockChunk* chunk) {
    QStringList code;
    for (QWidget* v : chunk->views())
      if (auto* block = v->findChild<AskCodeBlock*>()) code.append(block->code());
    return code;
  };
  ASSERT_FALSE(cellsOf(runs.first()).isEmpty());
  EXPECT_TRUE(cellsOf(runs.first()).first().startsWith(QStringLiteral("row 1|"))) << cellsOf(runs.first()).first().toStdString();
  EXPECT_TRUE(cellsOf(runs.first()).first().contains(QStringLiteral("web"))) << cellsOf(runs.first()).first().toStdString();
  EXPECT_EQ(codeOf(runs.first()).value(0), QStringLiteral("ls 1"));

  // The process ends; the runs made from now on show it as the store has it, and from the foot
  // up each is made as it comes near without moving what is in sight (the row under the answer,
  // then the answer).
  h.rescan({running(7, QStringLiteral("db"))});
  EXPECT_TRUE(h.idle());
  bar->setValue(bar->maximum() - 700);
  ASSERT_TRUE(testsupport::waitUntil([&] { return settled() && runs.first()->isParked(); }));
  ASSERT_TRUE(runs.last()->wasMade());
  const QStringList last = cellsOf(runs.last());
  ASSERT_FALSE(last.isEmpty());
  EXPECT_TRUE(last.last().startsWith(QStringLiteral("row %1|").arg(kSteps)));
  EXPECT_TRUE(last.last().contains(QStringLiteral("PID 42"))) << last.last().toStdString();
  EXPECT_TRUE((codeOf(runs[runs.size() - 2]) + codeOf(runs.last())).contains(QStringLiteral("ls %1").arg(kSteps)));
  // Made, it follows the store.
  h.rescan({running(42, QStringLiteral("api")), running(7, QStringLiteral("db"))});
  ASSERT_TRUE(testsupport::waitUntil([&] { return cellsOf(runs.last()).last().contains(QStringLiteral("api")); })) << cellsOf(runs.last()).last().toStdString();

  while (bar->value() > 0) {
    bar->setValue(bar->value() - 300);
    const auto [inSight, top] = sheetsinsight::firstInSight(scroll.viewport(), views);
    ASSERT_NE(inSight, nullptr);
    ASSERT_TRUE(testsupport::waitUntil(settled));
    EXPECT_EQ(sheetsinsight::placeIn(scroll.viewport(), inSight).top(), top) << "at " << bar->value();
  }
  EXPECT_TRUE(std::all_of(runs.cbegin(), runs.cend(), [](const AskBlockChunk* c) { return c->wasMade(); }));
  EXPECT_EQ(codeOf(runs.first()).value(0), QStringLiteral("ls 1"));
  EXPECT_TRUE(cellsOf(runs.first()).first().contains(QStringLiteral("api")));
}

TEST(AskCodeBlock, ALongBlockIsMadeWholeLinesAPieceAtATime) {
  QString many;
  for (int n = 1; n <= 3000; ++n) many += QStringLiteral("line %1 of the code\n").arg(n);
  many.chop(1);
  const QString longLine = QString(3 * AskCodeBlock::kPieceChars, QLatin1Char('x'));
  struct Case {
    const char* name;
    QString code;
    int pieces;
  };
  const Case cases[] = {
      {"short", QStringLiteral("ss -ltnp\n\nkill 4021"), 1},
      {"3,000 lines", many, int(many.size() / AskCodeBlock::kPieceChars) + 1},
      {"a line longer than a piece, between others", QStringLiteral("a\n") + longLine + QStringLiteral("\nb\n\nc"), 3},
      {"one line longer than a piece", longLine, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AskCodeBlock block(c.code, AskCodeBlock::Making::inPieces);
    EXPECT_EQ(block.pieces().size(), 1);
    int steps = 1;
    while (!block.isComplete()) {
      block.makeMore();
      EXPECT_EQ(block.pieces().size(), ++steps);
    }
    EXPECT_EQ(block.pieces().size(), c.pieces);
    // The lines as written, none cut, each piece within its room unless it is one line.
    QStringList texts;
    for (const QLabel* piece : block.pieces()) {
      texts.append(piece->text());
      if (piece->text().contains(QLatin1Char('\n'))) {
        EXPECT_LE(piece->text().size(), AskCodeBlock::kPieceChars);
      }
    }
    EXPECT_EQ(texts.join(QLatin1Char('\n')), c.code);
    EXPECT_EQ(block.code(), c.code);
    // As tall as its lines, the same whether made at once or in pieces.
    AskCodeBlock whole(c.code);
    EXPECT_EQ(whole.pieces().size(), c.pieces);
    EXPECT_EQ(whole.height(), block.height());
  }
}
