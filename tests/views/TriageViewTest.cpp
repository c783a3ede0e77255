/*
 * Tests the triage view from its pure helpers up to the shown widget. Static functions for row
 * texts, fills and counts are called directly with made-up values; for the rest a harness builds a
 * store with one finished refresh, puts findings in and shows a view over it. The tests then act
 * through keys, clicks, the pointer or the store, let the store go idle, and compare the store's
 * selection and filter with the rows on show. Tests with a pointer move the real cursor, so they
 * wait until the window system has reported it.
 */
#include <QRegularExpression>
#include <QAbstractButton>
#include <QCursor>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "viewmodels/StoreFixture.h"
#include "views/kit/ContentUnavailableView.h"
#include "views/kit/Symbols.h"
#include "views/kit/Theme.h"
#include "views/triage/FindingRow.h"
#include "views/triage/SeverityChip.h"
#include "views/triage/TriageTile.h"
#include "views/triage/TriageView.h"

using namespace storetest;

namespace {

// The key is built from the name, so two findings of one rule need different names to have
// different ids. Without a first-seen time a finding is never new and shows no age.
Finding finding(FindingRule rule, const QString& name, QList<qint32> pids = {},
                std::optional<QDateTime> firstSeen = std::nullopt) {
  Finding f;
  f.rule = rule;
  f.key = QStringLiteral("name:") + name;
  f.processName = name;
  f.pids = std::move(pids);
  f.subtitle = name + QStringLiteral(" · sub");
  f.firstSeen = firstSeen;
  return f;
}

SignatureInfo signed_(SigningKind kind) {
  SignatureInfo s;
  s.kind = kind;
  return s;
}

// Pid and port are fixed because the count under test depends on the address and on listening.
PortEntry port(const QString& address, bool listening, const QString& proto = QStringLiteral("TCP")) {
  PortEntry p;
  p.pid = 10;
  p.proto = proto;
  p.localAddress = address;
  p.localPort = 8080;
  p.isListening = listening;
  return p;
}

// A shown triage view over a store with a finished refresh and the given findings.
struct TriageHarness : StoreHarness {
  // Null until open is called. As a member of the derived struct it is destroyed before the store
  // it refers to.
  std::unique_ptr<TriageView> view;

  // Scan first, then the store, then the refresh, and the view last, so it starts from complete
  // data. Whatever else a test wants on the machine, such as signatures, it has to set before this
  // call.
  void open(const QList<Finding>& findings, QList<ProcessEntry> processes = {process(10, "alpha"), process(20, "beta")},
            QHash<qint32, QList<SocketInfo>> sockets = {}) {
    setScan(std::move(processes), std::move(sockets));
    make();
    store->setInterval(RefreshInterval::paused);
    EXPECT_TRUE(refreshNow());
    store->setFindings(findings);
    view = std::make_unique<TriageView>(*store);
    view->resize(900, 700);
    view->show();
    EXPECT_TRUE(idle());
  }

  // In the order of the rows, after the filter, the search and the mutes.
  QStringList ids() {
    QStringList out;
    for (const Finding& f : view->rows()) out.append(f.id());
    return out;
  }

  // Keys go to the view and not to the list inside it, because the view is what holds the focus.
  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(view.get(), Qt::Key(key), modifiers);
    EXPECT_TRUE(idle());
  }

  // In coordinates of the list's viewport, so clicks must be sent to that widget, and a cursor
  // position has to be mapped to the screen first.
  QPoint rowCentre(int row) {
    QListView* list = view->listView();
    return list->visualRect(list->model()->index(row, 0)).center();
  }
};

// One critical, one medium and one low finding. The low one is filtered out by default, so a fresh
// view lists the first two.
const QList<Finding> threeSeverities() {
  return {finding(FindingRule::unsignedExposed, "crit", {10}), finding(FindingRule::rootInbound, "med", {20}),
          finding(FindingRule::adhocSigned, "low", {30})};
}

