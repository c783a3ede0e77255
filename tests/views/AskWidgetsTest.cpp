/*
 * Checks the small widgets of the ask views: the bars of the busiest processes, the port state
 * tiles, the answer tables, the key cap and the rounded box. Views of live data are built on the
 * store an AskHarness starts, and after a rescan the test calls refreshLive() before it reads them
 * again. Row building, tints and the empty table shape are asked of static functions without a
 * widget. The table limits come from the class's own constants, so those cases follow them.
 */
#include <QKeySequence>
#include <QLabel>
#include <QTest>

#include "views/ask/AskPortStatesView.h"
#include "views/ask/AskProseText.h"
#include "views/ask/AskRow.h"
#include "views/ask/AskTableView.h"
#include "views/ask/AskTopProcessesView.h"
#include "views/ask/KeyCap.h"
#include "views/kit/RoundedBox.h"
#include "views/kit/Theme.h"
#include "views/AskFixture.h"

using namespace answertest;
using Kind = AskTopProcessesView::Kind;

TEST(AskTopWidgets, BarsMeasureAgainstOneCoreOrTheLargestAndWarnFromHalfACore) {
  struct Row {
    qint32 pid;
    double bar;
    const char* value;
    QColor colour;
  };
  struct Case {
    const char* name;
    Kind kind;
    QList<ProcessEntry> processes;
    QList<Row> rows;
  };
  // CPU bars are scaled to 220 against the larger of 100 % and the busiest process: 40 % gives
  // 0.40 * 220 = 88, while 125 % beside 250 % gives 125 / 250 * 220 = 110. Memory bars are scaled
  // to 200 against the largest figure, so 100 MiB beside 400 MiB gives 50. The warning colour
  // starts at exactly 50.0 %, and 49.9 % pins the other side of that limit.
  const Case cases[] = {
      {"a process at 40 %",
       Kind::cpu,
       {running(1, "a", 40.0), running(2, "b", 49.9), running(3, "c", 50.0)},
       {{3, 110, "50.0%", Theme::warn()}, {2, 0.499 * 220, "49.9%", Theme::textSecondary()},
        {1, 88, "40.0%", Theme::textSecondary()}}},
      {"more than one core fills the bar",
       Kind::cpu,
       {running(1, "a", 250.0), running(2, "b", 125.0)},
       {{1, 220, "250.0%", Theme::warn()}, {2, 110, "125.0%", Theme::warn()}}},
      {"ties by the lower pid; idle and unknown left out",
       Kind::cpu,
       {running(9, "a", 5.0), running(4, "b", 5.0), running(5, "idle", 0.0), running(6, "unknown")},
       {{4, 11, "5.0%", Theme::textSecondary()}, {9, 11, "5.0%", Theme::textSecondary()}}},
      {"memory against the largest",
       Kind::memory,
       {running(1, "big", std::nullopt, 400ull << 20), running(2, "quarter", std::nullopt, 100ull << 20),
        running(3, "zero", std::nullopt, 0), running(4, "unknown")},
       {{1, 200, "400 MiB", Theme::textSecondary()}, {2, 50, "100 MiB", Theme::textSecondary()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<AskTopProcessesView::Row> rows = AskTopProcessesView::rows(c.kind, c.processes);
    // A wrong count ends the test here, since the loop below indexes both lists with the same i.
    ASSERT_EQ(rows.size(), c.rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].pid, c.rows[i].pid);
      EXPECT_NEAR(rows[i].barWidth, c.rows[i].bar, 0.01);
      EXPECT_EQ(rows[i].value, QString::fromUtf8(c.rows[i].value));
      EXPECT_EQ(rows[i].valueColour, c.rows[i].colour);
    }
  }
}

TEST(AskTopWidgets, FiveRowsAtMostOrTheEmptyTextAndRowsReveal) {
  AskHarness h;
  QList<ProcessEntry> six;
  // Process i has pid 100 + i, i % CPU and i MiB, so the busiest first are 106 down to 102, and
  // 101 is the one dropped.
  for (int i = 1; i <= 6; ++i) six.append(running(100 + i, QStringLiteral("p%1").arg(i), i * 1.0, quint64(i) << 20));
  ProcessListViewModel& store = h.start(six);
  AskTopProcessesView cpu(Kind::cpu, store);
  AskTopProcessesView memory(Kind::memory, store);
  EXPECT_EQ(cpu.shown().size(), 5);
  EXPECT_EQ(cpu.shown().first().pid, 106);
  EXPECT_TRUE(cpu.emptyLabel()->isHidden());

  // The mode and the search text start at values the click has to change, so a click that does
  // nothing cannot pass. Row 1 is pid 105.
  store.setMode(AppMode::ask);
  store.setSearchText(QStringLiteral("nomatch"));
  QTest::mouseClick(cpu.rowWidgets()[1], Qt::LeftButton);
  EXPECT_EQ(store.mode(), AppMode::processes);
  EXPECT_EQ(store.selection(), std::optional<qint32>(105));
  EXPECT_EQ(store.searchText(), QString());

  // Nothing busy, nothing sized: only the header and the empty text.
  h.rescan({running(1, QStringLiteral("idle"), 0.0, 0)});
  cpu.refreshLive();
  memory.refreshLive();
  EXPECT_TRUE(cpu.shown().isEmpty());
  EXPECT_TRUE(cpu.rowWidgets().isEmpty());
  EXPECT_FALSE(cpu.emptyLabel()->isHidden());
  EXPECT_EQ(cpu.emptyLabel()->text(), QStringLiteral("No process is using CPU right now."));
  EXPECT_EQ(memory.emptyLabel()->text(), QStringLiteral("No memory figures are available yet."));
  EXPECT_FALSE(memory.emptyLabel()->isHidden());
}

TEST(AskPortStates, TilesFollowTheStoreWithTheirTints) {
  AskHarness h;
  ProcessListViewModel& store = h.start({running(1, "a")}, {{1, {socket(3, 80, "0.0.0.0", "LISTEN", true),
                                                               socket(4, 81, "10.0.0.1", "ESTABLISHED", false),
                                                               socket(5, 82, "10.0.0.1", "TIME_WAIT", false)}}});
  AskPortStatesView view(store);
  ASSERT_EQ(view.shown().size(), 3);
  EXPECT_EQ(view.shown().first().state, QStringLiteral("LISTEN"));
  // A scan without processes leaves no sockets to count, so no tile may stay behind after the
  // refresh.
  h.rescan({});
  view.refreshLive();
  EXPECT_TRUE(view.shown().isEmpty());

  // The state is matched by its exact spelling: "LISTEN" gets the accent colour, "listen" the
  // tertiary text colour that TIME_WAIT has.
  const std::pair<const char*, QColor> tints[] = {{"LISTEN", Theme::accent()},
                                                  {"ESTABLISHED", Theme::info()},
                                                  {"CLOSE_WAIT", Theme::warn()},
                                                  {"TIME_WAIT", Theme::textTertiary()},
                                                  {"listen", Theme::textTertiary()}};
  for (const auto& [state, colour] : tints) EXPECT_EQ(AskPortStatesView::tint(QString::fromUtf8(state)), colour) << state;
}

TEST(AskTableView, RowsArePaddedToTheHeaderOnlyAndHeaderCellsAreReadToo) {
  QStringList read;
  const auto reader = [&read](const QString& text) {
    read.append(text);
    return InlineText::plainText(text);
  };
  // Row 0 of the table is the header and body rows start at 1. The body rows have two cells and
  // one cell under three headers, so cell (1, 2) exists only as padding and reads as an empty
  // string.
  AskTableView table({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                     {{QStringLiteral("1"), QStringLiteral("2")}, {QStringLiteral("<b>x</b>")}}, reader);
  EXPECT_EQ(table.shown().columns(), 3);
  EXPECT_EQ(table.cellText(0, 2), QStringLiteral("c"));
  EXPECT_EQ(table.cellText(1, 2), QString());
  EXPECT_EQ(table.cellText(2, 0), QStringLiteral("<b>x</b>"));  // never read as markup
  EXPECT_EQ(read.first(), QStringLiteral("a"));
  EXPECT_EQ(table.rowColours(), (QList<QColor>{Theme::bgRowAlt(), Theme::bgPanel(), Theme::bgRowAlt()}));
  // One text view, whatever the cell count.
  EXPECT_EQ(table.findChildren<AskProseText*>().size(), 1);

  AskTableView headerOnly({QStringLiteral("only")}, {});
  EXPECT_EQ(headerOnly.rowColours().size(), 1);
  EXPECT_EQ(AskTableView::shape({}, {}).columns(), 0);
}

TEST(AskTableView, WideAndLongTablesFoldIntoALastColumnAndACountedFoot) {
  const auto cells = [](int count, const QString& stem) {
    QStringList out;
    for (int i = 0; i < count; ++i) out.append(stem + QString::number(i));
    return out;
  };
  struct Case {
    const char* name;
    int header;
    QList<int> rows;  // cells per body row
    int columns;
    QString lastHeader;
    QString firstRowLast;
    qsizetype left;
  };
  const QList<int> many(AskTableView::kMaxRows + 7, 1);
  // Body cells past the header share one extra column: 400 cells under one header give 2 columns,
  // the last headed foldedText(399) and starting with "c1 | c2". A header past kMaxColumns is cut
  // there and its rest folded the same way, hence kMaxColumns + 1.
  const Case cases[] = {
      // The 1,425-byte answer: a header, one row of 400 cells, 99 of one.
      {"one wide row", 1, [] { QList<int> r{400}; r.append(QList<int>(99, 1)); return r; }(), 2,
       AskTableView::foldedText(399), QStringLiteral("c1 | c2"), 0},
      {"header wider than the cap", 20, {2}, AskTableView::kMaxColumns + 1,
       AskTableView::foldedText(20 - AskTableView::kMaxColumns), QString(), 0},
      {"a row one past the header", 2, {3, 1}, 3, AskTableView::foldedText(1), QStringLiteral("c2"), 0},
      {"rows past the cap", 2, many, 2, QStringLiteral("h1"), QString(), 7},
      {"fits", 3, {3, 3}, 3, QStringLiteral("h2"), QStringLiteral("c2"), 0},
  };
  for (const Case& c : cases) {
    QList<QStringList> rows;
    for (const int n : c.rows) rows.append(cells(n, QStringLiteral("c")));
    AskTableView table(cells(c.header, QStringLiteral("h")), rows);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table.shown().columns(), c.columns);
    EXPECT_EQ(table.shown().left, c.left);
    EXPECT_EQ(table.rowColours().size(), 1 + std::min<qsizetype>(c.rows.size(), AskTableView::kMaxRows));
    EXPECT_EQ(table.cellText(0, c.columns - 1), c.lastHeader);
    // A null string means that the case makes no claim about this cell. Only the start is
    // compared, because a cell folded from 399 texts goes on past "c1 | c2".
    if (!c.firstRowLast.isNull()) {
      EXPECT_EQ(table.cellText(1, c.columns - 1).left(c.firstRowLast.size()), c.firstRowLast);
    }
    // The foot belongs to the last text slice, and its count is expected only when seven rows were
    // left out.
    EXPECT_EQ(table.slices().last()->text().contains(QStringLiteral("and 7 more rows")), c.left == 7);
  }
}

TEST(KeyCap, ShowsTheBoundShortcutInTheDesktopsWords) {
  const QKeySequence send(Qt::CTRL | Qt::Key_Return);
  KeyCap cap(send);
  // The native text differs between platforms, so it is taken from Qt instead of written out; the
  // check after it rules out two empty strings agreeing.
  EXPECT_EQ(cap.text(), send.toString(QKeySequence::NativeText));
  EXPECT_FALSE(cap.text().isEmpty());
}

// A rounded box that clips its children (a table's frame), deleted from the event loop, reads
// nothing of itself once it is gone (AddressSanitizer sees a read of its overlay's guard).
TEST(AskWidgets, ABoxThatClipsItsChildrenIsDeletedLaterCleanly) {
  QPointer<RoundedBox> box = new RoundedBox(Qt::white, Qt::black, 8);
  box->clipChildren(Qt::black);
  box->show();
  box->deleteLater();
  // No event loop runs in the test, so the deferred deletion is delivered by hand; a null receiver
  // means the events of all objects.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(box.isNull());
}
