/*
 * Tests the process inspector pane and the cards it is made of. The ProcessInspector tests run the
 * whole pane over a harness store: a fake scan fills the process list, a selection starts a detail
 * load, and the checks read what the pane shows before, during and after it. The InspectorCards
 * tests mostly build one card straight from a hand-made ProcessDetail and compare its rows as
 * text. Fold state lives in the user defaults and outlasts a test, so the pane tests clear it
 * before they build a view.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>

#include "platform/CodeSignatureReader.h"
#include "services/Format.h"
#include "viewmodels/StoreFixture.h"
#include "views/inspector/ActivityChart.h"
#include "views/inspector/CommandLineSection.h"
#include "views/inspector/DisclosureGroup.h"
#include "views/inspector/InspectorActionLabel.h"
#include "views/inspector/InspectorRow.h"
#include "views/inspector/InspectorValue.h"
#include "views/inspector/LaunchOriginSection.h"
#include "views/kit/LinkButton.h"
#include "views/inspector/LoadingRow.h"
#include "views/inspector/MessageRow.h"
#include "views/inspector/NetworkSection.h"
#include "views/inspector/OpenFilesSection.h"
#include "views/inspector/ParentChainSection.h"
#include "views/inspector/PathRow.h"
#include "views/inspector/ProcessInspectorView.h"
#include "views/inspector/SignatureSection.h"
#include "views/inspector/SocketRow.h"
#include "views/kit/ContentUnavailableView.h"
#include "views/kit/Theme.h"
#include "views/main/IconButton.h"

using namespace storetest;

namespace {

// Every card starts open, whatever an earlier test folded.
void unfoldAll() {
  // The titles must match the cards' own, because the defaults key is derived from the title.
  // Removing the key, rather than storing a value, brings back the default state.
  for (const char* title : {"Activity", "Overview", "Parent Chain", "Command Line", "Network", "Open Files",
                               "Package", "Executable", "Launch Origin"}) {
    UserDefaults::standard().removeObject(InspectorSection::defaultsKey(QString::fromLatin1(title)));
  }
}

// Builds a scan entry with a parent. Pass std::nullopt as the path for a process whose image path
// is unknown; leaving the argument out gives /usr/bin/x.
ProcessEntry child(qint32 pid, qint32 ppid, const QString& name, bool accessible = true,
                   std::optional<QString> path = QStringLiteral("/usr/bin/x")) {
  ProcessEntry e = process(pid, name, 501, path);
  e.ppid = ppid;
  e.isAccessible = accessible;
  return e;
}

// What each row of a card shows, as label=value or symbol:sentence.
QStringList texts(InspectorSection* section) {
  // Turns rows into strings so that a whole card can be compared in one check, order included. A
  // value widget that is neither an InspectorValue nor a LinkButton leaves the text after the
  // equals sign empty.
  QStringList shown;
  for (QWidget* row : section->rows()) {
    if (auto* message = qobject_cast<MessageRow*>(row)) shown << message->text();
    else if (qobject_cast<LoadingRow*>(row)) shown << LoadingRow::text();
    else if (auto* r = qobject_cast<InspectorRow*>(row)) {
      QString value;
      if (auto* v = qobject_cast<InspectorValue*>(r->value())) value = v->text();
      else if (auto* link = qobject_cast<LinkButton*>(r->value())) value = link->label();
      // A link and a plain value read the same here: the parent link gives "Launched by=zsh
      // (300)". Tests that care whether a row is clickable look for the LinkButton themselves.
      shown << r->label() + QStringLiteral("=") + value;
    } else if (auto* path = qobject_cast<PathRow*>(row)) {
      shown << path->title() + QStringLiteral("=") + path->pathText()->text();
    } else if (auto* origin = qobject_cast<OriginRow*>(row)) {
      shown << origin->systemImage() + QStringLiteral(":") + origin->text();
    } else {
      // An unexpected row type still takes a place in the list, so it fails the comparison instead
      // of going unnoticed.
      shown << QStringLiteral("?");
    }
  }
  return shown;
}

// The pane over a store that has been refreshed once. The harness is declared before the view, so
// the view, which is built on a reference to the store, is destroyed first.
struct Inspector {
  StoreHarness h;
  std::unique_ptr<ProcessInspectorView> view;

  explicit Inspector(QList<ProcessEntry> processes) {
    unfoldAll();
    // The harness's own pid is 4242 by default, and several tests here use that number for an
    // ordinary process. Moving it to 99 before make() keeps the kill buttons and texts of those
    // processes normal.
    h.pid = 99;
    h.setScan(std::move(processes));
    h.make();
    EXPECT_TRUE(h.refreshNow());
    view = std::make_unique<ProcessInspectorView>(*h.store);
  }
  // Selects a process and waits until the store has finished loading its detail. Checks made after
  // this call see the loaded state; a test of the loading state must call setSelection itself.
  void selectAndLoad(qint32 pid) {
    h.store->setSelection(pid);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !h.store->isLoadingDetail(); }));
  }
  QStringList rowTexts(InspectorSection* section) const { return texts(section); }
};

TEST(ProcessInspector, EmptyStates) {
  // Walks the pane through its three states in order: nothing selected, a live process, and a
  // selected process that has left the list.
  Inspector t({child(4242, 1, QStringLiteral("worker"))});
  ProcessInspectorView& view = *t.view;
  EXPECT_FALSE(view.isShowingColumn());
  EXPECT_EQ(view.emptyState()->symbol(), QStringLiteral("sidebar.right"));
  EXPECT_EQ(view.emptyState()->title(), QStringLiteral("No Selection"));
  EXPECT_EQ(view.emptyState()->description(), QStringLiteral("Select a process to inspect it."));

  t.selectAndLoad(4242);
  EXPECT_TRUE(view.isShowingColumn());
  EXPECT_EQ(view.nameText(), QStringLiteral("worker"));

  // The next scan no longer lists pid 4242 while it is still selected, which is what separates
  // "Process Exited" from "No Selection".
  t.h.setScan({});
  ASSERT_TRUE(t.h.refreshNow());
  EXPECT_FALSE(view.isShowingColumn());
  EXPECT_EQ(view.emptyState()->symbol(), QStringLiteral("xmark.circle"));
  EXPECT_EQ(view.emptyState()->title(), QStringLiteral("Process Exited"));
  EXPECT_EQ(view.emptyState()->description(), QStringLiteral("PID 4242 is no longer running."));
  EXPECT_EQ(t.h.store->selection(), 4242);  // the pane leaves the selection alone
}

TEST(ProcessInspector, BeforeTheDetailArrivesNothingOfTheOldDetailShows) {
  Inspector t({child(10, 1, QStringLiteral("first")), child(20, 1, QStringLiteral("second"))});
  // The working folder carries the process's name, so a value left over from the first process
  // would be visible as /srv/first.
  t.h.machine->detail = [](const ProcessEntry& e) {
    ProcessDetail d;
    d.pid = e.pid;
    d.threadCount = 4;
    d.workingDirectory = QStringLiteral("/srv/") + e.name;
    return d;
  };
  t.selectAndLoad(10);
  EXPECT_EQ(t.view->overviewRows().size(), 8);  // six, Threads and CPU Time (no nice value)
  // The delay is set after the first load, so just the second one is slow. It keeps the store
  // loading long enough for the checks below to see the pane half filled.
  t.h.machine->detailDelayMs = 300;
  t.h.store->setSelection(20);
  ASSERT_TRUE(t.h.store->isLoadingDetail());
  EXPECT_TRUE(t.view->isSpinning());
  EXPECT_FALSE(t.view->shownDetail().has_value());
  // Threads and CPU Time come from the detail, so they are absent while it loads. The six rows
  // left are filled from the scan's entry.
  EXPECT_EQ(t.view->overviewRows().size(), 6);
  // The path is known from the scan and shows at once; the working folder needs the detail and
  // shows an ellipsis until then.
  EXPECT_EQ(t.rowTexts(t.view->executableSection()),
            (QStringList{"Path=/usr/bin/x", "Working Directory=…"}));
  for (InspectorSection* card : QList<InspectorSection*>{t.view->commandLineSection(), t.view->networkSection(),
                                                         t.view->openFilesSection(), t.view->signatureSection(),
                                                         t.view->launchOriginSection()}) {
    EXPECT_EQ(t.rowTexts(card), QStringList{"Loading…"}) << card->title().toStdString();
  }
  // The previous process's detail is still the store's; the pane never shows it.
  ProcessDetail stale;
  // Puts a detail for pid 10 into the store while pid 20 is selected. The pane has to compare the
  // detail with the process it shows instead of displaying whatever the store holds.
  stale.pid = 10;
  t.h.store->setDetail(stale);
  EXPECT_FALSE(t.view->shownDetail().has_value());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !t.h.store->isLoadingDetail(); }));
  EXPECT_FALSE(t.view->isSpinning());
  EXPECT_EQ(t.view->shownDetail()->pid, 20);
  EXPECT_EQ(t.rowTexts(t.view->executableSection()),
            (QStringList{"Path=/usr/bin/x", "Working Directory=/srv/second"}));
}

TEST(ProcessInspector, OverviewRowsAndUnavailableTexts) {
  // The harness's default detail leaves the optional values unset. The entry's accessibility then
  // picks the wording: an unreadable process asks for root, a readable one says the value is not
  // available.
  struct Case {
    bool accessible;
    QString unavailable;
  };
  for (const Case& c : {Case{false, "Requires root"}, Case{true, "Not available"}}) {
    ProcessEntry parent = child(300, 1, QStringLiteral("bash"));
    ProcessEntry entry = child(4242, 300, QStringLiteral("worker"), c.accessible);
    entry.cpu = 150;
    // 3 << 20 is 3,145,728 bytes, shown as "3 MiB".
    entry.rss = 3ull << 20;
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, and the uptime drops the seconds: "1h
    // 02m". This relies on the harness's clock reading 1'800'000'000.
    entry.startTime = QDateTime::fromSecsSinceEpoch(1'800'000'000 - 3725, Qt::UTC);
    Inspector t({parent, entry});
    t.selectAndLoad(4242);
    const auto rows = t.view->overviewRows();
    // The lists are compared by position, so the order of the rows is part of the check. Once the
    // detail has arrived, Threads and CPU Time keep their rows even without a value.
    const QList<QPair<QString, QString>> expected = {
        {"Parent", "bash (300)"},       {"User", "me (501)"},
        {"Started", Format::dateTime(entry.startTime)},
        {"Uptime", "1h 02m"},           {"CPU", "150.0 %"},
        {"Memory (RSS)", "3 MiB"},       {"Threads", c.unavailable},
        {"CPU Time", c.unavailable},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(t.view->summaryText(), QStringLiteral("PID 4242 · me · running 1h 02m"));
    EXPECT_EQ(t.rowTexts(t.view->executableSection()),
              (QStringList{"Path=/usr/bin/x", "Working Directory=" + c.unavailable}));
    // Arguments, sockets and open files that could not be read each reduce their card to a single
    // sentence, which differs from the text for a list that was read and is empty.
    EXPECT_EQ(t.rowTexts(t.view->commandLineSection()), QStringList{c.unavailable});
    EXPECT_EQ(t.rowTexts(t.view->networkSection()), QStringList{c.unavailable});
    EXPECT_EQ(t.rowTexts(t.view->openFilesSection()), QStringList{c.unavailable});

    // The parent link selects the parent.
    auto* link = t.view->overviewSection()->findChild<LinkButton*>();
    // With the parent in the scan, its row holds a link. The kernel test below covers the case
    // where the card has none.
    ASSERT_NE(link, nullptr);
    link->click();
    EXPECT_EQ(t.h.store->selection(), 300);
  }
}

TEST(ProcessInspector, TheKernelShowsItsParentPidAsText) {
  ProcessEntry kernel = child(0, 1, QStringLiteral("kernel_task"));
  // Pid 1 is in the scan, so a missing parent is not why the row shows a bare "1": pid 0 gets
  // plain text even when its parent is listed.
  Inspector t({kernel, child(1, 0, QStringLiteral("init"))});
  t.selectAndLoad(0);
  EXPECT_EQ(t.view->overviewRows().first(), (QPair<QString, QString>{"Parent", "1"}));
  EXPECT_EQ(t.view->overviewSection()->findChild<LinkButton*>(), nullptr);
}

TEST(ProcessInspector, KillActionsByPidAndTheirRequests) {
  struct Case {
    qint32 pid;
    bool enabled;
  };
  // 99 is the application's own pid here; an unreadable process can still be signalled.
  Inspector t({child(0, 0, QStringLiteral("k")), child(1, 0, QStringLiteral("init")),
               child(99, 1, QStringLiteral("quorvane")), child(4021, 1, QStringLiteral("other"), false)});
  // Pid 4021 must stay last: the clicks after the loop act on whichever process is selected then,
  // and it is the one whose buttons are enabled.
  for (const Case& c : {Case{0, false}, Case{1, false}, Case{99, false}, Case{4021, true}}) {
    t.selectAndLoad(c.pid);
    EXPECT_EQ(t.view->terminateButton()->isEnabled(), c.enabled) << c.pid;
    EXPECT_EQ(t.view->forceQuitButton()->isEnabled(), c.enabled) << c.pid;
    EXPECT_EQ(t.view->terminateButton()->faceOpacity(), c.enabled ? 1.0 : 0.4);
  }
  t.view->forceQuitButton()->click();
  ASSERT_TRUE(t.h.store->pendingKill().has_value());
  EXPECT_EQ(t.h.store->pendingKill()->pid, 4021);
  EXPECT_TRUE(t.h.store->pendingKill()->force);
  // Clearing the first request makes sure that the next check reads the one made by Terminate and
  // not the forced one left behind.
  t.h.store->setPendingKill(std::nullopt);
  t.view->terminateButton()->click();
  EXPECT_FALSE(t.h.store->pendingKill()->force);
  // Both buttons just record a request in pendingKill; the fake machine has been sent no signal.
  EXPECT_TRUE(t.h.machine->signals_.isEmpty());
}

TEST(ProcessInspector, MenuAndReload) {
  Inspector t({child(4021, 1, QStringLiteral("nopath"), true, std::nullopt)});
  // The counter is captured by reference and its lifetime ends before that of the harness, so no
  // load may still be running when the test returns. The wait near the end takes care of that.
  int loads = 0;
  t.h.machine->detail = [&loads](const ProcessEntry& e) {
    ++loads;
    ProcessDetail d;
    d.pid = e.pid;
    return d;
  };
  t.selectAndLoad(4021);
  EXPECT_EQ(t.rowTexts(t.view->executableSection()).first(), QStringLiteral("Path=Unknown"));
  QMenu* menu = t.view->moreMenu();
  // Copy PID works for any process. The two actions after it are off because this process has no
  // known path.
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Copy PID"));
  EXPECT_FALSE(menu->actions()[1]->isEnabled());
  EXPECT_FALSE(menu->actions()[2]->isEnabled());
  menu->actions()[0]->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("4021"));
  // A refresh that changes only the figures keeps the menu, which may be open.
  ProcessEntry busier = child(4021, 1, QStringLiteral("nopath"), true, std::nullopt);
  // Only the CPU figure differs from the first scan, so the pane is updated but the process is the
  // same. Comparing the menu pointers proves that the menu was not rebuilt, which would take an
  // open one away from the user.
  busier.cpu = 42;
  t.h.setScan({busier});
  ASSERT_TRUE(t.h.refreshNow());
  EXPECT_EQ(t.view->moreMenu(), menu);

  // Reload keeps the current detail on screen until the new one arrives.
  const int before = loads;
  // The delay leaves time to see the loading flag and the old detail together. This is the
  // opposite of a change of selection, where the old detail has to disappear at once.
  t.h.machine->detailDelayMs = 200;
  t.view->reloadButton()->click();
  EXPECT_TRUE(t.h.store->isLoadingDetail());
  EXPECT_TRUE(t.view->shownDetail().has_value());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !t.h.store->isLoadingDetail(); }));
  EXPECT_EQ(loads, before + 1);
}

TEST(ProcessInspector, ActivityCharts) {
  ProcessEntry busy = child(4021, 1, QStringLiteral("busy"));
  busy.cpu = 150;
  busy.rss = 2ull << 20;
  Inspector t({busy});
  t.selectAndLoad(4021);
  // The span is the number of samples times the interval: 40 × 2 s = 80 s here, 40 × 5 s = 200 s
  // below. Without an interval there is no span, so the label reads "paused".
  EXPECT_EQ(t.view->activitySection()->detail(), QStringLiteral("80s"));  // two seconds
  EXPECT_EQ(t.view->cpuChart()->value(), QStringLiteral("150.0 %"));
  // The chart has all 40 places after a single refresh, with the newest sample at the end.
  EXPECT_EQ(t.view->cpuChart()->samples().size(), 40);
  // CPU samples are fractions of one core: 150 % becomes 1.5. The sample itself is not cut at 1;
  // the limit is applied when the bar is drawn.
  EXPECT_EQ(t.view->cpuChart()->samples().last(), 1.5);
  EXPECT_EQ(t.view->memoryChart()->label(), QStringLiteral("MEMORY · PEAK 2 MiB"));
  EXPECT_EQ(t.view->memoryChart()->value(), QStringLiteral("2 MiB"));
  // Memory samples are scaled to the peak. With one reading of 2 MiB the peak is also 2 MiB, so
  // the sample is 1.0.
  EXPECT_EQ(t.view->memoryChart()->samples().last(), 1.0);
  t.h.store->setInterval(RefreshInterval::five);
  EXPECT_EQ(t.view->activitySection()->detail(), QStringLiteral("200s"));
  t.h.store->setInterval(RefreshInterval::paused);
  EXPECT_EQ(t.view->activitySection()->detail(), QStringLiteral("paused"));

  // A full bar is 34 high. A sample of 1.6 would give 54.4, so the height is held at 34 and the
  // bar takes the peak colour.
  const ActivityChart::Bar full = ActivityChart::bar(1.6, Theme::accent(), Theme::warn());
  EXPECT_EQ(full.height, 34);
  EXPECT_EQ(full.colour, Theme::warn());
  struct Case {
    double sample;
    qreal height;
    bool peak;
  };
  // Zero and negative samples still draw a bar of height 1. The peak colour starts above 0.75:
  // that sample gives 0.75 × 34 = 25.5 in the normal colour, while 0.76 already warns.
  for (const Case& c : {Case{0, 1, false}, Case{-2, 1, false}, Case{0.75, 25.5, false}, Case{0.76, 34 * 0.76, true}}) {
    const ActivityChart::Bar bar = ActivityChart::bar(c.sample, Theme::accent(), Theme::warn());
    EXPECT_DOUBLE_EQ(bar.height, c.height) << c.sample;
    EXPECT_EQ(bar.colour, c.peak ? Theme::warn() : Theme::accent()) << c.sample;
    // Without a peak colour the bar keeps its base colour, even for the sample that would
    // otherwise warn.
    EXPECT_EQ(ActivityChart::bar(c.sample, Theme::info(), std::nullopt).colour, Theme::info());
  }
}

TEST(ProcessInspector, Formats) {
  // Below a minute the text has two decimals, and 59.994 must not be rounded up to 60. From a
  // minute on it switches to minutes and two-digit seconds.
  EXPECT_EQ(ProcessInspectorView::cpuTimeText(59.994), QStringLiteral("59.99s"));
  EXPECT_EQ(ProcessInspectorView::cpuTimeText(61), QStringLiteral("1m 01s"));
  // A missing figure is shown as a dash, so it cannot be mistaken for a measured zero.
  EXPECT_EQ(ProcessInspectorView::cpuText(std::nullopt), QStringLiteral("— %"));
  EXPECT_EQ(ProcessInspectorView::memoryText(std::nullopt), QStringLiteral("—"));
  EXPECT_EQ(ProcessInspectorView::activitySpan(RefreshInterval::one), QStringLiteral("40s"));
}

TEST(InspectorCards, ParentChainFollowsTheStore) {
  // This test builds its card without Inspector, so it has to clear the stored fold state itself.
  unfoldAll();
  StoreHarness h;
  h.setScan({child(1, 0, QStringLiteral("init")), child(300, 1, QStringLiteral("bash")),
             child(4021, 300, QStringLiteral("vim"))});
  h.make();
  ASSERT_TRUE(h.refreshNow());
  QList<qint32> selected;
  // The card reports a click through the callback and leaves the store's selection to its owner.
  // The list is declared before the card, so it outlives the callback that refers to it.
  ParentChainSection chain(*h.store, 4021, QStringLiteral("Parent Chain"), [&](qint32 pid) { selected << pid; });
  ASSERT_EQ(chain.chain().size(), 3);
  const auto links = chain.findChildren<LinkButton*>();
  ASSERT_EQ(links.size(), 2);  // the process itself is not a link
  // The chain runs from the oldest ancestor down to the process: init, bash, vim. The first link
  // is therefore pid 1.
  EXPECT_EQ(links[0]->title(), QStringLiteral("init"));
  links[0]->click();
  EXPECT_EQ(selected, QList<qint32>{1});
  // Levels 0 and 1 are flush, then each level adds 12 up to a limit of 84. Level 2 gives 12 and
  // level 8 gives 7 × 12 = 84; level 11 would give 120 and is held at 84, so a deep chain keeps
  // room for its names.
  EXPECT_EQ(ParentChainSection::indent(0), 0);
  EXPECT_EQ(ParentChainSection::indent(1), 0);
  EXPECT_EQ(ParentChainSection::indent(2), 12);
  EXPECT_EQ(ParentChainSection::indent(8), 84);
  EXPECT_EQ(ParentChainSection::indent(11), 84);

  // Nothing is passed to the card here: it has to notice through the store that its process has
  // left the list, and replace the chain with one sentence.
  h.setScan({child(1, 0, QStringLiteral("init"))});
  ASSERT_TRUE(h.refreshNow());
  ASSERT_EQ(chain.rows().size(), 1);
  EXPECT_EQ(qobject_cast<MessageRow*>(chain.rows().first())->text(), QStringLiteral("Process exited"));
}

TEST(InspectorCards, CommandLineQuotingAndEnvironment) {
  ProcessDetail d;
  d.pid = 5;
  // One argument for each quoting case: a plain word, a space, a single quote, an empty string and
  // an option that needs no quotes.
  d.arguments = QStringList{"/usr/bin/python3", "a b", "it's", "", "--x=1"};
  d.environment = QStringList{"TMPDIR=/tmp", "PATH=/bin", "HOME=/home/me"};
  CommandLineSection card(d, QStringLiteral("Requires root"));
  // The text can be pasted into a shell. A single quote cannot stand inside single quotes, so it's
  // becomes 'it'\''s': close, escaped quote, reopen. The empty argument needs '' or it would
  // vanish from the command.
  EXPECT_EQ(card.commandLine(), QStringLiteral("/usr/bin/python3 'a b' 'it'\\''s' '' --x=1"));
  ASSERT_NE(card.environmentGroup(), nullptr);
  EXPECT_EQ(card.environmentGroup()->label(), QStringLiteral("Environment (3)"));
  EXPECT_FALSE(card.environmentGroup()->isOpen());
  // The group has no content until it is opened, so a long environment costs no widget while it is
  // folded.
  EXPECT_EQ(card.environmentGroup()->content(), nullptr);
  card.environmentGroup()->toggleButton()->click();
  auto* shown = qobject_cast<SelectableText*>(card.environmentGroup()->content());
  ASSERT_NE(shown, nullptr);
  // The variables were given as TMPDIR, PATH, HOME and come out sorted, one on each line.
  EXPECT_EQ(shown->text(), QStringLiteral("HOME=/home/me\nPATH=/bin\nTMPDIR=/tmp"));
  card.copyButton()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), card.commandLine());

  // Arguments without an environment: it could not be read.
  d.environment.reset();
  card.setProcessDetail(d, QStringLiteral("Requires root"));
  EXPECT_EQ(card.environmentGroup(), nullptr);
  auto texts = card.findChildren<SelectableText*>();
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                          [](SelectableText* t) { return t->text() == QStringLiteral("Environment: Requires root"); }));

  d.environment = QStringList{};
  d.arguments = QStringList{};
  card.setProcessDetail(d, QStringLiteral("Requires root"));
  EXPECT_EQ(card.commandLine(), QString());
  // The copy button is there even for an empty argument list, because the list itself could be
  // read.
  ASSERT_NE(card.copyButton(), nullptr);
  EXPECT_EQ(card.environmentGroup()->label(), QStringLiteral("Environment (0)"));
}

TEST(InspectorCards, NetworkOrderLimitAndLabels) {
  ProcessDetail d;
  d.pid = 5;
  QList<SocketInfo> sockets;
  // The connections go in first and the listeners last, so the order checked below can only come
  // from the card's sorting.
  for (int i = 0; i < 400; ++i) sockets << connection(100 + i, 8000, 40000 + i);
  for (int i = 0; i < 12; ++i) sockets << listener(10 + i, 631 + i);
  d.sockets = sockets;
  NetworkSection card(d, QStringLiteral("Not available"));
  EXPECT_EQ(card.detail(), QStringLiteral("412 connections"));
  const auto rows = card.rows();
  // 300 socket rows plus the line that says the list was cut. The label above still counts all
  // 412.
  ASSERT_EQ(rows.size(), 301);
  EXPECT_TRUE(qobject_cast<SocketRow*>(rows[0])->socket().isListening);
  // The twelve listeners have descriptors 10 to 21 and keep that order, so row 11 holds 21 and the
  // connections start at row 12.
  EXPECT_EQ(qobject_cast<SocketRow*>(rows[11])->socket().fd, 21);
  EXPECT_FALSE(qobject_cast<SocketRow*>(rows[12])->socket().isListening);
  EXPECT_EQ(qobject_cast<MessageRow*>(rows[300])->text(), QStringLiteral("Showing 300 of 412 sockets"));

  // Exactly 300 sockets fit the limit: nothing is cut, so there is no extra line.
  d.sockets = sockets.mid(0, 300);
  card.setProcessDetail(d, QStringLiteral("Not available"));
  EXPECT_EQ(card.rows().size(), 300);
  d.sockets = sockets.mid(0, 1);
  EXPECT_EQ(NetworkSection::countLabel(d), QStringLiteral("1 connection"));
  // A list that was read and is empty drops the count from the header and says so in a sentence,
  // unlike an unset list, which shows the unavailable text.
  d.sockets = QList<SocketInfo>{};
  card.setProcessDetail(d, QStringLiteral("Not available"));
  EXPECT_FALSE(card.detail().has_value());
  EXPECT_EQ(qobject_cast<MessageRow*>(card.rows().first())->text(), QStringLiteral("No network sockets"));

  // A listening or bound socket has no peer to show. An IPv6 address is put in brackets so that
  // its colons cannot be confused with the one before the port.
  struct Case {
    SocketInfo socket;
    bool remote;
    QString local;
  };
  const Case cases[] = {
      {listener(3, 631), false, "*:631"},
      {SocketInfo{4, "UDP", "*", 5353, "*", 0, "BOUND", true}, false, "*:5353"},
      {SocketInfo{5, "TCP", "::1", 8080, "::1", 50000, "ESTABLISHED", false}, true, "[::1]:8080"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SocketRow::showsRemote(c.socket), c.remote);
    EXPECT_EQ(SocketInfo::endpoint(c.socket.localAddress, c.socket.localPort), c.local);
  }
  EXPECT_EQ(SocketRow::remoteText(cases[2].socket), QStringLiteral("→ [::1]:50000"));
  for (const char* live : {"LISTEN", "BOUND", "ESTABLISHED", "CONNECTED"})
    EXPECT_EQ(SocketRow::stateColor(QString::fromLatin1(live)), Theme::accent());
  // States are matched exactly, so a lower-case "listen" is not treated as live. The dash is
  // outside Latin-1, which is why this list is decoded as UTF-8 and the one above is not.
  for (const char* other : {"TIME_WAIT", "CLOSE_WAIT", "—", "listen"})
    EXPECT_EQ(SocketRow::stateColor(QString::fromUtf8(other)), Theme::textTertiary());
}

TEST(InspectorCards, OpenFiles) {
  EXPECT_EQ(OpenFilesSection::groupLabel(37), QStringLiteral("37 open files"));
  EXPECT_EQ(OpenFilesSection::groupLabel(1), QStringLiteral("1 open file"));
  // The limit line says the list was cut: only when it holds the full 500 and there are more.
  struct Case {
    int count;
    int shown;
    std::optional<QString> line;
  };
  // With 500 of 500 nothing is missing. With 500 of 1200 the list was cut. With 2 of 1200 or 499
  // of 501 the list never reached the limit, so the gap is not due to cutting.
  const Case cases[] = {
      {500, 500, std::nullopt},
      {1200, 500, QStringLiteral("Showing first 500")},
      {1200, 2, std::nullopt},  // every path is listed; the other descriptors are pipes or sockets
      {501, 499, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenFilesSection::limitLine(c.count, c.shown), c.line) << c.count << "/" << c.shown;

  ProcessDetail d;
  d.pid = 5;
  QStringList paths;
  for (int i = 0; i < 500; ++i) paths << QStringLiteral("/var/log/x%1.log").arg(i);
  d.openFiles = paths;
  d.openFileCount = 1200;
  OpenFilesSection card(d, QStringLiteral("Not available"));
  ASSERT_NE(card.group(), nullptr);
  EXPECT_EQ(card.group()->label(), QStringLiteral("1200 open files"));
  // The content exists once the group is open, so it has to be opened before its texts can be
  // read.
  card.group()->setOpen(true);
  auto texts = card.group()->content()->findChildren<SelectableText*>();
  // One text holds all the paths, joined by line breaks, and the second is the limit line; there
  // is no widget per file.
  ASSERT_EQ(texts.size(), 2);
  EXPECT_EQ(texts[0]->text(), paths.join(QLatin1Char('\n')));
  EXPECT_EQ(texts[1]->text(), QStringLiteral("Showing first 500"));

  // The count stays at 1200 while just two paths are listed, so the label remains but the limit
  // line must go.
  d.openFiles = QStringList{"/dev/null", "/var/log/x.log"};
  card.setProcessDetail(d, QStringLiteral("Not available"));
  card.group()->setOpen(true);
  texts = card.group()->content()->findChildren<SelectableText*>();
  ASSERT_EQ(texts.size(), 1);
  EXPECT_EQ(texts[0]->text(), QStringLiteral("/dev/null\n/var/log/x.log"));

  // The sentence depends on the list being empty, not on the count, which is still 1200 here.
  d.openFiles = QStringList{};
  card.setProcessDetail(d, QStringLiteral("Not available"));
  EXPECT_EQ(qobject_cast<MessageRow*>(card.rows().first())->text(), QStringLiteral("No open files"));
}

// A signer's verdict, which only another system gives, shows what Linux has words for: the
// identifier and the hardening; no team, platform flag or certificate authorities.
TEST(InspectorCards, SignatureRows) {
  ProcessDetail d;
  d.pid = 5;
  d.signature.kind = SigningKind::developerID;
  d.signature.teamID = QStringLiteral("TEAM");
  SignatureSection card(d);
  EXPECT_EQ(card.title(), QStringLiteral("Package"));
  QStringList labels;
  for (QWidget* row : card.rows()) labels << qobject_cast<InspectorRow*>(row)->label();
  // The team is set but gets no row. The identifier is not set, yet keeps its row with a dash in
  // the tertiary colour.
  EXPECT_EQ(labels, (QStringList{"Kind", "Identifier", "Hardening"}));
  auto* identifier = qobject_cast<InspectorValue*>(qobject_cast<InspectorRow*>(card.rows()[1])->value());
  EXPECT_EQ(identifier->text(), QStringLiteral("—"));
  EXPECT_EQ(identifier->colour(), Theme::textTertiary());

  // Starting from a fresh SignatureInfo removes the team set above, so the next check sees the new
  // kind alone.
  d.signature = SignatureInfo{};
  d.signature.kind = SigningKind::unsigned_;
  card.setProcessDetail(d);
  // The kind is found by its object name, because the check needs the label's palette as well as
  // its text.
  auto* kind = card.rows()[0]->findChild<QLabel*>(QStringLiteral("kindLabel"));
  EXPECT_EQ(kind->text(), QStringLiteral("Not from a package"));
  EXPECT_EQ(kind->palette().color(QPalette::WindowText), Theme::info());

  d.signature.kind = SigningKind::unknown;
  // Authorities and a team are filled in on purpose: the labels below must still contain neither,
  // and the error must come last.
  d.signature.authorities = {QStringLiteral("Leaf"), QStringLiteral("Root")};
  d.signature.teamID = QStringLiteral("TEAM");
  d.signature.error = QStringLiteral("broken");
  card.setProcessDetail(d);
  labels.clear();
  for (QWidget* row : card.rows()) labels << qobject_cast<InspectorRow*>(row)->label();
  EXPECT_EQ(labels, (QStringList{"Kind", "Identifier", "Hardening", "Error"}));
  auto* error = qobject_cast<InspectorValue*>(qobject_cast<InspectorRow*>(card.rows()[3])->value());
  EXPECT_EQ(error->colour(), Theme::danger());
  // The error is a sentence for people, so it is not set in the fixed-width font used for
  // identifiers and paths.
  EXPECT_FALSE(error->isMono());
  EXPECT_EQ(SignatureSection::kindLabel(SigningKind::appStore), QStringLiteral("App Store"));
}

// What this system's package check can say: the package, the distribution it came from, the
// checksum check and the hardening.
TEST(InspectorCards, PackageVerdictRows) {
  using Rows = QList<std::pair<QString, QString>>;
  // Builds a package verdict. A null argument leaves the optional field unset, which is how the
  // table expresses "not recorded". The apple kind stands for a file verified against the
  // distribution's own package, and then the distribution's name goes into the authorities.
  const auto verdict = [](SigningKind kind, const char* package, const char* version, const char* error, bool hardened) {
    SignatureInfo s;
    s.kind = kind;
    if (package) s.identifier = QString::fromLatin1(package);
    if (version) s.packageVersion = QString::fromLatin1(version);
    if (error) s.error = QString::fromLatin1(error);
    s.hardenedRuntime = hardened;
    s.isPlatformBinary = kind == SigningKind::apple;
    if (kind == SigningKind::apple) s.authorities = {QStringLiteral("Debian GNU/Linux")};
    return s;
  };
  SignatureInfo thirdParty = verdict(SigningKind::developerID, "tool", "1.0", nullptr, false);
  thirdParty.teamID = QStringLiteral("Example Vendor");
  thirdParty.authorities = {*thirdParty.teamID};
  // The named protections appear in the Hardening row as "Missing PIE, full RELRO". A verdict that
  // is not hardened but has no such list reads "Not fully hardened".
  thirdParty.missingProtections = {QStringLiteral("PIE"), QStringLiteral("full RELRO")};
  // Builds the verdict of an application store. Without a remote both the authorities and the team
  // stay unset, and the row for the origin says that it is unknown instead of being left out.
  const auto store = [&](const char* name, const char* app, const char* version, const char* remote) {
    SignatureInfo s = verdict(SigningKind::appStore, app, version, nullptr, true);
    s.store = QString::fromLatin1(name);
    if (remote) s.authorities = {QString::fromLatin1(remote)};
    if (remote) s.teamID = QString::fromLatin1(remote);
    return s;
  };
  // The Checksum row follows the outcome: verified for a match, a note when the package recorded
  // none, and no row when an Error row explains the failure or no package owns the file. A missing
  // version leaves the package name alone. With no package and no error, nothing follows Kind.
  const struct {
    const char* what;
    SignatureInfo signature;
    Rows rows;  // after Kind
  } cases[] = {
      {"verified", verdict(SigningKind::apple, "coreutils", "9.1-1", nullptr, true),
       {{"Package", "coreutils 9.1-1"},
        {"Distribution", "Debian GNU/Linux"},
        {"Checksum", "Verified against the package's checksum"},
        {"Hardening", "PIE, full RELRO, NX stack"}}},
      {"verified, no version recorded", verdict(SigningKind::apple, "coreutils", nullptr, nullptr, false),
       {{"Package", "coreutils"},
        {"Distribution", "Debian GNU/Linux"},
        {"Checksum", "Verified against the package's checksum"},
        {"Hardening", "Not fully hardened"}}},
      {"not from a package", verdict(SigningKind::unsigned_, nullptr, nullptr, nullptr, true),
       {{"Hardening", "PIE, full RELRO, NX stack"}}},
      {"checksum differs", verdict(SigningKind::unknown, "vim", "2:9.0", "The file differs", true),
       {{"Package", "vim 2:9.0"}, {"Hardening", "PIE, full RELRO, NX stack"}, {"Error", "The file differs"}}},
      {"no checksum recorded", verdict(SigningKind::unknown, "tool", "1.0", nullptr, false),
       {{"Package", "tool 1.0"}, {"Checksum", "The package recorded none for this file"}, {"Hardening", "Not fully hardened"}}},
      {"third party, not hardened", thirdParty, {{"Package", "tool 1.0"}, {"Archive", "Example Vendor"},
        {"Checksum", "Verified against the package's checksum"},
        {"Hardening", "Missing PIE, full RELRO"}}},
      {"flatpak", store("Flatpak", "org.example.App", "stable", "flathub"),
       {{"Package", "org.example.App stable"}, {"Remote", "flathub"}, {"Hardening", "PIE, full RELRO, NX stack"}}},
      {"flatpak of no known remote", store("Flatpak", "org.example.App", nullptr, nullptr),
       {{"Package", "org.example.App"}, {"Remote", "Unknown"}, {"Hardening", "PIE, full RELRO, NX stack"}}},
      {"snap", store("Snap", "hello", "2.10", nullptr),
       {{"Package", "hello 2.10"}, {"Publisher", "Unknown: only snapd's store records name it"},
        {"Hardening", "PIE, full RELRO, NX stack"}}},
      {"running from memory", CodeSignatureReader::memoryImage(),
       {{"Reason", "The running code lives in memory only: no file on disk holds it."}}},
      {"in a container out of reach", CodeSignatureReader::unreadableRoot(),
       {{"Reason", "runs in a container whose packages cannot be read"}}},
      {"replaced while running", verdict(SigningKind::unknown, nullptr, nullptr, "Replaced", false),
       {{"Error", "Replaced"}}},
      {"no package database", verdict(SigningKind::unknown, nullptr, nullptr, nullptr, false), {}},
  };
  for (const auto& c : cases) {
    ProcessDetail d;
    d.pid = 5;
    d.signature = c.signature;
    SignatureSection card(d);
    Rows rows;
    // The first row is Kind, which the table leaves out; it is checked once after the loop.
    for (QWidget* widget : card.rows().mid(1)) {
      auto* row = qobject_cast<InspectorRow*>(widget);
      rows.append({row->label(), qobject_cast<InspectorValue*>(row->value())->text()});
    }
    EXPECT_EQ(rows, c.rows) << c.what;
  }
  ProcessDetail d;
  d.signature = cases[0].signature;
  SignatureSection card(d);
  // The expected text comes from signingLongName, so the card and the other users of that function
  // cannot drift apart unnoticed.
  EXPECT_EQ(card.rows()[0]->findChild<QLabel*>(QStringLiteral("kindLabel"))->text(), signingLongName(SigningKind::apple));
}

TEST(InspectorCards, LaunchOrigins) {
  QList<qint32> selected;
  const auto select = [&](qint32 pid) { selected << pid; };
  struct Case {
    LaunchOrigin origin;
    QStringList rows;
  };
  // The label of the file row follows the kind of file: a .service is a Unit File and a .desktop
  // is a Desktop Entry, though both come from the same factory. Origins without a unit or a parent
  // process are a single sentence with a symbol.
  const Case cases[] = {
      {LaunchOrigin::launchdJob("nginx.service", "/etc/systemd/system/nginx.service"),
       {"gearshape.2:Launched by systemd as a service.", "Unit=nginx.service",
        "Unit File=/etc/systemd/system/nginx.service"}},
      {LaunchOrigin::launchdJob("tool.desktop", "/etc/xdg/autostart/tool.desktop"),
       {"gearshape.2:Launched by systemd as a service.", "Unit=tool.desktop",
        "Desktop Entry=/etc/xdg/autostart/tool.desktop"}},
      {LaunchOrigin::launchd(false),
       {"gearshape.2:Launched by init (pid 1). No service unit found. Likely a login session's process, a transient "
        "unit or a reparented process."}},
      {LaunchOrigin::kernel(), {"cpu:Launched by the kernel."}},
      {LaunchOrigin::unknown(), {"questionmark.circle:Unknown (parent exited)."}},
      {LaunchOrigin::parent("zsh", 300), {"Launched by=zsh (300)"}},
  };
  for (const Case& c : cases) {
    ProcessDetail d;
    d.pid = 5;
    d.launchOrigin = c.origin;
    LaunchOriginSection card(d, select);
    EXPECT_EQ(texts(&card), c.rows);
  }
  {
    // A listed unit links to its Launch item; one without a file has no link.
    QStringList opened;
    ProcessDetail unit;
    unit.pid = 5;
    unit.launchOrigin = LaunchOrigin::launchdJob("nginx.service", "/etc/systemd/system/nginx.service");
    LaunchOriginSection card(unit, select);
    // Without a handler the card offers no link, since a click would lead nowhere. Setting the
    // handler below adds the row at once, with no new detail needed.
    EXPECT_EQ(card.findChild<LinkButton*>(), nullptr);
    card.setOpenLaunchItem([&](const QString& path) { opened << path; });
    EXPECT_EQ(texts(&card).last(), QStringLiteral("Launch Item=Show in Launch"));
    card.findChild<LinkButton*>()->click();
    EXPECT_EQ(opened, QStringList{"/etc/systemd/system/nginx.service"});
    unit.launchOrigin = LaunchOrigin::launchdJob("run-r1.service", QString());
    // The handler is still set, so the link is missing because of the unit and not for want of a
    // receiver.
    card.setProcessDetail(unit);
    EXPECT_FALSE(texts(&card).contains(QStringLiteral("Launch Item=Show in Launch")));
  }
  ProcessDetail d;
  d.pid = 5;
  d.launchOrigin = LaunchOrigin::parent("zsh", 300);
  // With neither an id nor a name, the application is called after the last part of its path:
  // /opt/Demo gives "Demo".
  d.bundle = BundleInfo{"/opt/Demo", std::nullopt, std::nullopt};
  LaunchOriginSection card(d, select);
  // An application's own folder: no app id, the folder's name and path.
  EXPECT_EQ(texts(&card),
            (QStringList{"Launched by=zsh (300)", "Application=Demo", "App ID=—", "Application Folder=/opt/Demo"}));
  // No launch item handler is set on this card, so the first link found is the parent's, and
  // clicking it reports pid 300.
  card.findChild<LinkButton*>()->click();
  EXPECT_EQ(selected, QList<qint32>{300});
  EXPECT_NE(qobject_cast<PathRow*>(card.rows().last())->copyButton(), nullptr);
  // The desktop's app: its id, its entry's name and file; an id without an entry has no file.
  d.bundle = BundleInfo{"/usr/share/applications/org.example.Term.desktop", "org.example.Term", "Example Term"};
  card.setProcessDetail(d);
  EXPECT_EQ(texts(&card), (QStringList{"Launched by=zsh (300)", "Application=Example Term", "App ID=org.example.Term",
                                       "Desktop Entry=/usr/share/applications/org.example.Term.desktop"}));
  d.bundle = BundleInfo{QString(), "org.example.Gone", "org.example.Gone"};
  card.setProcessDetail(d);
  EXPECT_EQ(texts(&card), (QStringList{"Launched by=zsh (300)", "Application=org.example.Gone", "App ID=org.example.Gone",
                                       "Desktop Entry=—"}));

  // No detail at all means that it is still loading, which is not the same as a detail with an
  // unknown origin.
  LaunchOriginSection loading(std::nullopt, select);
  EXPECT_EQ(texts(&loading), QStringList{"Loading…"});
}

}  // namespace

// A packaged interpreter's card names what it runs beside its own verdict: the script and its
// package's word on it, or inline code, which nothing vouches for.
TEST(InspectorCards, ScriptRowsBesideTheInterpreter) {
  struct Case {
    const char* what;
    ScriptInfo script;
    QList<std::pair<QString, QString>> rows;  // after the interpreter's own
  };
  ScriptInfo temporary;
  temporary.interpreter = QStringLiteral("/usr/bin/python3.11");
  temporary.path = QStringLiteral("/tmp/x.py");
  temporary.signature.kind = SigningKind::unsigned_;
  // Copied from the script above, so the interpreter carries over; the path and the package
  // verdict are what change.
  ScriptInfo shipped = temporary;
  shipped.path = QStringLiteral("/usr/share/tool/serve.py");
  shipped.signature.kind = SigningKind::apple;
  shipped.signature.identifier = QStringLiteral("tool");
  shipped.signature.packageVersion = QStringLiteral("1.0");
  ScriptInfo inlined;
  inlined.kind = ScriptInfo::Kind::inlineCode;
  inlined.interpreter = QStringLiteral("/usr/bin/perl");
  // For inline code the path holds the option that introduced it, not a file, and the row shows it
  // in brackets: "Inline code (-e)".
  inlined.path = QStringLiteral("-e");
  inlined.signature.kind = SigningKind::unsigned_;
  // A packaged script joins its name, version and checksum result in one row. Inline code has no
  // file to check, so its row gives the shared reason from inlineCodeReason instead.
  const Case cases[] = {
      {"an unpackaged script", temporary,
       {{"Script", "/tmp/x.py"}, {"Script package", "Not from a package"}}},
      {"a packaged script", shipped,
       {{"Script", "/usr/share/tool/serve.py"},
        {"Script package", "tool 1.0 \u00B7 verified against the package's checksum"}}},
      {"inline code", inlined, {{"Runs", "Inline code (-e)"}, {"Script package", inlineCodeReason()}}},
  };
  for (const Case& c : cases) {
    ProcessDetail d;
    d.pid = 5;
    d.signature.kind = SigningKind::apple;
    d.signature.identifier = QStringLiteral("python3.11-minimal");
    // A card without a script shows how many rows the interpreter's own verdict takes. The
    // script's rows come after those, so the test keeps working if the verdict gains or loses a
    // row.
    SignatureSection bare(d);
    const qsizetype own = bare.rows().size();
    // The script is set after the bare card was built, and the rest of the detail is the same, so
    // the extra rows of the second card come from the script alone.
    d.script = c.script;
    SignatureSection card(d);
    QList<std::pair<QString, QString>> rows;
    for (qsizetype i = own; i < card.rows().size(); ++i) {
      auto* row = qobject_cast<InspectorRow*>(card.rows()[i]);
      rows.append({row->label(), qobject_cast<InspectorValue*>(row->value())->text()});
    }
    EXPECT_EQ(rows, c.rows) << c.what;
  }
}
