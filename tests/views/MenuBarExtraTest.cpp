#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include "viewmodels/StoreFixture.h"
#include "views/kit/Theme.h"
#include "views/menubar/MenuBarExtra.h"
#include "views/menubar/MenuBarPanel.h"
#include "views/menubar/MenuBarPanelParts.h"
#include "views/menubar/TrayIconPainter.h"

using namespace storetest;

namespace {

// A text is as wide as 0.6 of its pixel size per character.
qreal fakeAdvance(const QString& text, qreal pixelSize) { return 0.6 * pixelSize * text.size(); }

TEST(TrayIcon, FigureFillsTheWidthAndDropsThePercentWhenItWouldBeTooSmall) {
  struct Case {
    QString text;
    qreal width;
    qreal height;
    TrayIconPainter::Figure figure;
  };
  const Case cases[] = {
      // Fits as it is: the full height.
      {"7", 20, 20, {"7", 20, 1}},
      // "7%" at the full height is 1.2 × 20 = 24 wide: squeezed to 20 / 24, still full height.
      {"7%", 20, 20, {"7%", 20, 20 / 24.0}},
      // "100%" is 48 wide: squeezed to 0.75 it is 36, so in 19 it shrinks to 20 × 19 / 36 = 10.6,
      // under 0.7 × 20: the number alone, 36 wide, squeezed to 0.75, 20 × 19 / 27 high.
      {"100%", 19, 20, {"100", 20 * 19 / 27.0, 0.75}},
      // At 40 wide the "%" stays: squeezed to 40 / 48.
      {"100%", 40, 20, {"100%", 20, 40 / 48.0}},
      // The keep line: "42%" is 36 wide; at width w it is 20 × w / 27 high, 14 at w = 18.9.
      {"42%", 18.8, 20, {"42", 20, 18.8 / 24.0}},
      {"42%", 19.0, 20, {"42%", 20 * 19.0 / 27.0, 0.75}},
      // A count is never cut to nothing.
      {"1234", 10, 20, {"1234", 10 * 20 / 36.0, 0.75}},
      {"%", 5, 20, {"%", 5 * 20 / 9.0, 0.75}},
  };
  for (const Case& c : cases) {
    const TrayIconPainter::Figure f = TrayIconPainter::fit(c.text, c.width, c.height, fakeAdvance);
    EXPECT_EQ(f.text, c.figure.text) << c.text.toStdString() << " in " << c.width;
    EXPECT_NEAR(f.pixelSize, c.figure.pixelSize, 1e-9) << c.text.toStdString() << " in " << c.width;
    EXPECT_NEAR(f.stretch, c.figure.stretch, 1e-9) << c.text.toStdString() << " in " << c.width;
  }
}

// Pixels inside the plate that stand out from its fill: what the figure or the symbol drew.
int inkPixels(const QImage& image) {
  const QColor plate = image.pixelColor(image.width() / 8 + 1, image.height() - image.height() / 8 - 2);
  int count = 0;
  for (int y = 2; y < image.height() - 2; ++y)
    for (int x = 2; x < image.width() - 2; ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - plate.red()) + std::abs(c.green() - plate.green()) + std::abs(c.blue() - plate.blue()) > 150)
        ++count;
    }
  return count;
}

// Clearly red pixels: the alert colour.
int alertPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() > 128 && c.red() > c.green() + 60 && c.red() > c.blue() + 60) ++count;
    }
  return count;
}

TEST(TrayIcon, DrawsEveryStateAtSmallAndLargeSizes) {
  const MenuBarLabelState states[] = {
      MenuBarLabelState::cpuPercent(100),         MenuBarLabelState::memoryPercent(5),
      MenuBarLabelState::findingsCount(3, true),  MenuBarLabelState::findingsCount(0, false),
      MenuBarLabelState::criticalCount(12),       MenuBarLabelState::icon(),
  };
  for (const MenuBarLabelState& state : states) {
    const MenuBarLabelLook look = MenuBarLabelLook::of(state);
    for (int size : {16, 64}) {
      const QImage image = TrayIconPainter::paint(look, size);
      ASSERT_EQ(image.size(), QSize(size, size));
      // Something is drawn on the plate: the figure or the symbol.
      EXPECT_GT(inkPixels(image), size) << look.accessibleLabel.toStdString() << " at " << size;
      const bool alert = look.tint == MenuBarLabelLook::Tint::danger;
      EXPECT_EQ(alertPixels(image) > size / 2, alert) << look.accessibleLabel.toStdString() << " at " << size;
    }
  }
  EXPECT_TRUE(MenuBarLabelLook::of(MenuBarLabelState::icon()).text.isEmpty());
  // The icon alone differs from the CPU figure drawn with the same symbol.
  EXPECT_NE(TrayIconPainter::paint(MenuBarLabelLook::of(MenuBarLabelState::icon()), 64),
            TrayIconPainter::paint(MenuBarLabelLook::of(MenuBarLabelState::cpuPercent(0)), 64));
}

