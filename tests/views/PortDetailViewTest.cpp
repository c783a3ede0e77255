/*
 * Tests the port inspector on two levels. The first tests call the static helpers of
 * PortDetailView, which turn a row into its verdict, summary, title, browser address and permitted
 * actions. The others open the pane through PaneHarness, select a port in the store by its id, and
 * wait until the pane shows the socket and its owner's detail. That detail arrives later than the
 * selection, so the tests poll or wait for idle before they read cards. Refreshes, a hidden pane
 * and sockets without a visible owner are covered too.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>

#include "viewmodels/StoreFixture.h"
#include "services/Format.h"
#include "views/inspector/CommandLineSection.h"
#include "views/inspector/DetailPane.h"
#include "views/inspector/DisclosureGroup.h"
#include "views/inspector/InspectorActionLabel.h"
#include "views/inspector/InspectorRow.h"
#include "views/inspector/InspectorSection.h"
#include "views/inspector/InspectorValue.h"
#include "views/inspector/MessageRow.h"
#include "views/inspector/PathRow.h"
#include "views/inspector/SelectableText.h"
#include "views/kit/ContentUnavailableView.h"
#include "views/kit/TextBlock.h"
#include "views/kit/Theme.h"
#include "views/ports/PortDetailView.h"

using namespace storetest;

namespace {

// The defaults describe a TCP listener without a peer. The listening flag and the state word are
// set separately, so a caller describing a connection must pass both.
PortEntry row(const QString& address, quint16 port, bool listening, const QString& proto = QStringLiteral("TCP"),
              const QString& remote = QStringLiteral("*"), quint16 remotePort = 0,
              const QString& state = QStringLiteral("LISTEN")) {
  PortEntry e;
  e.pid = 10;
  e.processName = QStringLiteral("web");
  e.proto = proto;
  e.localAddress = address;
  e.localPort = port;
  e.remoteAddress = remote;
  e.remotePort = remotePort;
  e.state = state;
  e.isListening = listening;
  return e;
}

TEST(PortDetail, ExposureVerdictFollowsTheLocalAddress) {
  struct Case {
    const char* address;
    const char* symbol;
    QColor tint;
    const char* text;
  };
  // The address alone decides between three verdicts: loopback, a wildcard quoted in brackets, and
  // a single interface named directly. Only loopback gets the shield and the accent tint.
  const Case cases[] = {
      {"127.0.0.1", "checkmark.shield", Theme::accent(), "Loopback only — not reachable from your network."},
      {"::1", "checkmark.shield", Theme::accent(), "Loopback only — not reachable from your network."},
      // The whole loopback range, the resolver's 127.0.0.53 among it, is loopback.
      {"127.0.0.53", "checkmark.shield", Theme::accent(), "Loopback only — not reachable from your network."},
      {"0.0.0.0", "exclamationmark.triangle", Theme::warn(),
       "Bound to every interface (0.0.0.0) — reachable from your local network."},
      {"::", "exclamationmark.triangle", Theme::warn(),
       "Bound to every interface (::) — reachable from your local network."},
      {"*", "exclamationmark.triangle", Theme::warn(), "Bound to every interface (*) — reachable from your local network."},
      {"192.168.1.4", "exclamationmark.triangle", Theme::warn(),
       "Bound to 192.168.1.4 — reachable from your local network."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const PortDetailView::Exposure e = PortDetailView::exposure(QString::fromUtf8(c.address));
    EXPECT_EQ(e.systemImage, QString::fromUtf8(c.symbol));
    EXPECT_EQ(e.tint, c.tint);
    EXPECT_EQ(e.text, QString::fromUtf8(c.text));
  }
}

TEST(PortDetail, SummaryActionsAndUnavailableText) {
  ProcessEntry owner = process(10, "web");
  // The running time is measured up to the refresh time passed in, not to the wall clock, so the
  // text can be exact: 3 × 3600 + 7 × 60 seconds reads "3h 07m".
  const QDateTime refresh = owner.startTime.addSecs(3 * 3600 + 7 * 60);
  EXPECT_EQ(PortDetailView::summary(row("*", 80, true), owner, refresh),
            QStringLiteral("*:80 · listening · owner running 3h 07m"));
  // Without an owner the running time is left out. A connection gains an arrow with its peer, and
  // the state is written in lower case.
  EXPECT_EQ(PortDetailView::summary(row("10.0.0.1", 41000, false, "TCP", "10.0.0.2", 443, "ESTABLISHED"), std::nullopt,
                                    refresh),
            QStringLiteral("10.0.0.1:41000 · → 10.0.0.2:443 · established"));
  // A remote of "*" with port 0, or an empty one as in the next case, names no peer, so the arrow
  // part is dropped. The IPv6 address is bracketed to keep its colons apart from the port's.
  EXPECT_EQ(PortDetailView::summary(row("::1", 5000, false, "TCP", "*", 0, "CLOSE_WAIT"), std::nullopt, refresh),
            QStringLiteral("[::1]:5000 · close_wait"));
  EXPECT_EQ(PortDetailView::summary(row("::1", 5000, false, "TCP", "", 0, "SYN_SENT"), std::nullopt, refresh),
            QStringLiteral("[::1]:5000 · syn_sent"));

  EXPECT_TRUE(PortDetailView::canOpenInBrowser(row("127.0.0.1", 3000, true)));
  // Listening is not enough: the row must also be TCP, and a connection to port 443 does not
  // qualify either.
  EXPECT_FALSE(PortDetailView::canOpenInBrowser(row("*", 53, true, "UDP")));
  EXPECT_FALSE(PortDetailView::canOpenInBrowser(row("10.0.0.1", 41000, false, "TCP", "10.0.0.2", 443, "ESTABLISHED")));
  // The second argument is the application's own pid. Pids 0 and 1 and the application itself are
  // refused, so 2 is the lowest pid that can be killed.
  EXPECT_FALSE(PortDetailView::canKill(0, 4242));
  EXPECT_FALSE(PortDetailView::canKill(1, 4242));
  EXPECT_FALSE(PortDetailView::canKill(4242, 4242));
  EXPECT_TRUE(PortDetailView::canKill(2, 4242));

  // The row's owner word first, then the listed owner's readability.
  ProcessEntry locked = owner;
  locked.isAccessible = false;
  struct Case {
    PortOwner rowOwner;
    std::optional<ProcessEntry> listed;
    const char* text;
  };
  // For a row with a known process, only a listed but unreadable owner gives "Requires root"; a
  // missing or readable one gives "Not available". The other two owner words decide the text
  // without a listed process.
  const Case cases[] = {
      {PortOwner::process, std::nullopt, "Not available"},
      {PortOwner::process, owner, "Not available"},
      {PortOwner::process, locked, "Requires root"},
      {PortOwner::needsRoot, std::nullopt, "Requires root"},
      {PortOwner::noProcess, std::nullopt, "No process"},
  };
  for (const Case& c : cases) {
    PortEntry port = row("*", 80, true);
    port.owner = c.rowOwner;
    EXPECT_EQ(PortDetailView::unavailable(port, c.listed), QString::fromLatin1(c.text)) << c.text;
  }
}

TEST(PortDetail, BrowserAddressFollowsTheBindAddress) {
  // A server bound to one address answers only there; every interface includes loopback.
  struct Case {
    const char* address;
    const char* url;
  };
  // An IPv6 host needs brackets before the port, and the percent sign of its zone must itself be
  // escaped in a URL, so %eth0 becomes %25eth0.
  const Case cases[] = {
      {"127.0.0.1", "http://127.0.0.1:8080"},
      {"127.0.0.2", "http://127.0.0.2:8080"},
      {"::1", "http://[::1]:8080"},
      {"192.168.1.20", "http://192.168.1.20:8080"},
      {"fe80::1%eth0", "http://[fe80::1%25eth0]:8080"},
      {"0.0.0.0", "http://localhost:8080"},
      {"::", "http://localhost:8080"},
      {"*", "http://localhost:8080"},
      {"localhost", "http://localhost:8080"},
  };
  for (const Case& c : cases) {
    const QUrl url = PortDetailView::browserUrl(row(QString::fromLatin1(c.address), 8080, true));
    EXPECT_TRUE(url.isValid()) << c.address;
    EXPECT_EQ(url.toString(), QString::fromLatin1(c.url)) << c.address;
  }
}

// Holds a pane over three processes: web with a listener and two peers, db with a loopback
// listener, and one the scan could not read. The pane goes before the store it refers to, as
// derived members are destroyed first.
struct PaneHarness : StoreHarness {
  std::unique_ptr<PortDetailView> pane;

  // Order matters: the scan and the detail function are in place before make(), and the first
  // refresh fills the store before the pane is built on it.
  void open() {
    ProcessEntry locked = process(30, "locked", 0);
    locked.isAccessible = false;
    // Both of web's other sockets have local port 80, the port of its listener, so they count as
    // its peers, the half-closed CLOSE_WAIT one included.
    setScan({process(10, "web"), process(20, "db"), locked},
            {{10,
              {listener(3, 80), connection(4, 80, 5000),
               SocketInfo{5, "TCP", "10.0.0.1", 80, "10.0.0.3", 5001, "CLOSE_WAIT", false}}},
             {20, {listener(3, 5432, "127.0.0.1")}},
             {30, {listener(3, 631, "127.0.0.1")}}});
    machine->detail = [](const ProcessEntry& e) {
      ProcessDetail d;
      d.pid = e.pid;
      // The unreadable process still gets a detail, but one without a working directory; this gap
      // is what the pane explains with "Requires root".
      if (e.isAccessible) d.workingDirectory = QStringLiteral("/srv/") + e.name;
      return d;
    };
    make();
    store->setInterval(RefreshInterval::paused);
    EXPECT_TRUE(refreshNow());
    pane = std::make_unique<PortDetailView>(*store);
    pane->resize(400, 900);
    pane->show();
    EXPECT_TRUE(idle());
  }

  // Rows of a rebuilt pane wait hidden for their deferred delete: only the shown ones count.
  PathRow* pathRow(const QString& title) {
    // isVisibleTo asks whether the row would show if the pane did, so the lookup does not depend
    // on the pane being on screen. It returns null when no such row exists, which callers must
    // check.
    for (PathRow* r : pane->findChildren<PathRow*>())
      if (r->title() == title && r->isVisibleTo(pane.get())) return r;
    return nullptr;
  }
};

// A port id is pid, protocol, local end and remote end. A listener has no remote end, so that part
// is "*:*".
const QString kWeb = QStringLiteral("10/TCP/*:80/*:*");
const QString kDb = QStringLiteral("20/TCP/127.0.0.1:5432/*:*");
const QString kLocked = QStringLiteral("30/TCP/127.0.0.1:631/*:*");

TEST(PortDetail, EmptyUntilAPortIsSelected) {
  PaneHarness h;
  h.open();
  EXPECT_FALSE(h.pane->pane()->isShowingColumn());
  // The same widget is read through the whole test: its title and description change in place with
  // the selection.
  ContentUnavailableView* empty = h.pane->pane()->emptyState();
  EXPECT_EQ(empty->symbol(), QStringLiteral("network"));
  EXPECT_EQ(empty->title(), QStringLiteral("No Selection"));
  EXPECT_EQ(empty->description(), QStringLiteral("Select a port to inspect it."));
  EXPECT_FALSE(h.store->selection());

  // A selection whose socket has gone says why, as the process inspector does.
  h.store->setPortSelection(QStringLiteral("99/TCP/*:1/*:*"));
  EXPECT_TRUE(h.idle());
  EXPECT_FALSE(h.pane->pane()->isShowingColumn());
  EXPECT_EQ(empty->title(), QStringLiteral("Process Exited"));
  EXPECT_EQ(empty->description(), QStringLiteral("PID 99 is no longer running."));
  h.store->setPortSelection(QStringLiteral("10/TCP/*:9999/*:*"));  // web runs, this socket does not
  EXPECT_TRUE(h.idle());
  EXPECT_FALSE(h.pane->pane()->isShowingColumn());
  EXPECT_EQ(empty->title(), QStringLiteral("Port Closed"));
}

TEST(PortDetail, ShowsTheSelectedListenerAndLoadsItsOwner) {
  PaneHarness h;
  h.open();
  h.store->setPortSelection(kWeb);
  h.store->setSelection(std::nullopt);  // the pane makes the owner the selection itself
  // The owner is selected after the port, not within the same call, so the test has to wait for
  // it.
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.store->selection() == 10; }));
  ASSERT_TRUE(h.pane->pane()->isShowingColumn());
  EXPECT_EQ(h.store->selection(), 10);
  // The row is looked up again on each poll, because the arriving detail can rebuild the cards and
  // leave an earlier pointer on a hidden row.
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.pathRow("Working Directory") &&
                                                  h.pathRow("Working Directory")->path() == QStringLiteral("/srv/web"); }));

  EXPECT_TRUE(h.pane->summaryText()->text().startsWith(QStringLiteral("*:80 · listening · owner running ")));
  InspectorSection* peers = h.pane->section(QStringLiteral("Peers"));
  ASSERT_NE(peers, nullptr);
  EXPECT_EQ(peers->detail(), QStringLiteral("2 connected"));
  EXPECT_EQ(peers->rows().size(), 2);
  EXPECT_NE(h.pane->section(QStringLiteral("Exposure")), nullptr);
  // The times shown belong to the process that holds the socket, and the card says so.
  EXPECT_EQ(h.pane->section(QStringLiteral("Timing"))->detail(), QStringLiteral("owning process"));
  // The owner's cards, shared with the process inspector.
  for (const char* title : {"Opened By", "Command Line", "Launch Origin"})
    EXPECT_NE(h.pane->section(QString::fromLatin1(title)), nullptr) << title;
  ASSERT_NE(h.pathRow("Path"), nullptr);
  EXPECT_EQ(h.pathRow("Path")->pathText()->text(), QStringLiteral("Unknown"));

  EXPECT_TRUE(h.pane->openButton()->isEnabled());
  EXPECT_TRUE(h.pane->killButton()->isEnabled());
  h.pane->copyButton()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("*:80"));
  // The click only leaves a request in the store, unforced and aimed at the owner's pid.
  h.pane->killButton()->click();
  ASSERT_TRUE(h.store->pendingKill());
  EXPECT_EQ(h.store->pendingKill()->pid, 10);
  EXPECT_FALSE(h.store->pendingKill()->force);
}

// A hidden pane does nothing on refreshes and selections; shown again, it shows the selected port.
TEST(PortDetail, AHiddenPaneFollowsWhenShownAgain) {
  PaneHarness h;
  h.open();
  // Hidden before the selection changes, so neither the selection nor the refresh below may build
  // the column.
  h.pane->hide();
  h.store->setPortSelection(kDb);
  ASSERT_TRUE(h.refreshNow());
  EXPECT_TRUE(h.idle());
  EXPECT_FALSE(h.pane->pane()->isShowingColumn());
  h.pane->show();
  // Read straight after show() without waiting: the pane has to catch up within that call.
  ASSERT_TRUE(h.pane->pane()->isShowingColumn());
  EXPECT_TRUE(h.pane->summaryText()->text().startsWith(QStringLiteral("127.0.0.1:5432 · listening")));

  h.store->setPortSelection(QStringLiteral("99/TCP/*:1/*:*"));
  EXPECT_TRUE(h.idle());
  EXPECT_FALSE(h.pane->pane()->isShowingColumn()) << "shown, it follows the selection";
}

TEST(PortDetail, NeverShowsAnotherProcessDetailAndSaysRequiresRoot) {
  PaneHarness h;
  h.open();
  h.store->setPortSelection(kWeb);
  EXPECT_TRUE(h.idle());
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.store->detail() && h.store->detail()->pid == 10; }));

  // Another owner: until its detail arrives the pane shows the loading text, never web's detail.
  h.machine->detailHeld = true;
  h.store->setPortSelection(kDb);
  // Waits for the summary to name db's socket first, so that the row read next belongs to db and
  // not to web.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return h.pane->summaryText()->text().startsWith(QStringLiteral("127.0.0.1:5432")) && h.pathRow("Working Directory");
  }));
  EXPECT_EQ(h.pathRow("Working Directory")->pathText()->text(), QStringLiteral("…"));
  // Once released, the detail replaces the loading text, which proves that the pane was waiting
  // and not stuck.
  h.machine->detailHeld = false;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return h.pathRow("Working Directory") && h.pathRow("Working Directory")->path() == QStringLiteral("/srv/db");
  }));
  // A loopback listener without peers: no Peers card.
  EXPECT_EQ(h.pane->section(QStringLiteral("Peers")), nullptr);

  // An owner the scan could not read: what its detail lacks requires root.
  h.store->setPortSelection(kLocked);
  // Waits for the detail of pid 30 as well as the text, so the words are checked after the detail
  // came in without a directory.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return h.store->detail() && h.store->detail()->pid == 30 && h.pathRow("Working Directory") &&
           h.pathRow("Working Directory")->pathText()->text() == QStringLiteral("Requires root");
  }));
}

// A socket no process can be seen holding has no process to load: every owner card says why
// instead of waiting, and a connection counts as a peer of the hidden listener on its port.
TEST(PortDetail, ASocketWithoutAVisibleOwnerSaysWhy) {
  struct Case {
    bool needsRoot;
    const char* word;
  };
  for (const Case& c : {Case{true, "Requires root"}, Case{false, "No process"}}) {
    SCOPED_TRACE(c.word);
    PaneHarness h;
    h.open();
    {
      // The scan data is changed under the machine's mutex, and the block gives it up before
      // refreshNow() starts the next scan.
      std::lock_guard lock(h.machine->mutex);
      // The two sockets share local port 2024, which is what links the connection to the listener
      // as its peer. Both carry the same root flag, so each case expects one word throughout.
      h.machine->next.hiddenSockets = {
          {SocketInfo{0, "TCP", "*", 2024, "*", 0, "LISTEN", true}, 0, c.needsRoot},
          {SocketInfo{0, "TCP", "10.0.0.1", 2024, "10.0.0.9", 51000, "ESTABLISHED", false}, 0, c.needsRoot}};
    }
    ASSERT_TRUE(h.refreshNow());
    const QString word = QString::fromLatin1(c.word);
    // With no process known, the id starts with pid 0.
    h.store->setPortSelection(QStringLiteral("0/TCP/*:2024/*:*"));
    EXPECT_TRUE(h.idle());
    ASSERT_TRUE(h.pane->pane()->isShowingColumn());
    for (const char* title : {"Opened By", "Command Line", "Launch Origin"}) {
      InspectorSection* card = h.pane->section(QString::fromLatin1(title));
      ASSERT_NE(card, nullptr) << title;
      ASSERT_EQ(card->rows().size(), 1) << title;
      // The cast gives null for any other kind of row, so a card that shows real content instead
      // of the message fails here.
      auto* message = qobject_cast<MessageRow*>(card->rows().first());
      ASSERT_NE(message, nullptr) << title;
      EXPECT_EQ(message->text(), word) << title;
    }
    for (const char* path : {"Path", "Working Directory"}) {
      ASSERT_NE(h.pathRow(QString::fromLatin1(path)), nullptr) << path;
      EXPECT_EQ(h.pathRow(QString::fromLatin1(path))->pathText()->text(), word) << path;
    }
    QStringList timing;
    for (QWidget* row : h.pane->section(QStringLiteral("Timing"))->rows())
      timing << qobject_cast<InspectorValue*>(qobject_cast<InspectorRow*>(row)->value())->text();
    // Both rows of the Timing card depend on the owner, so both give the reason.
    EXPECT_EQ(timing, (QStringList{word, word}));
    EXPECT_FALSE(h.store->selection()) << "no process to select";
    EXPECT_FALSE(h.pane->killButton()->isEnabled());
    InspectorSection* peers = h.pane->section(QStringLiteral("Peers"));
    ASSERT_NE(peers, nullptr);
    EXPECT_EQ(peers->detail(), QStringLiteral("1 connected"));

    // The connection itself: titled by its peer, the same words.
    h.store->setPortSelection(QStringLiteral("0/TCP/10.0.0.1:2024/10.0.0.9:51000"));
    EXPECT_TRUE(h.idle());
    EXPECT_TRUE(h.pane->summaryText()->text().startsWith(QStringLiteral("10.0.0.1:2024 · → 10.0.0.9:51000 · established")));
    ASSERT_NE(h.pathRow(QStringLiteral("Working Directory")), nullptr);
    EXPECT_EQ(h.pathRow(QStringLiteral("Working Directory"))->pathText()->text(), word);
  }
}

TEST(PortDetail, KillIsDisabledForTheAppItselfAndTheReferenceSlotHoldsItsCard) {
  PaneHarness h;
  // Has to be set before open(), which builds the store.
  h.pid = 10;  // the application owns the web socket
  h.open();
  h.store->setPortSelection(kWeb);
  EXPECT_TRUE(h.idle());
  EXPECT_FALSE(h.pane->killButton()->isEnabled());
  // The disabled state is also visible: the button's face fades to 0.4.
  EXPECT_DOUBLE_EQ(h.pane->killButton()->faceOpacity(), 0.4);

  // Made without a parent and never deleted here: the pane takes it among its descendants, and Qt
  // deletes children with their parent.
  auto* card = new QWidget;
  h.pane->setReferenceCard(card);
  EXPECT_TRUE(h.idle());
  EXPECT_EQ(h.pane->referenceCard(), card);
  EXPECT_TRUE(h.pane->isAncestorOf(card));
  // It stays through a rebuild and sits right after the Exposure card.
  h.store->setPortSelection(kDb);
  // Waits until the cards for db exist, so that the position is read after the rebuild and not in
  // web's column.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return h.store->detail() && h.store->detail()->pid == 20 &&
           h.pane->summaryText()->text().startsWith(QStringLiteral("127.0.0.1:5432")) &&
           h.pane->section(QStringLiteral("Exposure"));
  }));
  EXPECT_TRUE(h.idle());
  const int at = h.pane->pane()->column()->indexOf(card);
  // indexOf gives -1 for a widget that is not in the column. At least 1 also makes the index of
  // the item before it valid.
  ASSERT_GE(at, 1);
  EXPECT_EQ(h.pane->pane()->column()->itemAt(at - 1)->widget(), h.pane->section(QStringLiteral("Exposure")));
}

TEST(PortDetail, ARefreshKeepsTheOpenedEnvironmentAndTheCards) {
  PaneHarness h;
  h.open();
  // Replaced before web is selected, so the detail loaded for it has arguments and an environment
  // to show.
  h.machine->detail = [](const ProcessEntry& e) {
    ProcessDetail d;
    d.pid = e.pid;
    d.arguments = QStringList{QStringLiteral("/usr/bin/web"), QStringLiteral("--port=80")};
    d.environment = QStringList{QStringLiteral("HOME=/root"), QStringLiteral("PATH=/bin")};
    d.workingDirectory = QStringLiteral("/srv/web");
    return d;
  };
  h.store->setPortSelection(kWeb);
  // The environment group exists only once a detail with an environment has arrived, so both the
  // card and the group are polled for.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    auto* card = qobject_cast<CommandLineSection*>(h.pane->section(QStringLiteral("Command Line")));
    return card && card->environmentGroup();
  }));
  auto* card = qobject_cast<CommandLineSection*>(h.pane->section(QStringLiteral("Command Line")));
  DisclosureGroup* environment = card->environmentGroup();
  // An opened group and a text selection are what a reader would lose if a refresh rebuilt the
  // cards.
  environment->setOpen(true);
  SelectableText* commandLine = card->commandLineText();
  commandLine->selectAll();
  InspectorSection* timing = h.pane->section(QStringLiteral("Timing"));
  const QString before = h.pane->summaryText()->text();

  for (int i = 0; i < 2; ++i) {
    // The clock moves before each refresh, so the owner's running time changes and the pane has
    // something to update.
    h.clock->advance(3600);
    ASSERT_TRUE(h.refreshNow());
  }
  // Compares pointers, not contents: a rebuilt card with the same text would fail. The widgets
  // must be kept and updated in place.
  EXPECT_EQ(h.pane->section(QStringLiteral("Command Line")), card);
  EXPECT_EQ(card->environmentGroup(), environment);
  EXPECT_TRUE(environment->isOpen());
  EXPECT_EQ(card->commandLineText(), commandLine);
  EXPECT_TRUE(commandLine->textCursor().hasSelection());
  EXPECT_EQ(h.pane->section(QStringLiteral("Timing")), timing);
  // What moves with the clock still moves.
  EXPECT_NE(h.pane->summaryText()->text(), before);
}

TEST(PortDetail, OneDateFormatForEveryPane) {
  // The abbreviated date with the standard time, seconds included.
  const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
  EXPECT_EQ(PortDetailView::startedText(start), Format::dateTime(start));
  EXPECT_TRUE(PortDetailView::startedText(start).contains(QStringLiteral(":13:20"))) << PortDetailView::startedText(start).toStdString();
  EXPECT_TRUE(PortDetailView::startedText(start).contains(QStringLiteral("Nov"))) << PortDetailView::startedText(start).toStdString();
}

}  // namespace

// A listener is titled by its port alone and a connection by its remote address and port, with
// IPv6 in brackets. A socket that is neither falls back to its own local port, here 5000.
TEST(PortDetail, AConnectionIsTitledByItsPeer) {
  EXPECT_EQ(PortDetailView::title(row("*", 80, true)), QStringLiteral("80"));
  EXPECT_EQ(PortDetailView::title(row("10.0.0.1", 41000, false, "TCP", "10.0.0.2", 443, "ESTABLISHED")),
            QStringLiteral("10.0.0.2:443"));
  EXPECT_EQ(PortDetailView::title(row("::1", 5000, false, "TCP", "::1", 6000, "ESTABLISHED")),
            QStringLiteral("[::1]:6000"));
  // Not connected: no peer to name.
  EXPECT_EQ(PortDetailView::title(row("::1", 5000, false, "TCP", "*", 0, "CLOSE")), QStringLiteral("5000"));
}
