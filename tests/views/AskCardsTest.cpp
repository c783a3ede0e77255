/*
 * Tests the cards that stand for a process or a port in an answer. AskMarkerView::processCard and
 * portCard look in the live store first, then in the snapshot text, and otherwise return a card
 * without facts but with a sentence saying the thing is gone. A card's facts feed an AskEntityCard
 * widget, while its optional entry and port decide which buttons that widget gets. Each test fills
 * a fake machine through AskHarness and starts the store before asking for cards; later changes go
 * through a rescan, followed by refreshLive on a view that already exists.
 */
#include <QTest>

#include "views/ask/AskCardButton.h"
#include "views/ask/AskEntityCard.h"
#include "services/AskFormat.h"
#include "views/ask/AskChips.h"
#include "views/ask/AskMarkerView.h"
#include "views/ask/AskPortsTable.h"
#include "views/kit/Theme.h"
#include "views/AskFixture.h"

using namespace answertest;

namespace {

// The team is optional because the signature text has to work with and without it.
SignatureInfo developerID(std::optional<QString> team) {
  SignatureInfo info;
  info.kind = SigningKind::developerID;
  info.teamID = std::move(team);
  return info;
}

}  // namespace

TEST(AskCards, LiveProcessCardTakesTheLowestListeningPortAndItsButtons) {
  struct Case {
    const char* name;
    QList<SocketInfo> sockets;
    std::optional<AskEntityCard::Bind> bind;
  };
  const Case cases[] = {
      {"listens on nothing", {socket(3, 5000, "10.0.0.1", "ESTABLISHED", false)}, std::nullopt},
      {"several listeners",
       {socket(3, 8080, "0.0.0.0", "LISTEN", true), socket(4, 22, "0.0.0.0", "LISTEN", true),
        socket(5, 443, "0.0.0.0", "LISTEN", true)},
       AskEntityCard::Bind{"0.0.0.0:22", "LISTEN"}},
      // Two listeners on one port: the first in the store's order (by id) wins.
      {"IPv4 and IPv6 on one port",
       {socket(3, 22, "::", "LISTEN", true), socket(4, 22, "0.0.0.0", "LISTEN", true)},
       AskEntityCard::Bind{"0.0.0.0:22", "LISTEN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each row keeps the sockets of one case out of the next.
    AskHarness h;
    ProcessListViewModel& store = h.start({running(42, QStringLiteral("web"))}, {{42, c.sockets}});
    const AskMarkerView::Card card = AskMarkerView::processCard(42, std::nullopt, store, std::nullopt);
    ASSERT_TRUE(card.facts);
    EXPECT_EQ(card.facts->bind, c.bind);
    EXPECT_EQ(card.entry.has_value(), true);
    EXPECT_EQ(card.port.has_value(), c.bind.has_value());
    // A status is for cards that are not plainly live, such as "No longer running", so a live
    // process has none.
    EXPECT_EQ(card.facts->status, std::nullopt);

    AskEntityCard widget(*card.facts, store, card.entry, card.port);
    EXPECT_NE(widget.revealButton(), nullptr);
    // The button and the caption both follow the same condition as the bind, so the three must
    // appear or vanish together.
    EXPECT_EQ(widget.portsButton() != nullptr, c.bind.has_value());
    EXPECT_EQ(widget.captions().contains(QStringLiteral("BIND ADDRESS")), c.bind.has_value());
  }
}

TEST(AskCards, SignatureShowsCheckingUntilReadThenKindAndTeam) {
  AskHarness h;
  // Signatures are keyed by executable path, and this one is in place before the store starts, so
  // it is there whenever the path is read.
  h.machine->signatures.insert(QStringLiteral("/opt/web"), developerID(QStringLiteral("TEAM123")));
  // A process without a readable path has nothing to read: unknown at once, never "Checking…".
  ProcessListViewModel& store = h.start({running(41, QStringLiteral("nopath")),
                                         running(42, QStringLiteral("web"), 1.0, 1024, QStringLiteral("/opt/web"))});
  EXPECT_TRUE(h.idle());
  AskMarkerView::Card card = AskMarkerView::processCard(41, std::nullopt, store, std::nullopt);
  ASSERT_TRUE(card.facts && card.facts->signature);
  EXPECT_EQ(card.facts->signature->text, AskMarkerView::signatureText(SignatureInfo::unknown()));
  EXPECT_EQ(card.facts->signature->tint, Theme::textTertiary());

  card = AskMarkerView::processCard(42, std::nullopt, store, std::nullopt);
  ASSERT_TRUE(card.facts && card.facts->signature);
  EXPECT_EQ(card.facts->signature->text, QStringLiteral("Developer ID · TEAM123"));
  EXPECT_EQ(card.facts->signature->tint, Theme::accent());
  // Without a team the separator goes too, leaving only the kind.
  EXPECT_EQ(AskMarkerView::signatureText(developerID(std::nullopt)), QStringLiteral("Developer ID"));
  SignatureInfo packaged;
  packaged.kind = SigningKind::apple;
  EXPECT_EQ(AskMarkerView::signatureText(packaged), signingLongName(SigningKind::apple));
}

// The store holds only pid 1, so each lookup below misses the live data and has to use the
// snapshot or give up.
TEST(AskCards, FallBackToTheSnapshotThenToTheGoneNotice) {
  AskHarness h;
  ProcessListViewModel& store = h.start({running(1, QStringLiteral("init"))});
  const QString snap = snapshot();

  const AskMarkerView::Card remembered = AskMarkerView::processCard(412, std::nullopt, store, snap);
  ASSERT_TRUE(remembered.facts);
  EXPECT_EQ(remembered.facts->name, QStringLiteral("backupd"));
  EXPECT_EQ(remembered.facts->path, std::optional<QString>(QStringLiteral("/usr/libexec/backupd")));
  EXPECT_EQ(remembered.facts->user, std::optional<QString>(QStringLiteral("you")));
  // The snapshot signature has the muted tint, whereas a live Developer ID signature has the
  // accent tint; the colour tells remembered facts from current ones.
  EXPECT_EQ(remembered.facts->signature, (AskEntityCard::Signature{"Developer ID", Theme::textTertiary()}));
  EXPECT_EQ(remembered.facts->status, std::optional<QString>(QStringLiteral("No longer running")));
  // With neither an entry nor a port, the card has no live row that a button could open.
  EXPECT_FALSE(remembered.entry);
  EXPECT_FALSE(remembered.port);

  struct Gone {
    const char* name;
    AskMarkerView::Card card;
    const char* sentence;
  };
  // The cards are built while the array is initialised, all against the same store. Pid 555 is a
  // subtle case: the snapshot lists it as the owner of port 8080 but has no process row for it,
  // and a process card needs that row, so it counts as not in the snapshot.
  const Gone gone[] = {
      {"pid without snapshot", AskMarkerView::processCard(412, std::nullopt, store, std::nullopt),
       "PID 412 is no longer running, and it was not in the snapshot that was sent."},
      {"pid not in the snapshot", AskMarkerView::processCard(555, std::nullopt, store, snap),
       "PID 555 is no longer running, and it was not in the snapshot that was sent."},
      {"port not in the snapshot", AskMarkerView::portCard(8081, store, snap),
       "Nothing is listening on port 8081 now, and it was not in the snapshot that was sent."},
      {"port without snapshot", AskMarkerView::portCard(22, store, std::nullopt),
       "Nothing is listening on port 22 now, and it was not in the snapshot that was sent."},
  };
  for (const Gone& g : gone) {
    SCOPED_TRACE(g.name);
    EXPECT_FALSE(g.card.facts);
    EXPECT_EQ(g.card.gone, QString::fromUtf8(g.sentence));
  }
}

// With an empty store, both ports come from the snapshot. The port row supplies name, pid and
// bind; path, user and signature need the matching process row and stay empty when there is none.
TEST(AskCards, ClosedPortFromTheSnapshotBracketsIPv6AndMayLackItsProcessRow) {
  AskHarness h;
  ProcessListViewModel& store = h.start({});
  const QString snap = snapshot();

  // 8080: owned by pid 555, which has no process row; bound to ::1.
  const AskMarkerView::Card orphan = AskMarkerView::portCard(8080, store, snap);
  ASSERT_TRUE(orphan.facts);
  EXPECT_EQ(orphan.facts->name, QStringLiteral("devserver"));
  EXPECT_EQ(orphan.facts->pid, 555);
  EXPECT_EQ(orphan.facts->path, std::nullopt);
  EXPECT_EQ(orphan.facts->user, std::nullopt);
  EXPECT_EQ(orphan.facts->signature, std::nullopt);
  // An IPv6 address is bracketed so that its own colons cannot be confused with the one before the
  // port: ::1 and 8080 give [::1]:8080.
  EXPECT_EQ(orphan.facts->bind, (AskEntityCard::Bind{"[::1]:8080", "LISTEN"}));
  // This snapshot's first line names no time.
  EXPECT_EQ(orphan.facts->status, std::optional<QString>(QStringLiteral("Port closed since the snapshot")));
  // A snapshot as the application writes it says when: the port was listening then.
  const QDateTime taken = QDateTime::fromString(QStringLiteral("2027-01-15T08:00:00Z"), Qt::ISODate);
  QString written = snap;
  // Replaces everything before the first newline and keeps the newline itself, so only the heading
  // changes and the rows below still parse as before.
  written.replace(0, written.indexOf(QLatin1Char('\n')),
                  QStringLiteral("MACHINE SNAPSHOT \u2014 collected by Quorvane at 2027-01-15T08:00:00Z"));
  // The expected time goes through the same clock formatter as the card, so the check does not
  // depend on the time zone of the machine running it.
  EXPECT_EQ(AskMarkerView::portCard(8080, store, written).facts->status,
            std::optional<QString>(QStringLiteral("Port closed since ") + AskFormat::clock(taken)));

  // Port 22 is the counterpart to 8080: its owner does have a process row, so the user is known.
  const AskMarkerView::Card owned = AskMarkerView::portCard(22, store, snap);
  ASSERT_TRUE(owned.facts);
  EXPECT_EQ(owned.facts->name, QStringLiteral("sshd"));
  EXPECT_EQ(owned.facts->user, std::optional<QString>(QStringLiteral("root")));
  EXPECT_EQ(owned.facts->bind, (AskEntityCard::Bind{"0.0.0.0:22", "LISTEN"}));
}

// A port card shows the port that was asked for, even if its owner has a lower listener: process
// 42 also listens on 22, yet the card for 8443 binds to [::]:8443. A port that only has a
// connection still yields a live card, with the connection's state in place of LISTEN.
TEST(AskCards, LivePortCardIsItsOwnersCardWithThatRow) {
  AskHarness h;
  ProcessListViewModel& store = h.start(
      {running(42, QStringLiteral("web")), running(43, QStringLiteral("client"))},
      {{42, {socket(3, 22, "0.0.0.0", "LISTEN", true), socket(4, 8443, "::", "LISTEN", true)}},
       {43, {socket(5, 6000, "10.0.0.1", "ESTABLISHED", false)}}});
  const AskMarkerView::Card card = AskMarkerView::portCard(8443, store, std::nullopt);
  ASSERT_TRUE(card.facts && card.port);
  EXPECT_EQ(card.facts->name, QStringLiteral("web"));
  EXPECT_EQ(card.facts->bind, (AskEntityCard::Bind{"[::]:8443", "LISTEN"}));
  const AskMarkerView::Card connected = AskMarkerView::portCard(6000, store, std::nullopt);
  ASSERT_TRUE(connected.facts && connected.facts->bind);
  EXPECT_EQ(connected.facts->bind->state, QStringLiteral("ESTABLISHED"));
}

// Follows one marker view through three stages: live, ended and live again. The view is brought up
// to date by an explicit refreshLive after each rescan, and the card has to be fetched again from
// content() because the change from live to snapshot may replace the widget.
TEST(AskCards, CardFollowsTheStoreAndItsButtonsOpenTheWindow) {
  AskHarness h;
  ProcessListViewModel& store = h.start({running(412, QStringLiteral("backupd")), running(7, QStringLiteral("other"))});
  const AskLiveContext context = h.context(snapshot());
  AskMarkerView view(AskMarker::makePid(412), context);
  auto* card = qobject_cast<AskEntityCard*>(view.content());
  ASSERT_NE(card, nullptr);
  ASSERT_NE(card->revealButton(), nullptr);

  // A search hides the process: the button clears it and selects the process.
  store.setMode(AppMode::ask);
  store.setSearchText(QStringLiteral("other"));
  QTest::mouseClick(card->revealButton(), Qt::LeftButton);
  EXPECT_EQ(store.mode(), AppMode::processes);
  EXPECT_EQ(store.searchText(), QString());
  EXPECT_EQ(store.selection(), std::optional<qint32>(412));

  // The same refresh that ends the process turns the card into the snapshot card.
  h.rescan({running(7, QStringLiteral("other"))});
  view.refreshLive();
  card = qobject_cast<AskEntityCard*>(view.content());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->facts().status, std::optional<QString>(QStringLiteral("No longer running")));
  // A snapshot card has no live process to select, so the reveal button is gone.
  EXPECT_EQ(card->revealButton(), nullptr);

  // A live card whose figures change keeps its widget.
  h.rescan({running(412, QStringLiteral("backupd"), 1.0), running(7, QStringLiteral("other"))});
  view.refreshLive();
  // Remembers the widget by address; the next refresh changes only a figure of the same process,
  // and the pointer must stay equal.
  QWidget* live = view.content();
  h.rescan({running(412, QStringLiteral("backupd"), 9.0), running(7, QStringLiteral("other"))});
  view.refreshLive();
  EXPECT_EQ(view.content(), live);
}

namespace {

// A listener whose owner only root can see: the kernel's table gives its uid, not its process.
ProcessListViewModel& withHiddenListener(AskHarness& h, QList<ProcessEntry> processes,
                                         QHash<qint32, QList<SocketInfo>> sockets, quint16 port) {
  h.setScan(std::move(processes), std::move(sockets));
  {
    // The fake machine's next scan is guarded by its mutex; the block ends the lock before the
    // store is made and refreshed.
    std::lock_guard lock(h.machine->mutex);
    h.machine->next.hiddenSockets = {HiddenSocket{socket(9, port, "0.0.0.0", "LISTEN", true), 0, true}};
  }
  ProcessListViewModel& store = h.make();
  // With automatic refresh paused, the explicit refresh below is what brings the prepared scan
  // into the store.
  store.setInterval(RefreshInterval::paused);
  EXPECT_TRUE(h.refreshNow());
  return store;
}

}  // namespace

// As an ordinary user a root daemon's listener has no pid: its card says the owner needs root,
// shows where it listens, and no PID (not "PID 0 is no longer running").
TEST(AskCards, AHiddenOwnersPortCardSaysItNeedsRootAndShowsNoPid) {
  AskHarness h;
  ProcessListViewModel& store = withHiddenListener(h, {running(42, QStringLiteral("web"))}, {}, 22);
  const AskMarkerView::Card card = AskMarkerView::portCard(22, store, std::nullopt);
  ASSERT_TRUE(card.facts);
  EXPECT_TRUE(card.gone.isEmpty()) << card.gone.toStdString();
  EXPECT_EQ(card.facts->pid, std::nullopt);
  EXPECT_EQ(card.facts->status, std::optional<QString>(QStringLiteral("Owner needs root")));
  EXPECT_EQ(card.facts->bind, (std::optional<AskEntityCard::Bind>(AskEntityCard::Bind{"0.0.0.0:22", "LISTEN"})));
  // The port row exists but no process entry does, hence a Ports button without a reveal button.
  EXPECT_FALSE(card.entry);
  ASSERT_TRUE(card.port);
  AskEntityCard widget(*card.facts, store, card.entry, card.port);
  // Captions that depend on a process are left out entirely and not shown with an empty value.
  EXPECT_FALSE(widget.captions().contains(QStringLiteral("PID")));
  EXPECT_FALSE(widget.captions().contains(QStringLiteral("PACKAGE")));
  EXPECT_TRUE(widget.captions().contains(QStringLiteral("BIND ADDRESS")));
  EXPECT_EQ(widget.revealButton(), nullptr);
  EXPECT_NE(widget.portsButton(), nullptr);

  // The ports table's row names the owner's word and no pid.
  const AskPortsTable::Cells cells = AskPortsTable::row(22, store, std::nullopt);
  EXPECT_EQ(cells.process, QStringLiteral("needs root"));
  EXPECT_EQ(cells.pid, std::nullopt);
}

// Where a visible process listens on the same port as a hidden owner, the live row is the visible one.
TEST(AskCards, TheLivePortPrefersAVisibleOwnerToAHiddenOne) {
  AskHarness h;
  ProcessListViewModel& store = withHiddenListener(h, {running(42, QStringLiteral("web"))},
                                                   {{42, {socket(3, 22, "::", "LISTEN", true)}}}, 22);
  const std::optional<PortEntry> live = AskChips::livePort(22, store);
  ASSERT_TRUE(live);
  EXPECT_EQ(live->pid, 42);
  EXPECT_TRUE(live->hasProcess());
}