TEST(FindingRow, NewnessAndAgeFollowTheLastRefresh) {
  // A fixed moment, so the ages do not depend on when the test runs.
  const QDateTime refresh = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
  struct Case {
    std::optional<qint64> secondsBefore;
    bool isNew;
    std::optional<QString> age;
  };
  // Ages are rounded down and newness ends at exactly one day: 86399 seconds are 23 full hours and
  // still new, 86400 are one day and no longer new.
  const Case cases[] = {
      {std::nullopt, false, std::nullopt}, {30, true, QStringLiteral("just now")},
      {12 * 60, true, QStringLiteral("12m ago")}, {86399, true, QStringLiteral("23h ago")},
      {86400, false, QStringLiteral("1d ago")}, {3 * 86400, false, QStringLiteral("3d ago")},
      {-120, true, QStringLiteral("just now")},  // first seen after the refresh
  };
  for (const Case& c : cases) {
    std::optional<QDateTime> seen;
    // The sign is turned round, so -120 means two minutes after the refresh.
    if (c.secondsBefore) seen = refresh.addSecs(-*c.secondsBefore);
    const Finding f = finding(FindingRule::adhocSigned, "tool", {5}, seen);
    SCOPED_TRACE(c.secondsBefore.value_or(-1));
    EXPECT_EQ(FindingRow::isNew(f, refresh), c.isNew);
    EXPECT_EQ(FindingRow::ageText(f, refresh), c.age);
    const FindingRow::Layout parts = FindingRow::layout(QRectF(0, 0, 600, 48), f, refresh);
    // The row reserves room for the badge only when it is new and for the age only when one is
    // known, so layout and texts must agree.
    EXPECT_EQ(parts.badge.has_value(), c.isNew);
    EXPECT_EQ(parts.age.has_value(), c.age.has_value());
    EXPECT_EQ(FindingRow::accessibilityLabel(f, refresh).startsWith(QStringLiteral("New, ")), c.isNew);
  }
}

TEST(FindingRow, AccessibilityLabelCountsProcesses) {
  const QDateTime refresh = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
  // The label runs from newness over severity, title and name to the count; this finding is ten
  // seconds old and so starts with New.
  Finding one = finding(FindingRule::unsignedExposed, "srv", {7}, refresh.addSecs(-10));
  EXPECT_EQ(FindingRow::accessibilityLabel(one, refresh),
            QStringLiteral("New, critical, Unpackaged binary listening on all interfaces, srv, 1 process"));
  Finding three = finding(FindingRule::adhocSigned, "w", {1, 2, 3});
  // The override takes the place of the rule's own title and leaves severity and name alone.
  three.titleOverride = QStringLiteral("Override");
  EXPECT_EQ(FindingRow::accessibilityLabel(three, refresh), QStringLiteral("low, Override, w, 3 processes"));
  EXPECT_TRUE(FindingRow::accessibilityLabel(finding(FindingRule::rootInbound, "x", {1, 2}), refresh)
                  .endsWith(QStringLiteral(", 2 processes")));
  EXPECT_TRUE(FindingRow::accessibilityLabel(finding(FindingRule::rootInbound, "x"), refresh)
                  .endsWith(QStringLiteral(", 0 processes")));
}

// Selection wins over the stripe. A plain row gets an invalid colour, which means that there is
// nothing to fill.
TEST(FindingRow, FillBySelectionAndStripe) {
  EXPECT_EQ(FindingRow::fill(true, true), Theme::bgElevated());
  EXPECT_EQ(FindingRow::fill(false, true), Theme::bgRowAlt());
  EXPECT_FALSE(FindingRow::fill(false, false).isValid());
}

TEST(TriageTiles, UnsignedCountSkipsToolchainsAndUnreadSignatures) {
  struct Case {
    std::optional<SigningKind> kind;
    std::optional<QString> path;
    int counted;
  };
  // A process counts when its kind is adhoc or unsigned and its path is not in a toolchain folder.
  // A missing path does not excuse it, but a missing signature does, as nothing is known yet.
  const Case cases[] = {
      {SigningKind::adhoc, QStringLiteral("/home/linuxbrew/.linuxbrew/bin/tool"), 0},
      {SigningKind::adhoc, QStringLiteral("/home/me/.cargo/bin/x"), 0},
      {SigningKind::adhoc, QStringLiteral("/usr/local/bin/tool"), 1},
      {SigningKind::unsigned_, std::nullopt, 1},
      {std::nullopt, QStringLiteral("/tmp/x"), 0},  // still being read
      {SigningKind::developerID, QStringLiteral("/usr/bin/x"), 0},
      {SigningKind::unknown, QStringLiteral("/usr/bin/x"), 0},
  };
  for (const Case& c : cases) {
    ProcessEntry e = process(9, "p", 501, c.path);
    // Left unset when the case has no kind, which differs from the kind unknown.
    if (c.kind) e.signature = signed_(*c.kind);
    EXPECT_EQ(TriageView::unsignedCount({e}), c.counted) << c.path.value_or("none").toStdString();
  }
}

