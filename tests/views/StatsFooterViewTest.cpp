/*
 * Drives the stats footer through a store that reads a scripted machine. A test opens the harness,
 * picks a tab, writes figures into the machine and refreshes, and then reads the footer's meter,
 * chart and columns. Other tests call the layout and padding functions directly, or compare what
 * is on the screen with a full redraw. The interval stays paused for most of this, so the tests
 * decide when figures change.
 */
#include <QAbstractButton>
#include <QFontMetricsF>
#include <QScreen>
#include <functional>

#include "viewmodels/StoreFixture.h"
#include "services/Format.h"
#include "views/kit/Fonts.h"
#include "views/kit/Theme.h"
#include "views/main/StatsFooterView.h"

using namespace storetest;

namespace {

// The footer holds on to the store it is built from. As a member of the derived struct it is
// destroyed before the base's members, so it never outlives that store.
struct FooterHarness : StoreHarness {
  std::unique_ptr<StatsFooterView> footer;
  void open() {
    // The scan comes before make(), and its two entries are what the "Processes" row later counts
    // as 2.
    setScan({process(10, "alpha"), process(11, "beta")});
    make();
    // Paused before the footer exists, so that no timed refresh slips in between a test's changes
    // and its own refreshNow().
    store->setInterval(RefreshInterval::paused);
    footer = std::make_unique<StatsFooterView>(*store);
    footer->resize(1200, StatsFooterView::kHeight);
  }
};

TEST(StatsFooter, CPUValuesAndTintsAtTheBoundaries) {
  FooterHarness h;
  h.open();
  h.store->setStatsTab(StatsTab::cpu);
  struct Case {
    double user;
    double system;
    QString value;
    QColor tint;
    double fraction;
  };
  // The limits belong to the calmer colour: 60 is still accent and 60.5 warns, 80 still warns and
  // 80.5 is danger. The last case adds up to 130, which is capped at 100 % and a fraction of 1.
  const Case cases[] = {
      {40, 20, "60.00 %", Theme::accent(), 0.6},  {40, 20.5, "60.50 %", Theme::warn(), 0.605},
      {50, 30, "80.00 %", Theme::warn(), 0.8},    {50, 30.5, "80.50 %", Theme::danger(), 0.805},
      {90, 40, "100.00 %", Theme::danger(), 1.0},
  };
  for (const Case& c : cases) {
    h.machine->cpu.user = c.user;
    h.machine->cpu.system = c.system;
    // An assertion, since after a failed refresh the footer would still show the previous case's
    // figures and the checks below would mislead.
    ASSERT_TRUE(h.refreshNow());
    const StatsFooterView::Meter meter = h.footer->meter();
    EXPECT_EQ(meter.title, QStringLiteral("CPU LOAD"));
    EXPECT_EQ(meter.value, c.value);
    EXPECT_EQ(meter.tint, c.tint) << c.value.toStdString();
    EXPECT_DOUBLE_EQ(meter.fraction, c.fraction);
    EXPECT_EQ(h.footer->chart().value, c.value);
  }
  h.machine->cpu.threads = 1234;
  // A partial thread count is marked by a plus sign, hence "1234+".
  h.machine->cpu.threadsArePartial = true;
  h.machine->cpu.loadAverage = {1.5, 0.25, 2};
  ASSERT_TRUE(h.refreshNow());
  const auto columns = h.footer->columns();
  EXPECT_EQ(columns[1][0], (StatsFooterView::Row{"Processes", "2", false}));
  EXPECT_EQ(columns[1][1].value, QStringLiteral("1234+"));
  EXPECT_EQ(columns[1][2].value, QStringLiteral("1.50  0.25  2.00"));
}

TEST(StatsFooter, MemoryUsedHighlightAndPressure) {
  FooterHarness h;
  h.open();
  h.store->setStatsTab(StatsTab::memory);
  struct Case {
    quint64 physical;
    quint64 used;
    bool highlight;
  };
  // Used memory is highlighted above 80 % of physical: 800 of 1000 isn't, 801 is. With physical 0
  // there is no share to compute, so there is no highlight either. That case must stay last,
  // because the checks after the loop read the state it leaves.
  const Case cases[] = {{1000, 800, false}, {1000, 801, true}, {0, 801, false}};
  for (const Case& c : cases) {
    h.machine->memory = MemorySnapshot{};
    h.machine->memory.physical = c.physical;
    h.machine->memory.used = c.used;
    h.machine->memory.pressure = MemoryPressureLevel::critical;
    ASSERT_TRUE(h.refreshNow());
    EXPECT_EQ(h.footer->columns()[0][1].label, QStringLiteral("Memory Used"));
    EXPECT_EQ(h.footer->columns()[0][1].highlight, c.highlight) << c.physical << " " << c.used;
    // The meter's text and tint come from the pressure level and not from the share used, so they
    // are the same in all three cases.
    EXPECT_EQ(h.footer->meter().value, QStringLiteral("Critical"));
    EXPECT_EQ(h.footer->meter().tint, Theme::danger());
  }
  // Physical 0: both fractions are 0.
  EXPECT_DOUBLE_EQ(h.footer->meter().fraction, 0.0);
  EXPECT_EQ(h.footer->chart().value, QStringLiteral("0.00 %"));
}

// Linux's own figures, and the compressed pools only where the kernel has them.
TEST(StatsFooter, MemoryFiguresAreLinuxOwn) {
  FooterHarness h;
  h.open();
  h.store->setStatsTab(StatsTab::memory);
  // value() gives an empty column for an index out of range, so a missing column fails the
  // comparison rather than crashing the test.
  auto labels = [&](int column) {
    QStringList out;
    for (const StatsFooterView::Row& row : h.footer->columns().value(column)) out.append(row.label);
    return out;
  };
  // A fresh snapshot has neither pool set, and both rows are absent.
  h.machine->memory = MemorySnapshot{};
  ASSERT_TRUE(h.refreshNow());
  EXPECT_EQ(labels(0), (QStringList{"Physical Memory", "Memory Used", "Available", "Swap Used"}));
  EXPECT_EQ(labels(1), (QStringList{"Buffers & Cache", "Shared"}));
  // Zero is not the same as unset: a pool that exists but is empty still gets its row.
  h.machine->memory.zswap = 0;
  h.machine->memory.zram = 2048;
  h.machine->memory.shared = 1024;
  ASSERT_TRUE(h.refreshNow());
  EXPECT_EQ(labels(1), (QStringList{"Buffers & Cache", "Shared", "Zswap Pool", "Zram"}));
  EXPECT_EQ(h.footer->columns()[1][3].value, Format::bytes(2048));
  for (const char* gone : {"App Memory", "Wired Memory", "Compressed"})
    EXPECT_FALSE(labels(0).contains(gone) || labels(1).contains(gone)) << gone;
}

TEST(StatsFooter, DiskMeterAndWindowLabel) {
  FooterHarness h;
  h.open();
  h.store->setStatsTab(StatsTab::disk);
  EXPECT_DOUBLE_EQ(h.footer->meter().fraction, 0.0);  // no history yet
  // With no history the chart still gets its 40 samples, all zero.
  EXPECT_EQ(h.footer->chart().samples, QList<double>(40, 0.0));
  EXPECT_EQ(h.footer->windowLabel(), QStringLiteral("paused"));
  // The label is the time that 40 samples span: 40 × 5 s = 200 s here, and 40 × 1 s = 40 s below.
  h.store->setInterval(RefreshInterval::five);
  EXPECT_EQ(h.footer->windowLabel(), QStringLiteral("200s"));
  h.store->setInterval(RefreshInterval::one);
  EXPECT_EQ(h.footer->windowLabel(), QStringLiteral("40s"));
  // Paused again so that no refresh timer is left running while the harness is torn down.
  h.store->setInterval(RefreshInterval::paused);
}

TEST(StatsFooter, PaddedKeepsTheLastFortyClampedAndRightAligned) {
  QList<double> shortHistory = {0.5, 1.5, -0.2};
  const QList<double> padded = StatsFooterView::padded(shortHistory);
  ASSERT_EQ(padded.size(), 40);
  // Three samples land at indices 37 to 39 behind 37 zeros. 1.5 is cut to 1 and -0.2 is raised to
  // 0.
  EXPECT_EQ(padded.mid(37), (QList<double>{0.5, 1.0, 0.0}));
  EXPECT_EQ(padded.first(), 0.0);
  QList<double> longHistory;
  for (int i = 0; i < 50; ++i) longHistory.append(i / 100.0);
  const QList<double> last = StatsFooterView::padded(longHistory);
  // Of the 50 values 0.00 to 0.49 the first ten are dropped, so the list starts at index 10, which
  // is 0.10.
  EXPECT_EQ(last.first(), 0.10);
  EXPECT_EQ(last.last(), 0.49);
}

TEST(StatsFooter, FallsBackToOneColumnOrNoneAsItNarrows) {
  FooterHarness h;
  h.open();
  struct Case {
    int width;
    int shown;
  };
  // Meters 270, chart 250, three gaps of 30 and 18 either side leave width - 646 for the figures:
  // two 180 columns 44 apart need 404, one needs 180.
  const Case cases[] = {{1200, 2}, {1050, 2}, {1049, 1}, {826, 1}, {825, 0}, {700, 0}};
  // 1050 - 646 = 404 just holds two columns and 1049 leaves one. 826 - 646 = 180 just holds one
  // and 825 leaves none.
  for (const Case& c : cases) {
    h.footer->resize(c.width, StatsFooterView::kHeight);
    EXPECT_EQ(h.footer->shownColumnCount(), c.shown) << c.width;
  }
}

TEST(StatsFooter, TheControlWritesTheTab) {
  FooterHarness h;
  h.open();
  // The click has to reach the store, and the footer has to follow the store's tab. No refresh is
  // needed for the titles to change.
  h.footer->tabButton(StatsTab::disk)->click();
  EXPECT_EQ(h.store->statsTab(), StatsTab::disk);
  EXPECT_EQ(h.footer->meter().title, QStringLiteral("DISK THROUGHPUT"));
  h.footer->tabButton(StatsTab::cpu)->click();
  EXPECT_EQ(h.footer->chart().title, QStringLiteral("CPU LOAD"));
}

// Refreshes repaint only the figures. Whatever they left alone must still be right: after every
// change the screen (the window's backing store) equals a fresh drawing of the footer.
TEST(StatsFooter, TheScreenMatchesAFreshDrawingAfterEveryChange) {
  FooterHarness h;
  h.open();
  h.footer->show();
  EXPECT_TRUE(h.idle());
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  // The steps build on each other, so their order matters. Wide figures come before narrow ones,
  // because digits left over from the wider text would show up as a difference. At width 760 only
  // 114 remain for the columns, so the disk steps run with none shown.
  const Step steps[] = {
      {"a quiet machine", [&] { h.machine->cpu.user = 1; }},
      {"figures grow wide",
       [&] {
         h.machine->cpu.user = 97.25;
         h.machine->cpu.threads = 123456789;
         h.machine->cpu.loadAverage = {123.45, 67.89, 1000.5};
       }},
      {"figures shrink", [&] {
         h.machine->cpu.user = 0;
         h.machine->cpu.threads = 1;
         h.machine->cpu.loadAverage = {0, 0, 0};
       }},
      {"another tab", [&] { h.store->setStatsTab(StatsTab::memory); }},
      {"pressure moves", [&] {
         h.machine->memory.physical = 1000;
         h.machine->memory.used = 950;
         h.machine->memory.pressure = MemoryPressureLevel::critical;
       }},
      {"another interval", [&] { h.store->setInterval(RefreshInterval::five); }},
      {"narrower, paused", [&] {
         h.store->setInterval(RefreshInterval::paused);
         h.footer->resize(760, StatsFooterView::kHeight);
       }},
      {"the disk tab, narrow", [&] { h.store->setStatsTab(StatsTab::disk); }},
      {"disk figures", [&] {
         h.machine->disk.bytesReadPerSecond = 123456789;
         h.machine->disk.reads = 987654321;
       }},
      {"hidden while figures move", [&] {
         // The refresh after this step runs while the footer is hidden. Whatever it missed has to
         // be right once the next step shows it again.
         h.footer->hide();
         h.machine->disk.reads = 5;
       }},
      {"shown again", [&] { h.footer->show(); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    ASSERT_TRUE(h.refreshNow());
    if (!h.footer->isVisible()) continue;
    // This reads the pixels already on the screen, while grab() below has the widget draw itself
    // anew. A region that a partial repaint wrongly skipped differs between the two.
    const QImage shown = h.footer->screen()->grabWindow(h.footer->winId()).toImage();
    const QImage fresh = h.footer->grab().toImage();
    // Images in different formats don't compare as equal, so both are converted first, which also
    // leaves alpha out of it.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), fresh.convertToFormat(QImage::Format_RGB32));
  }
}

// A drawing made while a refresh's figures wait to be compared (a grab from the refresh's own
// callback) shows the new figures, and the comparison that follows leaves the screen right.
TEST(StatsFooter, ADrawingBeforeTheComparisonShowsTheNewFigures) {
  FooterHarness h;
  h.open();
  h.store->setStatsTab(StatsTab::cpu);
  h.footer->show();
  ASSERT_TRUE(h.refreshNow());
  // Both figures differ from those of the refresh above, so a drawing that still used the old ones
  // could not match.
  h.machine->cpu.user = 77.5;
  h.machine->cpu.loadAverage = {9.5, 8.25, 7};
  QImage early;
  bool done = false;
  // The callback runs as the refresh completes, and grabbing inside it catches the footer before
  // its comparison has run.
  h.store->refresh([&] {
    early = h.footer->grab().toImage();
    done = true;
  });
  ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
  // Lets the pending comparison finish before the screen is read. The early grab must neither have
  // shown old figures nor made the comparison skip its repaint.
  EXPECT_TRUE(h.idle());
  const QImage fresh = h.footer->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(early.convertToFormat(QImage::Format_RGB32), fresh);
  const QImage shown = h.footer->screen()->grabWindow(h.footer->winId()).toImage();
  EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), fresh);
}

}  // namespace