struct TrayHarness : StoreHarness {
  bool available = true;
  std::unique_ptr<MenuBarExtra> extra;
  void open() {
    setScan({process(10, "alpha")});
    make();
    store->setInterval(RefreshInterval::paused);
    extra = std::make_unique<MenuBarExtra>(*store, [this] { return available; });
  }
};

TEST(MenuBarExtraTest, FollowsTheSettingAndTheTrayHostWithoutWritingTheSetting) {
  TrayHarness h;
  h.available = false;
  h.open();
  EXPECT_TRUE(h.store->showMenuBarExtra());
  EXPECT_FALSE(h.extra->isShown());
  QSignalSpy shown(h.extra.get(), &MenuBarExtra::shownChanged);

  // The host is looked for again on a timer of a few seconds; a setting write also looks.
  QTimer* recheck = nullptr;
  for (QTimer* timer : h.extra->findChildren<QTimer*>())
    if (timer->isActive() && timer->interval() == 5000) recheck = timer;
  ASSERT_NE(recheck, nullptr);
  const auto lookAgain = [recheck] { QMetaObject::invokeMethod(recheck, "timeout"); };
  lookAgain();
  EXPECT_FALSE(h.extra->isShown());
  h.available = true;
  lookAgain();
  EXPECT_TRUE(h.extra->isShown());
  EXPECT_EQ(shown.count(), 1);

  h.store->setShowMenuBarExtra(false);
  EXPECT_FALSE(h.extra->isShown());
  h.store->setShowMenuBarExtra(true);
  EXPECT_TRUE(h.extra->isShown());

  // The host vanishes: the icon hides, the setting stays on.
  h.available = false;
  EXPECT_TRUE(recheck->isActive());
  lookAgain();
  EXPECT_FALSE(h.extra->isShown());
  EXPECT_TRUE(h.store->showMenuBarExtra());
}

TEST(MenuBarExtraTest, IconIsSetOnlyWhenTheDrawnStateChanges) {
  TrayHarness h;
  h.machine->cpu.user = 20;
  h.open();
  ASSERT_TRUE(h.refreshNow());
  ASSERT_TRUE(h.extra->isShown());
  EXPECT_EQ(h.extra->look().text, QStringLiteral("20%"));
  const int before = h.extra->iconUpdates();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(h.refreshNow());
  EXPECT_EQ(h.extra->iconUpdates(), before);

  h.machine->cpu.user = 21.2;
  ASSERT_TRUE(h.refreshNow());
  EXPECT_EQ(h.extra->iconUpdates(), before + 1);
  EXPECT_EQ(h.extra->look().accessibleLabel, QStringLiteral("CPU 21 percent"));
  h.store->setMenuBarLabelStyle(MenuBarLabelStyle::iconOnly);
  EXPECT_EQ(h.extra->iconUpdates(), before + 2);
  EXPECT_EQ(h.extra->look().accessibleLabel, QStringLiteral("Quorvane"));
}

TEST(MenuBarExtraTest, PanelPlacementStaysOnScreen) {
  const QRect screen(0, 0, 1920, 1080);
  const QSize size(300, 400);
  struct Case {
    QPoint near;
    QPoint topLeft;
  };
  const Case cases[] = {
      {{1000, 10}, {850, 18}},     // a top panel: under the pointer
      {{1000, 1070}, {850, 662}},  // a bottom panel: over it
      {{1915, 10}, {1620, 18}},    // the right edge
      {{3, 1070}, {0, 662}},       // the left edge
  };
  for (const Case& c : cases)
    EXPECT_EQ(MenuBarExtra::panelGeometry(size, c.near, screen), QRect(c.topLeft, size)) << c.near.x();
  // A screen smaller than the panel keeps its top-left corner on screen.
  EXPECT_EQ(MenuBarExtra::panelGeometry(size, {50, 50}, QRect(0, 0, 200, 200)).topLeft(), QPoint(0, 0));
}