TEST(TriageTiles, ExposedCountTakesEveryListenerOffLoopback) {
  EXPECT_EQ(TriageView::exposedCount({port("::1", true)}), 0);
  EXPECT_EQ(TriageView::exposedCount({port("127.0.0.1", true), port("localhost", true)}), 0);
  // The local resolver's address is loopback too.
  EXPECT_EQ(TriageView::exposedCount({port("127.0.0.53", true, "UDP")}), 0);
  EXPECT_EQ(TriageView::exposedCount({port("*", true)}), 1);
  EXPECT_EQ(TriageView::exposedCount({port("0.0.0.0", true), port("::", true)}), 2);
  // The second port has an outside address but is not listening, so only the first counts.
  EXPECT_EQ(TriageView::exposedCount({port("192.168.1.4", true, "UDP"), port("10.0.0.1", false)}), 1);
}

TEST(TriageTiles, ShowTheStoreFigures) {
  TriageHarness h;
  ProcessEntry adhoc = process(30, "adhoc", 501, QStringLiteral("/usr/local/bin/a"));
  // Entered before open, so that the first refresh can already find it.
  h.machine->signatures.insert(QStringLiteral("/usr/local/bin/a"), signed_(SigningKind::adhoc));
  // Port 22 is open on the listener's default address and port 53 only on loopback, so one of the
  // two is exposed.
  h.open({}, {process(10, "alpha"), adhoc}, {{10, {listener(3, 22), listener(4, 53, "127.0.0.1")}}});
  // Signatures land after their refresh.
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.view->tile(1)->value() == QStringLiteral("1"); }));
  EXPECT_EQ(h.view->tile(0)->label(), QStringLiteral("Processes"));
  EXPECT_EQ(h.view->tile(0)->value(), QStringLiteral("2"));
  EXPECT_EQ(h.view->tile(1)->value(), QStringLiteral("1"));
  EXPECT_EQ(h.view->tile(1)->tint(), Theme::danger());
  EXPECT_EQ(h.view->tile(2)->value(), QStringLiteral("1"));
  // Compared with the helper's own count, so the test does not depend on which launch items the
  // harness supplies.
  EXPECT_EQ(h.view->tile(3)->value(), QString::number(TriageView::persistenceCount(h.store->launchItems())));
  EXPECT_EQ(h.view->tile(3)->sub(), QStringLiteral("third-party services & autostart"));
  EXPECT_EQ(h.view->tile(1)->label(), QStringLiteral("Unpackaged"));
  EXPECT_EQ(h.view->tile(1)->sub(), QStringLiteral("from no package"));
}

// The figures have no action: nothing about them invites a click, and a click on one changes
// neither the list, the filter nor the selection.
TEST(TriageTiles, AreFiguresNotButtons) {
  TriageHarness h;
  const Finding first = finding(FindingRule::rootInbound, "alpha", {10});
  h.open({first, finding(FindingRule::adhocSigned, "beta", {20})});
  h.store->setFindingSelection(first.id());
  EXPECT_TRUE(h.idle());
  // Taken before the clicks, as each tile is clicked in turn and must leave all three things as
  // they were.
  const QStringList ids = h.ids();
  const auto filter = h.store->severityFilter();
  for (int i = 0; i < 4; ++i) {
    TriageTile* tile = h.view->tile(i);
    ASSERT_TRUE(tile);
    // Checks each usual sign of a control: the button class, a cursor of its own, keyboard focus
    // and a tooltip.
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(tile));
    EXPECT_FALSE(tile->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(tile->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(tile->toolTip().isEmpty());
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_TRUE(h.idle());
    EXPECT_EQ(h.ids(), ids);
    EXPECT_EQ(h.store->severityFilter(), filter);
    EXPECT_EQ(h.store->findingSelection(), std::optional<QString>(first.id()));
  }
}

// A hidden view does not count on every refresh; shown again, its tiles are the store's.
TEST(TriageTiles, AHiddenViewCountsWhenShownAgain) {
  TriageHarness h;
  h.open({});
  EXPECT_EQ(h.view->tile(0)->value(), QStringLiteral("2"));
  // Hidden before the third process arrives, so the tile is out of date until the view is shown.
  h.view->hide();
  h.setScan({process(10, "alpha"), process(20, "beta"), process(30, "gamma")});
  ASSERT_TRUE(h.refreshNow());
  EXPECT_TRUE(h.idle());
  h.view->show();
  // Read straight after show with no waiting, so the count has to be done by then.
  EXPECT_EQ(h.view->tile(0)->value(), QStringLiteral("3"));
  h.setScan({process(10, "alpha")});
  ASSERT_TRUE(h.refreshNow());
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.view->tile(0)->value(), QStringLiteral("1")) << "shown, it follows each refresh";
}