// A label and its figure are shown whole: the column grows to hold them rather than cutting the
// label ("Load A…").
TEST(StatsFooter, ColumnsGrowToHoldEachLabelBesideItsFigure) {
  // Labels and figures use different fonts, so each is measured with its own. These must be the
  // fonts columnWidth() measures with.
  const QFontMetricsF label(Fonts::system(11.5));
  const QFontMetricsF value(Fonts::monospaced(11.5));
  const struct {
    StatsFooterView::Row row;
  } cases[] = {{{QStringLiteral("Load Average"), QStringLiteral("2.41  1.87  1.52")}},
               {{QStringLiteral("Load Average"), QStringLiteral("112.41  101.87  99.52")}},
               {{QStringLiteral("Threads"), QStringLiteral("1834+")}}};
  for (const auto& c : cases) {
    const int width = StatsFooterView::columnWidth({c.row});
    // 180 is the least width, whatever the text. Beyond that a column needs the label, a gap of 12
    // and the figure.
    EXPECT_GE(width, 180);
    EXPECT_GE(width, label.horizontalAdvance(c.row.label) + 12 + value.horizontalAdvance(c.row.value))
        << c.row.value.toStdString();
  }
  // Wider columns leave less room: one column where two of the least width would fit.
  EXPECT_EQ(StatsFooterView::shownColumnCount(1050, QList<int>{180, 180}), 2);
  // The columns need 180 + 44 + 240 = 464 and the footer has 1050 - 646 = 404, so the second is
  // dropped.
  EXPECT_EQ(StatsFooterView::shownColumnCount(1050, QList<int>{180, 240}), 1);
}