// Beside a tray icon on any edge or corner of the screen, the panel opens off that edge, next
// to the icon and wholly inside the area windows may take; the tray's own strip is left out of
// that area, or (a host that reserves none) lies inside it.
TEST(MenuBarExtraTest, PanelBesideTheTrayIconLiesInsideTheArea) {
  const QRect screen(0, 0, 1400, 900);
  const QSize size(300, 404);
  const int strip = 30;
  const int icon = 24;
  enum class Edge { top, bottom, left, right };
  struct Case {
    Edge edge;
    QRect area;
  };
  const Case edges[] = {
      {Edge::top, screen.adjusted(0, strip, 0, 0)},
      {Edge::bottom, screen.adjusted(0, 0, 0, -strip)},
      {Edge::left, screen.adjusted(strip, 0, 0, 0)},
      {Edge::right, screen.adjusted(0, 0, -strip, 0)},
  };
  for (const Case& c : edges) {
    for (const bool reserved : {true, false}) {
      const QRect area = reserved ? c.area : screen;
      // The icon at the start, the middle and the end of its strip: corners and mid-edge.
      for (const int along : {3, 450, 1400 - 3 - icon}) {
        const bool across = c.edge == Edge::left || c.edge == Edge::right;
        const int at = across ? std::min(along, 900 - 3 - icon) : along;
        QPoint topLeft;
        switch (c.edge) {
          case Edge::top: topLeft = {at, 3}; break;
          case Edge::bottom: topLeft = {at, 900 - 3 - icon}; break;
          case Edge::left: topLeft = {3, at}; break;
          case Edge::right: topLeft = {1400 - 3 - icon, at}; break;
        }
        const QRect tray(topLeft, QSize(icon, icon));
        SCOPED_TRACE(testing::Message() << int(c.edge) << " reserved " << reserved << " at " << at);
        const QRect placed = MenuBarExtra::panelGeometry(size, tray, area);
        EXPECT_EQ(placed.size(), size);
        EXPECT_TRUE(area.contains(placed));
        EXPECT_FALSE(placed.intersects(tray));
        // A small gap from the icon, off the tray's edge (in a corner of an unreserved area
        // either edge is the tray's).
        const bool offTop = placed.top() == tray.bottom() + 5;
        const bool offBottom = placed.bottom() == tray.top() - 5;
        const bool offLeft = placed.left() == tray.right() + 5;
        const bool offRight = placed.right() == tray.left() - 5;
        EXPECT_TRUE(offTop || offBottom || offLeft || offRight);
        if (reserved) {
          switch (c.edge) {
            case Edge::top: EXPECT_TRUE(offTop); break;
            case Edge::bottom: EXPECT_TRUE(offBottom); break;
            case Edge::left: EXPECT_TRUE(offLeft); break;
            case Edge::right: EXPECT_TRUE(offRight); break;
          }
        }
      }
    }
  }
  // Centred on an icon in the middle of a top or bottom tray.
  EXPECT_EQ(MenuBarExtra::panelGeometry(size, QRect(688, 3, 24, 24), screen).left(), 700 - 150);
  // A screen smaller than the panel: the panel takes the whole area.
  EXPECT_EQ(MenuBarExtra::panelGeometry(size, QRect(10, 10, 24, 24), QRect(0, 0, 200, 200)), QRect(0, 0, 200, 200));
}

// The panel that really opens, the first time and after, lies inside the available area of its
// screen at every tray position, at the size it was measured at, its actions uncut.
TEST(MenuBarExtraTest, TheOpenedPanelLiesOnTheScreen) {
  TrayHarness h;
  h.open();
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  const QRect corner(0, 0, 16, 16);
  struct Case {
    const char* what;
    QRect icon;
    QPoint pointer;
  };
  const Case cases[] = {
      {"icon bottom right", corner.translated(area.bottomRight() - QPoint(15, 15)), area.bottomRight()},
      {"icon top right", corner.translated(area.right() - 15, area.top()), area.topRight()},
      {"icon top left", corner.translated(area.topLeft()), area.topLeft()},
      {"icon bottom left", corner.translated(area.left(), area.bottom() - 15), area.bottomLeft()},
      {"icon left middle", corner.translated(area.left(), area.center().y()), QPoint(area.left(), area.center().y())},
      {"icon right middle", corner.translated(area.right() - 15, area.center().y()),
       QPoint(area.right(), area.center().y())},
      {"pointer bottom right", QRect(), area.bottomRight()},
      {"pointer top right", QRect(), area.topRight()},
  };
  MenuBarPanel* panel = h.extra->panel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.extra->togglePanel(c.icon, c.pointer);
    ASSERT_TRUE(panel->isVisible());
    const QSize measured = panel->size();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(panel));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->size(), measured);
    EXPECT_TRUE(area.contains(panel->frameGeometry())) << panel->frameGeometry().x() << "," << panel->frameGeometry().y();
    for (PanelAction* action : panel->actions()) {
      EXPECT_GE(action->width(), action->sizeHint().width());
      EXPECT_TRUE(panel->rect().contains(action->geometry().translated(action->parentWidget()->pos())));
    }
    h.extra->togglePanel(c.icon, c.pointer);
    EXPECT_FALSE(panel->isVisible());
  }
}

TEST(MenuBarExtraTest, MenuCarriesThePanelsActions) {
  TrayHarness h;
  h.open();
  QStringList texts;
  for (QAction* action : h.extra->menu()->actions())
    if (!action->isSeparator()) texts << action->text();
  EXPECT_EQ(texts, (QStringList{"Open Quorvane", "Pause", "Refresh", "Settings\u2026", "Quit"}));
  Q_EMIT h.extra->menu()->aboutToShow();
  EXPECT_EQ(h.extra->menu()->actions()[1]->text(), QStringLiteral("Resume"));  // the store is paused
  QSignalSpy quit(h.extra.get(), &MenuBarExtra::quitRequested);
  h.extra->menu()->actions().last()->trigger();
  EXPECT_EQ(quit.count(), 1);
  QSignalSpy settings(h.extra.get(), &MenuBarExtra::openSettings);
  for (QAction* action : h.extra->menu()->actions())
    if (action->text() == QStringLiteral("Settings\u2026")) action->trigger();
  EXPECT_EQ(settings.count(), 1);
}

}  // namespace