TEST(TriageChips, CountUnmutedFindingsAndToggleTheFilter) {
  TriageHarness h;
  QList<Finding> findings = threeSeverities();
  // A second critical finding, so that a chip's count can be told from a mere mark that there is
  // one.
  findings.append(finding(FindingRule::signatureUnverified, "crit2", {11}));
  h.open(findings);
  SeverityChip* critical = h.view->chip(Severity::critical);
  SeverityChip* low = h.view->chip(Severity::low);
  EXPECT_EQ(critical->text(), QStringLiteral("Critical \u00B7 2"));
  EXPECT_TRUE(critical->isOn());
  EXPECT_EQ(critical->toolTip(), QStringLiteral("Hide critical findings"));
  // Off by default, still counted.
  EXPECT_FALSE(low->isOn());
  EXPECT_EQ(low->text(), QStringLiteral("Low \u00B7 1"));
  EXPECT_EQ(low->toolTip(), QStringLiteral("Show low findings"));
  // Two critical ones and the medium one; the low one is counted on its chip but not listed.
  EXPECT_EQ(h.ids().size(), 3);

  low->click();
  EXPECT_TRUE(h.store->severityFilter().contains(Severity::low));
  EXPECT_TRUE(low->isOn());
  EXPECT_EQ(h.ids().size(), 4);

  // A mute lowers the count, while switching the chip off below does not: the number says what is
  // there, not what is on show.
  h.store->mute(findings[0].id());
  EXPECT_EQ(critical->text(), QStringLiteral("Critical \u00B7 1"));
  critical->click();
  EXPECT_FALSE(h.store->severityFilter().contains(Severity::critical));
  EXPECT_EQ(critical->text(), QStringLiteral("Critical \u00B7 1"));
  // The first critical finding is muted and the second filtered out, which leaves medium and low.
  EXPECT_EQ(h.ids(), (QStringList{findings[1].id(), findings[2].id()}));
}