// Shares and rates are differences between two readings, so after one reading there is nothing to
// show yet.
TEST(StatsFooter, FiguresOfTwoReadingsShowADashUntilTheSecond) {
  FooterHarness h;
  h.open();
  const QString dash = QStringLiteral("\u2014");
  struct Case {
    const char* name;
    StatsTab tab;
    bool measured;
    QString meter;
    QStringList firstColumn;  // values, in order
  };
  // The CPU column lists system, user and idle, and its meter adds the first two: 10 + 20 = 30.
  // The disk's counts 7 and 3 show after one reading, and just the rates wait for the second.
  const Case cases[] = {
      {"cpu, one reading", StatsTab::cpu, false, dash, {dash, dash, dash}},
      {"cpu, two readings", StatsTab::cpu, true, "30.00 %", {"10.00 %", "20.00 %", "70.00 %"}},
      {"disk, one reading", StatsTab::disk, false, dash, {"7", "3", dash, dash}},
      {"disk, two readings", StatsTab::disk, true, Format::bytesPerSecond(0),
       {"7", "3", Format::rate(0), Format::rate(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Field by field: the refresh reads the machine on its own thread between refreshes.
    h.machine->cpu.user = 20;
    h.machine->cpu.system = 10;
    h.machine->cpu.idle = 70;
    // The flag alone decides between dash and figure. The shares are filled in even in the
    // unmeasured case, so a footer that ignored the flag would show them.
    h.machine->cpu.sharesMeasured = c.measured;
    h.machine->disk.reads = 7;
    h.machine->disk.writes = 3;
    // The rates are zero in both disk cases: a measured zero must read as a zero rate and not as a
    // dash.
    h.machine->disk.readsPerSecond = 0;
    h.machine->disk.writesPerSecond = 0;
    h.machine->disk.bytesReadPerSecond = 0;
    h.machine->disk.bytesWrittenPerSecond = 0;
    h.machine->disk.ratesMeasured = c.measured;
    h.store->setStatsTab(c.tab);
    ASSERT_TRUE(h.refreshNow());
    EXPECT_EQ(h.footer->meter().value, c.meter);
    EXPECT_EQ(h.footer->chart().value, c.meter);
    const QList<StatsFooterView::Column> columns = h.footer->columns();
    QStringList values;
    for (const StatsFooterView::Row& row : columns.at(0)) values.append(row.value);
    EXPECT_EQ(values, c.firstColumn);
    // Counts read at once stay figures.
    EXPECT_NE(columns.at(1).at(0).value, dash);
  }
}
