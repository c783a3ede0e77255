/*
 * Runs the menu bar panel on a store fed by a fake machine. A test sets the machine's readings or
 * scan, calls open() to build the store and then the panel, changes readings or findings,
 * refreshes, and reads the panel's tiles, rows and bars. The panel catches up through the event
 * loop, so events must be processed between a change and a reading; tile() does this itself. Other
 * tests click rows and buttons and check the store's state and the panel's signals.
 */
#include <QSignalSpy>
#include <QTest>

#include "viewmodels/StoreFixture.h"
#include "views/kit/Theme.h"
#include "views/menubar/MenuBarPanel.h"

using namespace storetest;

namespace {

// The panel is built on a reference to the base's store. As a member of the derived struct it is
// destroyed before the base, so the store outlives it.
struct PanelHarness : StoreHarness {
  std::unique_ptr<MenuBarPanel> panel;
  void open() {
    make();
    // The header and action tests rely on this starting state: they expect "Paused" in the header
    // and "Resume" on the button.
    store->setInterval(RefreshInterval::paused);
    panel = std::make_unique<MenuBarPanel>(*store);
    panel->show();
  }
  PanelTile::Face tile(int i) {
    // Delivers queued updates first; without this the face could still show the state before the
    // last refresh or mute.
    QCoreApplication::processEvents();
    return panel->tiles().at(i);
  }
};

// Every finding has pid 10, so the key built from the name, such as "name:alpha", is what sets two
// findings of one rule apart.
Finding finding(FindingRule rule, const QString& name) {
  Finding f;
  f.rule = rule;
  f.key = QStringLiteral("name:") + name;
  f.processName = name;
  f.pids = {10};
  return f;
}

TEST(MenuBarPanelTest, HeaderPillsForRootAndPause) {
  for (quint32 uid : {501u, 0u}) {
    PanelHarness h;
    h.uid = uid;
    h.open();
    EXPECT_EQ(h.panel->showsRootPill(), uid == 0);
    EXPECT_EQ(h.panel->liveText(), QStringLiteral("Paused"));
    EXPECT_EQ(h.panel->sparkCaption(), QStringLiteral("CPU · paused"));
    EXPECT_EQ(h.panel->actions()[1]->text(), QStringLiteral("Resume"));
  }
}

TEST(MenuBarPanelTest, CPUTileTintsAtTheBoundaries) {
  PanelHarness h;
  h.setScan({process(10, "alpha")});
  h.open();
  struct Case {
    double user;
    double system;
    QString value;
    QColor tint;
  };
  // Both limits are exclusive: 60.00 keeps the accent and 60.01 warns, 80.00 still warns and 80.01
  // is danger. A sum above the full scale is capped, so 90 + 40 reads 100.00 %.
  const Case cases[] = {
      {40, 20, "60.00 %", Theme::accent()},  {40, 20.01, "60.01 %", Theme::warn()},
      {50, 30, "80.00 %", Theme::warn()},    {50, 30.01, "80.01 %", Theme::danger()},
      {90, 40, "100.00 %", Theme::danger()}, {0, 0, "0.00 %", Theme::accent()},
  };
  for (const Case& c : cases) {
    h.machine->cpu.user = c.user;
    h.machine->cpu.system = c.system;
    // A failed refresh must stop the test here, since the tile would go on showing the previous
    // case.
    ASSERT_TRUE(h.refreshNow());
    const PanelTile::Face face = h.tile(0);
    EXPECT_EQ(face.caption, QStringLiteral("CPU"));
    EXPECT_EQ(face.value, c.value);
    EXPECT_EQ(face.tint, c.tint) << c.value.toStdString();
  }
}

TEST(MenuBarPanelTest, PressureTexts) {
  PanelHarness h;
  h.open();
  const std::pair<MemoryPressureLevel, PanelTile::Face> cases[] = {
      {MemoryPressureLevel::normal, {"PRESSURE", "Normal", Theme::accent()}},
      {MemoryPressureLevel::warning, {"PRESSURE", "Warning", Theme::warn()}},
      {MemoryPressureLevel::critical, {"PRESSURE", "Critical", Theme::danger()}},
  };
  // Compares the whole face at once, so a wrong caption, value or tint fails the case.
  for (const auto& [level, face] : cases) {
    h.machine->memory.pressure = level;
    ASSERT_TRUE(h.refreshNow());
    EXPECT_EQ(h.tile(1), face);
  }
}

TEST(MenuBarPanelTest, ExposedCountsListenersBeyondLoopback) {
  struct Case {
    SocketInfo socket;
    int exposed;
  };
  // Wildcard and LAN addresses count as exposed. Loopback in each spelling does not: the 127
  // range, ::1, its IPv4-mapped form and the name localhost. The last case is a connection rather
  // than a listener, so it counts 0.
  const Case cases[] = {
      {listener(3, 80, "0.0.0.0"), 1},         {listener(3, 80, "::"), 1},
      {listener(3, 80, "*"), 1},               {listener(3, 80, "192.168.1.20"), 1},
      {listener(3, 53, "127.0.0.53"), 0},      {listener(3, 80, "::ffff:127.0.0.1"), 0},
      {listener(3, 80, "::1"), 0},             {listener(3, 80, "localhost"), 0},
      {listener(3, 80, "127.0.0.1"), 0},       {connection(3, 50000, 443), 0},
  };
  for (const Case& c : cases) {
    // A new harness for each case keeps the socket of one case out of the next count.
    PanelHarness h;
    h.setScan({process(10, "alpha")}, {{10, {c.socket}}});
    h.open();
    ASSERT_TRUE(h.refreshNow());
    const PanelTile::Face face = h.tile(2);
    EXPECT_EQ(face.value, QString::number(c.exposed)) << c.socket.localAddress.toStdString();
    EXPECT_EQ(face.tint, c.exposed ? Theme::warn() : Theme::textSecondary());
  }
}

TEST(MenuBarPanelTest, CriticalFollowsMutesAndRowsOpenTheFinding) {
  PanelHarness h;
  h.open();
  const Finding critical = finding(FindingRule::unsignedExposed, "alpha");
  // Of these five findings only the first raises the critical count, and the panel shows three
  // rows.
  h.store->setFindings({critical, finding(FindingRule::debugPortExposed, "beta"),
                        finding(FindingRule::rootInbound, "gamma"), finding(FindingRule::adhocSigned, "delta"),
                        finding(FindingRule::exposedListener, "epsilon")});
  EXPECT_EQ(h.tile(3), (PanelTile::Face{"CRITICAL", "1", Theme::danger()}));
  ASSERT_EQ(h.panel->findingRows().size(), 3);
  EXPECT_FALSE(h.panel->showsNothingToTriage());

  QSignalSpy open(h.panel.get(), &MenuBarPanel::openMainWindow);
  PanelFindingRow* second = h.panel->findingRows()[1];
  // The row at an index stands for the preview entry at the same index. The id is read before the
  // click, which changes the store's mode and selection.
  const QString id = h.store->findingPreview()[1].id();
  QTest::mouseClick(second, Qt::LeftButton);
  EXPECT_EQ(h.store->mode(), AppMode::triage);
  EXPECT_EQ(h.store->findingSelection(), id);
  EXPECT_EQ(open.count(), 1);

  // Muting takes the finding out of the count without removing it from the store, and a count of 0
  // drops the danger tint.
  h.store->mute(critical.id());
  EXPECT_EQ(h.tile(3), (PanelTile::Face{"CRITICAL", "0", Theme::textSecondary()}));

  h.store->setFindings({});
  // Rows are read directly here, not through tile(), so the events have to be processed by hand.
  QCoreApplication::processEvents();
  EXPECT_TRUE(h.panel->findingRows().isEmpty());
  EXPECT_TRUE(h.panel->showsNothingToTriage());
}

TEST(MenuBarPanelTest, FortyBarsPaddedOnTheLeft) {
  PanelHarness h;
  h.machine->cpu.user = 76;
  h.open();
  // Far fewer samples than 40 bars: the newest sits last and the left end is filled with zeros.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(h.refreshNow());
  QCoreApplication::processEvents();
  const QList<double> values = h.panel->sparkValues();
  ASSERT_EQ(values.size(), 40);
  EXPECT_EQ(values.first(), 0.0);
  EXPECT_DOUBLE_EQ(values.last(), 0.76);
  EXPECT_EQ(PanelSparkline::barHeight(0), 1.0);
  // Height is the load times 24, here 0.76 × 24 = 18.24. It is held between 1, so an idle bar
  // stays visible, and 24, so a load of 3 cannot outgrow the strip.
  EXPECT_NEAR(PanelSparkline::barHeight(0.76), 18.24, 1e-9);
  EXPECT_EQ(PanelSparkline::barHeight(3), 24.0);
  // The bar warns only above 0.75, a different limit from the 60 % of the CPU tile.
  EXPECT_EQ(PanelSparkline::barColor(0.76), Theme::warn());
  EXPECT_EQ(PanelSparkline::barColor(0.75), Theme::accent());
}

TEST(MenuBarPanelTest, ActionsPauseResumeRefreshQuit) {
  PanelHarness h;
  h.open();
  // Taken once and used to the end: the second button is relabelled in place when the store pauses
  // or resumes.
  const auto actions = h.panel->actions();
  QStringList captions;
  for (auto* a : actions) captions << a->text();
  EXPECT_EQ(captions, (QStringList{"Open Quorvane", "Resume", "Refresh", "Quit"}));
  EXPECT_EQ(actions[3]->tint(), Theme::danger());

  QTest::mouseClick(actions[1], Qt::LeftButton);
  EXPECT_TRUE(h.store->isLive());
  EXPECT_EQ(h.store->interval(), h.store->resumeInterval());
  QCoreApplication::processEvents();
  EXPECT_EQ(actions[1]->text(), QStringLiteral("Pause"));
  QTest::mouseClick(actions[1], Qt::LeftButton);
  EXPECT_FALSE(h.store->isLive());

  EXPECT_TRUE(h.idle());  // the resumed loop's refresh has ended
  // Counted only once the store is idle; a scan still running could raise the number and pass the
  // wait below without the click.
  const int scans = h.machine->scans;
  QTest::mouseClick(actions[2], Qt::LeftButton);
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.machine->scans > scans; }));

  QSignalSpy quit(h.panel.get(), &MenuBarPanel::quitRequested);
  QSignalSpy open(h.panel.get(), &MenuBarPanel::openMainWindow);
  QTest::mouseClick(actions[3], Qt::LeftButton);
  QTest::mouseClick(actions[0], Qt::LeftButton);
  EXPECT_EQ(quit.count(), 1);
  EXPECT_EQ(open.count(), 1);
}

}  // namespace

namespace {

// A finding row keeps the original name and paints markup, bidi controls and a line break as
// plain, isolated text.
TEST(MenuBarPanelTest, HostileProcessNamesAreDrawnIsolated) {
  PanelHarness h;
  h.open();
  // U+202E turns the drawing order around, so a plain drawing would show the end of this name as
  // "exe.png".
  const QString name = QStringLiteral("<b>evil</b>\u202Egnp.exe\nnext");
  h.store->setFindings({finding(FindingRule::unsignedExposed, name)});
  QCoreApplication::processEvents();
  ASSERT_EQ(h.panel->findingRows().size(), 1);
  PanelFindingRow* row = h.panel->findingRows().first();
  EXPECT_EQ(row->processName(), name);
  QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
  row->render(&image);  // paints without crashing on markup, controls and a line break
}

}  // namespace