TEST(TriageEmpty, ExplainsWhyNothingIsListed) {
  struct Case {
    QList<Finding> findings;
    bool muteAll;
    // These are toggled, so only severities that are on by default belong here; naming low would
    // switch it on.
    QList<Severity> filterOff;
    QString search;
    QString title;
    QString symbol;
    QString description;
  };
  const Finding crit = finding(FindingRule::unsignedExposed, "crit", {10});
  // The reasons have an order: with no unmuted finding it is nothing to triage even when the
  // filter is off, then comes the search or the filter. In the filter case with three findings
  // only two severities are switched off, yet all three are counted, since low is off already. The
  // invisible marks around the search text isolate its writing direction, so right-to-left text
  // does not reorder the quotes.
  const Case cases[] = {
      {{}, false, {Severity::critical, Severity::medium}, {}, "Nothing to Triage", "checkmark.shield",
       "No process broke a rule."},
      {{crit}, true, {}, {}, "Nothing to Triage", "checkmark.shield",
       "1 finding is muted. Settings › Notifications lists them."},
      {threeSeverities(), true, {}, {}, "Nothing to Triage", "checkmark.shield",
       "3 findings are muted. Settings › Notifications lists them."},
      {{crit}, false, {Severity::critical}, {}, "Hidden by Filter", "line.3.horizontal.decrease",
       "1 finding is hidden by the severity filter."},
      {threeSeverities(), false, {Severity::critical, Severity::medium}, {}, "Hidden by Filter",
       "line.3.horizontal.decrease", "3 findings are hidden by the severity filter."},
      {{crit}, false, {}, "nosuchthing", "No findings match \u201C\u2068nosuchthing\u2069\u201D", "magnifyingglass",
       "Findings exist, but none match your search."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString() + " " + c.description.toStdString());
    TriageHarness h;
    h.open(c.findings);
    if (c.muteAll)
      for (const Finding& f : c.findings) h.store->mute(f.id());
    for (Severity s : c.filterOff) h.store->toggleSeverity(s);
    h.store->setSearchText(c.search);
    EXPECT_TRUE(h.idle());
    EXPECT_TRUE(h.view->showsEmptyState());
    EXPECT_EQ(h.view->emptyView()->title(), c.title);
    EXPECT_EQ(h.view->emptyView()->symbol(), c.symbol);
    EXPECT_EQ(h.view->emptyView()->description(), c.description);
    // The accent colour is kept for the good news that nothing needs attention.
    EXPECT_EQ(h.view->emptyView()->symbolColour(),
              c.symbol == QStringLiteral("checkmark.shield") ? Theme::accent() : Theme::textTertiary());
    EXPECT_TRUE(h.view->emptyView()->isVisible());
    // Only a search is cleared from here; the filter and the mutes have their own controls.
    QPushButton* clear = h.view->emptyView()->actionButton();
    // The button must be there exactly when there is a search text; an assertion, because the
    // lines below use it.
    ASSERT_EQ(clear != nullptr, !c.search.isEmpty());
    if (!clear) continue;
    EXPECT_EQ(clear->text(), QStringLiteral("Clear Search"));
    const int focusRequests = h.store->searchFocusRequest();
    clear->click();
    EXPECT_EQ(h.store->searchText(), QString());
    // Clearing also asks for the focus once, so that the user can type a new search at once. The
    // request is a counter, so it is compared with its earlier value.
    EXPECT_EQ(h.store->searchFocusRequest(), focusRequests + 1);
    EXPECT_TRUE(h.idle());
    EXPECT_FALSE(h.view->showsEmptyState());
  }
}

TEST(TriageKeyboard, StepsAndJumpsWithoutWrapping) {
  TriageHarness h;
  h.open(threeSeverities());  // critical and medium shown
  const QStringList ids = h.ids();
  ASSERT_EQ(ids.size(), 2);
  EXPECT_TRUE(h.view->hasFocus());  // shown means focused

  h.key(Qt::Key_Down);
  // Nothing was selected, so the first press takes the first row and does not skip to the second.
  EXPECT_EQ(h.store->findingSelection(), ids[0]);
  h.key(Qt::Key_Up);  // first row: stays
  EXPECT_EQ(h.store->findingSelection(), ids[0]);
  h.key(Qt::Key_Down);
  h.key(Qt::Key_Down);  // last row: stays
  EXPECT_EQ(h.store->findingSelection(), ids[1]);
  // Control with an arrow jumps to the end of the list, as Home and End do, and adding Shift makes
  // no difference.
  h.key(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(h.store->findingSelection(), ids[0]);
  h.key(Qt::Key_End);
  EXPECT_EQ(h.store->findingSelection(), ids[1]);
  h.key(Qt::Key_Home);
  EXPECT_EQ(h.store->findingSelection(), ids[0]);
  h.key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(h.store->findingSelection(), ids[1]);
  // Left and Right have no meaning in a flat list and must leave the selection alone.
  h.key(Qt::Key_Left);
  h.key(Qt::Key_Right);
  EXPECT_EQ(h.store->findingSelection(), ids[1]);

  // Nothing selected, or a selection not listed: Up takes the last row, Down the first.
  h.store->setFindingSelection(std::nullopt);
  h.key(Qt::Key_Up);
  EXPECT_EQ(h.store->findingSelection(), ids[1]);
  // An id is the rule, a hash sign and the key, here that of the third finding.
  h.store->setFindingSelection(QStringLiteral("adhocSigned#name:low"));  // filtered out
  h.key(Qt::Key_Down);
  EXPECT_EQ(h.store->findingSelection(), ids[0]);
  // The list's current row has to follow the store, not just the stored id.
  EXPECT_EQ(h.view->listView()->currentIndex().row(), 0);
}

TEST(TriageKeyboard, EndsAreHandledOnAnEmptyList) {
  TriageHarness h;
  h.open({});
  for (auto [key, modifiers] : {std::pair{Qt::Key_Home, Qt::NoModifier}, std::pair{Qt::Key_End, Qt::NoModifier},
                                std::pair{Qt::Key_Up, Qt::ControlModifier}, std::pair{Qt::Key_Down, Qt::ControlModifier},
                                std::pair{Qt::Key_Down, Qt::NoModifier}}) {
    // Built by hand, because the test asks whether the event was accepted and a simulated key
    // click does not tell.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    // A key event starts out accepted, so without this the check below would pass even if the view
    // ignored the key.
    press.setAccepted(false);
    QCoreApplication::sendEvent(h.view.get(), &press);
    EXPECT_TRUE(press.isAccepted()) << key;
  }
  EXPECT_FALSE(h.store->findingSelection().has_value());
}

TEST(TriageKeyboard, ScrollsTheSelectionIntoView) {
  TriageHarness h;
  QList<Finding> many;
  // Numbers are padded to two digits, so p02 sorts before p10 and order by name is order by
  // number.
  for (int i = 0; i < 40; ++i) many.append(finding(FindingRule::rootInbound, QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), {i + 100}));
  h.open(many);
  h.key(Qt::Key_End);
  QListView* list = h.view->listView();
  // The last of 40 rows has index 39; its whole rectangle must be inside the viewport, so a
  // half-visible row fails.
  const QRect last = list->visualRect(list->model()->index(39, 0));
  EXPECT_TRUE(list->viewport()->rect().contains(last));
  h.key(Qt::Key_Home);
  EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->model()->index(0, 0))));
}

TEST(TriageMouse, ClickSelectsAndFocuses) {
  TriageHarness h;
  h.open(threeSeverities());
  const QStringList ids = h.ids();
  h.view->chip(Severity::low)->setFocus();  // chips never keep the focus
  // Takes the focus away, so that only the click can give it back.
  h.view->clearFocus();
  QTest::mouseClick(h.view->listView()->viewport(), Qt::LeftButton, {}, h.rowCentre(1));
  EXPECT_EQ(h.store->findingSelection(), ids[1]);
  EXPECT_TRUE(h.view->hasFocus());
  // A second click on the selected row keeps it selected and does not toggle it.
  QTest::mouseClick(h.view->listView()->viewport(), Qt::LeftButton, {}, h.rowCentre(1));
  EXPECT_EQ(h.store->findingSelection(), ids[1]);
  QTest::mouseClick(h.view->listView()->viewport(), Qt::LeftButton, {}, h.rowCentre(0));
  EXPECT_EQ(h.store->findingSelection(), ids[0]);

  h.view->clearFocus();
  // A tile takes no focus itself, so clicking one must bring it to the view, where the keys work.
  QTest::mouseClick(h.view->tile(2), Qt::LeftButton);
  EXPECT_TRUE(h.view->hasFocus());
}

TEST(TriageMenu, OffersProcessActionsThenMute) {
  TriageHarness h;
  h.open(threeSeverities());  // the store lists pids 10 and 20
  const Finding known = threeSeverities()[0];
  // The menu belongs to the caller, which is why each one is kept in a unique pointer.
  std::unique_ptr<QMenu> menu(h.view->contextMenu(known));
  QStringList texts;
  // Separators have no useful text, so they are written as a bar and can be checked by position.
  for (QAction* a : menu->actions()) texts.append(a->isSeparator() ? QStringLiteral("|") : a->text());
  EXPECT_EQ(texts.first(), QStringLiteral("Terminate…"));
  EXPECT_EQ(texts.last(), QStringLiteral("Mute Finding"));
  EXPECT_EQ(texts[texts.size() - 2], QStringLiteral("|"));

  // No process has pid 999, so there are no process actions, and the separator goes with them.
  Finding gone = finding(FindingRule::rootInbound, "gone", {999});
  std::unique_ptr<QMenu> only(h.view->contextMenu(gone));
  ASSERT_EQ(only->actions().size(), 1);
  EXPECT_EQ(only->actions().first()->text(), QStringLiteral("Mute Finding"));

  // Muting the selected finding clears the selection and takes the row away.
  h.store->setFindingSelection(known.id());
  // The last action is the mute, triggered on the menu built before the finding was selected.
  menu->actions().last()->trigger();
  EXPECT_TRUE(h.idle());
  EXPECT_FALSE(h.store->findingSelection().has_value());
  EXPECT_TRUE(h.store->mutedFindings().contains(known.id()));
  EXPECT_FALSE(h.ids().contains(known.id()));
}

TEST(TriageRows, KeepIdentityAndSelectionThroughRefreshes) {
  TriageHarness h;
  QList<Finding> findings = threeSeverities();
  h.open(findings);
  h.store->setFindingSelection(findings[1].id());
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.view->listView()->currentIndex().row(), 1);
  // A new critical finding comes first; the selected row follows its id.
  findings.prepend(finding(FindingRule::signatureUnverified, "new", {5}));
  h.store->setFindings(findings);
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.ids().first(), findings[0].id());
  // The order is now new, crit, med, so the selected finding has moved from row 1 to row 2.
  EXPECT_EQ(h.view->listView()->currentIndex().row(), 2);
  const QModelIndex index = h.view->listModel()->index(2);
  // The label starts with the severity, as this finding has no first-seen time and is not new.
  EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(),
            QStringLiteral("medium, Root process with inbound sockets, med, 1 process"));
}

// A refresh's new finding does not move the row under a hovering or pressed pointer; it comes in
// when the pointer leaves. What the user does (a mute, a filter) shows at once.
TEST(TriageRows, HoldStillUnderThePointerUntilItLeaves) {
  enum class Pointer { hovering, pressed };
  // Both states run the same steps in a fresh harness; only the pressed one also releases the
  // button.
  for (const Pointer pointer : {Pointer::hovering, Pointer::pressed}) {
    SCOPED_TRACE(pointer == Pointer::hovering ? "hovering" : "pressed");
    TriageHarness h;
    QList<Finding> findings = threeSeverities();
    h.open(findings);
    QWidget* viewport = h.view->listView()->viewport();
    // The rows that must stay put, compared again after each change.
    const QStringList before = h.ids();
    QCursor::setPos(viewport->mapToGlobal(h.rowCentre(1)));
    // The move is reported through the event loop, and until it arrives the rows are not held.
    ASSERT_TRUE(testsupport::waitUntil([&] { return viewport->underMouse(); }));
    if (pointer == Pointer::pressed) QTest::mousePress(viewport, Qt::LeftButton, {}, h.rowCentre(1));

    // A new critical finding would come first and push the aimed-at row down.
    findings.prepend(finding(FindingRule::signatureUnverified, "new", {5}));
    h.store->setFindings(findings);
    EXPECT_TRUE(h.idle());
    EXPECT_EQ(h.ids(), before);

    // One that comes below the pointer moves nothing under it and shows at once.
    ASSERT_EQ(before.size(), 2);  // the low one is filtered out
    QList<Finding> below = threeSeverities();
    below.append(finding(FindingRule::volatileLocation, "later", {6}));
    // This list lacks the finding that would come first, so the only difference from before is the
    // row at the bottom.
    h.store->setFindings(below);
    EXPECT_TRUE(h.idle());
    EXPECT_EQ(h.ids(), before + QStringList{below.last().id()});

    h.store->setFindings(findings);
    EXPECT_TRUE(h.idle());
    // Compares only the rows at and above the pointer; the list may go on below them.
    EXPECT_EQ(h.ids().mid(0, 2), before);
    if (pointer == Pointer::pressed) {
      // Released on the row it was pressed on: the click selects the row that was aimed at.
      QTest::mouseRelease(viewport, Qt::LeftButton, {}, h.rowCentre(1));
      // Had the rows moved between press and release, the click would have selected another
      // finding.
      EXPECT_EQ(h.store->findingSelection(), before[1]);
      EXPECT_EQ(h.ids().mid(0, 2), before);
    }

    // A point up and left of the view, outside its rows.
    QCursor::setPos(h.view->mapToGlobal(QPoint(-50, -50)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !viewport->underMouse(); }));
    // Waits, since the held rows need not be put in order in the same moment the pointer leaves.
    // Reading with value gives an empty id for an empty list and does not abort.
    EXPECT_TRUE(testsupport::waitUntil([&] { return h.ids().value(0) == findings[0].id(); }));
  }
}

// A pointer lying at rest over the rows holds none: a new finding comes first at once.
TEST(TriageRows, APointerAtRestLetsTheRowsFollowTheirOrder) {
  TriageHarness h;
  QList<Finding> findings = threeSeverities();
  h.open(findings);
  QWidget* viewport = h.view->listView()->viewport();
  QCursor::setPos(viewport->mapToGlobal(h.rowCentre(1)));
  ASSERT_TRUE(testsupport::waitUntil([&] { return viewport->underMouse(); }));
  // Time passes without the pointer moving, which is what makes it count as at rest; with a
  // pointer that has just moved the new row would be held back, as in the test before.
  h.clock->advance(1);
  findings.prepend(finding(FindingRule::signatureUnverified, "new", {5}));
  h.store->setFindings(findings);
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.ids().value(0), findings[0].id());
  // Moves the pointer off the rows, so that it does not hover over those of the next test.
  QCursor::setPos(h.view->mapToGlobal(QPoint(-50, -50)));
}

TEST(TriageRows, TheUsersOwnChangeShowsWhileThePointerHovers) {
  TriageHarness h;
  const QList<Finding> findings = threeSeverities();
  h.open(findings);
  QWidget* viewport = h.view->listView()->viewport();
  QCursor::setPos(viewport->mapToGlobal(h.rowCentre(1)));
  ASSERT_TRUE(testsupport::waitUntil([&] { return viewport->underMouse(); }));
  h.store->mute(findings[0].id());
  EXPECT_TRUE(h.idle());
  // The medium row moves up under the pointer, which is allowed here because the user asked for
  // the change.
  EXPECT_EQ(h.ids(), QStringList{findings[1].id()});  // the low one is filtered out
  QCursor::setPos(h.view->mapToGlobal(QPoint(-50, -50)));
}

TEST(TriageSymbols, EverySymbolOfTheViewsIsDrawn) {
  Symbols::ensureIconTheme();
  // Names used by the triage view and the views near it, listed by hand.
  for (const char* name : {"antenna.radiowaves.left.and.right", "gearshape.2", "bell.slash", "info.circle",
                           "exclamationmark.octagon"}) {
    EXPECT_TRUE(Symbols::knownSymbols().contains(QString::fromLatin1(name))) << name;
    const QString icon = Symbols::themeIconName(QString::fromLatin1(name));
    // An empty icon name means that the symbol has no counterpart in the theme, so only a mapped
    // one has to exist there.
    if (!icon.isEmpty()) {
      EXPECT_TRUE(QIcon::hasThemeIcon(icon)) << name;
    }
  }
}

}  // namespace

// The persistence tile counts what the Launch view lists while the system's items are hidden.
TEST(TriageTiles, PersistenceCountsTheLaunchViewsThirdPartyItems) {
  // Only the scope is set, since the count depends on nothing else here.
  const auto item = [](LaunchItemScope scope) {
    LaunchItem i;
    i.scope = scope;
    return i;
  };
  EXPECT_EQ(TriageView::persistenceCount({}), 0);
  // Two user items and one global item count and the apple one does not, which makes three of
  // four.
  EXPECT_EQ(TriageView::persistenceCount({item(LaunchItemScope::user), item(LaunchItemScope::global),
                                          item(LaunchItemScope::apple), item(LaunchItemScope::user)}),
            3);
}

TEST(TriageTiles, SayNothingOfTheOtherPlatformsMachinery) {
  TriageHarness h;
  h.open({}, {process(10, "alpha")}, {});
  // Matches parts of words without regard to case, so signed also finds unsigned; job is bound to
  // the start of a word.
  static const QRegularExpression foreign(
      QStringLiteral("signature|signed|team id|authority|agent|daemon|\\bjob|property list|menu bar|bundle"),
      QRegularExpression::CaseInsensitiveOption);
  // Checks the two fixed texts of each tile; the value between them is a number.
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(foreign.match(h.view->tile(i)->label()).hasMatch()) << h.view->tile(i)->label().toStdString();
    EXPECT_FALSE(foreign.match(h.view->tile(i)->sub()).hasMatch()) << h.view->tile(i)->sub().toStdString();
  }
}
