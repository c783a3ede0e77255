/*
 * Tests how chips in an answer are named and what happens when they are followed. AskChips turns a
 * marker or chip link into a label and finds the live row for a port; AskNavigation changes the
 * store's mode, filters and selection so that a row is visible; AskLinkOpener decides whether a
 * link goes to the desktop, to the window or nowhere. Labels and rows are computed from the store
 * at the time of the call, so a rescan changes the result for the same marker. The tests run on a
 * fresh AskHarness, one per case where cases would disturb each other.
 */
#include "views/ask/AskChips.h"
#include "views/ask/AskLinkOpener.h"
#include "views/ask/AskNavigation.h"
#include "views/AskFixture.h"

using namespace asktest;

namespace {

// Builds text with a single run, so the tests can address the result as element 0.
InlineText linked(const QString& text, const QString& link, bool strong = false) {
  InlineRun run;
  run.text = text;
  run.link = link;
  run.strong = strong;
  return InlineText{{run}};
}

}  // namespace

TEST(AskChips, LabelsPreferTheLiveNameThenTheSnapshotThenTheNumber) {
  AskHarness h;
  ProcessListViewModel& store = h.start({running(412, QStringLiteral("backupd"))});
  const QString snap = snapshot();
  struct Case {
    AskMarker marker;
    std::optional<QString> snapshot;
    const char* label;
  };
  // Pid 412 without a snapshot proves that the live name is used, as there is no other source for
  // it. Pid 555 stays a bare number because the snapshot has no process row for it. A port chip
  // shows only the number, whether or not the snapshot knows its owner.
  const Case cases[] = {
      {AskMarker::makePid(412), snap, "backupd · 412"},
      {AskMarker::makePid(412), std::nullopt, "backupd · 412"},
      {AskMarker::makePid(300), snap, "sshd · 300"},
      {AskMarker::makePid(777), snap, "big | tool · 777"},  // the memory section; a path that held " | "
      {AskMarker::makePid(300), std::nullopt, "PID 300"},
      {AskMarker::makePid(555), snap, "PID 555"},
      {AskMarker::makePort(8080), snap, ":8080"},
      {AskMarker::makePort(8080), std::nullopt, ":8080"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(AskChips::label(c.marker, store, c.snapshot), QString::fromUtf8(c.label));
  }

  // After the process ends the same chip falls back.
  h.rescan({});
  // The label looks the same as before, but with an empty store the name now comes from the
  // snapshot.
  EXPECT_EQ(AskChips::label(AskMarker::makePid(412), store, snap), QStringLiteral("backupd · 412"));
  h.rescan({running(1, QStringLiteral("init"))});
  EXPECT_EQ(AskChips::label(AskMarker::makePid(412), store, std::nullopt), QStringLiteral("PID 412"));
}

// The order of preference is listening state, then lowest pid, then position in the store. In the
// first case pid 100 is lower, but it only has a connection, so listening pid 300 wins; a
// connection is returned when nothing listens on the port.
TEST(AskChips, LivePortPrefersListeningThenTheLowestPidThenListOrder) {
  struct Case {
    const char* name;
    QList<ProcessEntry> processes;
    QHash<qint32, QList<SocketInfo>> sockets;
    // No pid means that no row is expected; no address means that the address is not checked, as
    // in the case where one process has two equal listeners.
    std::optional<qint32> pid;
    std::optional<QString> address;
  };
  const QString any = QStringLiteral("0.0.0.0");
  const Case cases[] = {
      {"listening beats established",
       {running(100, "a"), running(300, "b")},
       {{100, {socket(3, 5000, any, "ESTABLISHED", false)}}, {300, {socket(4, 5000, any, "LISTEN", true)}}},
       300,
       any},
      {"lower pid among listeners",
       {running(500, "a"), running(200, "b")},
       {{500, {socket(3, 5000, any, "LISTEN", true)}}, {200, {socket(4, 5000, any, "LISTEN", true)}}},
       200,
       any},
      {"first of one process's two listeners",
       {running(200, "b")},
       {{200, {socket(4, 5000, "0.0.0.0", "LISTEN", true), socket(5, 5000, "::", "LISTEN", true)}}},
       200,
       std::nullopt},
      {"only connections", {running(100, "a")}, {{100, {socket(3, 5000, any, "CLOSE_WAIT", false)}}}, 100, any},
      {"nothing on the port", {running(100, "a")}, {{100, {socket(3, 5001, any, "LISTEN", true)}}}, std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AskHarness h;
    ProcessListViewModel& store = h.start(c.processes, c.sockets);
    const std::optional<PortEntry> row = AskChips::livePort(5000, store);
    ASSERT_EQ(row.has_value(), c.pid.has_value());
    if (!row) continue;
    EXPECT_EQ(row->pid, *c.pid);
    if (c.address) {
      EXPECT_EQ(row->localAddress, *c.address);
    }
    // Of equal rows, the first in the store's order.
    for (const PortEntry& p : store.ports())
      if (p.localPort == 5000 && p.pid == row->pid && p.isListening == row->isListening) {
        EXPECT_EQ(p.id(), row->id());
        break;
      }
  }
}

TEST(AskChips, StyledReplacesOnlyChipLinksAndDropsTheRunsOwnLook) {
  AskHarness h;
  ProcessListViewModel& store = h.start({running(412, QStringLiteral("backupd"))});
  const InlineText web = linked(QStringLiteral("docs"), QStringLiteral("https://example.org/x"), true);
  const AskStyledText plain = AskChips::styled(web, store, std::nullopt);
  ASSERT_EQ(plain.size(), 1);
  EXPECT_FALSE(plain[0].chip);
  // An ordinary web link comes through unchanged, bold included.
  EXPECT_EQ(plain[0].run, web.runs[0]);
  EXPECT_FALSE(AskChips::hasChips(web));

  const InlineText chip = linked(QStringLiteral("PID 412"), QStringLiteral("quorvane-ask://pid/412"), true);
  EXPECT_TRUE(AskChips::hasChips(chip));
  const AskStyledText styled = AskChips::styled(chip, store, std::nullopt);
  ASSERT_EQ(styled.size(), 1);
  // The label replaces the written text and the bold is dropped, but the link is kept because it
  // is what a click opens.
  EXPECT_TRUE(styled[0].chip);
  EXPECT_FALSE(styled[0].run.strong);
  EXPECT_EQ(styled[0].run.link, QStringLiteral("quorvane-ask://pid/412"));
  // Thin spaces around the isolated label.
  EXPECT_EQ(styled[0].run.text, QStringLiteral("\u2009\u2068backupd · 412\u2069\u2009"));

  // A hostile name shows as text, its bidi override made visible.
  h.rescan({running(412, QStringLiteral("<b>x</b>\u202Egnp.exe"))});
  // The tag stays as literal characters, and U+202E, which would reverse the display of what
  // follows, is spelled out. Without that, gnp.exe could be drawn as exe.png.
  EXPECT_EQ(AskChips::styled(chip, store, std::nullopt)[0].run.text,
            QStringLiteral("\u2009\u2068<b>x</b><U+202E>gnp.exe · 412\u2069\u2009"));
}

// When the process is hidden, the search and both filters are all reset, even those that were not
// hiding it: in the onlyMine case the search "web" matches, yet it is cleared too. When the
// process is already visible, the user's search stays as it was.
TEST(AskNavigation, RevealClearsSearchAndFiltersTogetherOnlyWhenTheyHideTheProcess) {
  struct Case {
    const char* name;
    QString search;
    bool onlyMine;
    bool onlyListening;
    bool cleared;
  };
  const Case cases[] = {
      {"visible: nothing changes", QStringLiteral("web"), false, false, false},
      {"hidden by the search", QStringLiteral("nomatch"), false, false, true},
      {"hidden by onlyMine", QStringLiteral("web"), true, false, true},
      {"hidden by onlyListening", QString(), false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AskHarness h;
    h.uid = 501;
    // Owned by uid 0 while the harness user is 501, so onlyMine hides it; it has no sockets, so
    // onlyListening hides it as well.
    ProcessEntry rootWeb = process(42, QStringLiteral("web"), 0);
    ProcessListViewModel& store = h.start({rootWeb, running(7, QStringLiteral("mine"))});
    store.setMode(AppMode::ask);
    store.setSearchText(c.search);
    store.setOnlyMine(c.onlyMine);
    store.setOnlyListening(c.onlyListening);
    AskNavigation::reveal(42, store);
    EXPECT_EQ(store.mode(), AppMode::processes);
    EXPECT_EQ(store.selection(), std::optional<qint32>(42));
    EXPECT_EQ(store.searchText(), c.cleared ? QString() : c.search);
    EXPECT_EQ(store.onlyMine(), c.cleared ? false : c.onlyMine);
    EXPECT_EQ(store.onlyListening(), c.cleared ? false : c.onlyListening);
  }
}

// The port filter is widened only as far as the row needs: a listener moves established to
// listening, while a connection needs all. The search is cleared only if it hides the row, so
// "web" survives and "nomatch" does not.
TEST(AskNavigation, ShowWidensTheFilterThenClearsTheSearch) {
  struct Case {
    const char* name;
    quint16 port;  // 80 listens, 5000 is an established connection
    PortFilter filter;
    QString search;
    PortFilter expectedFilter;
    QString expectedSearch;
  };
  const Case cases[] = {
      {"listener hidden by established", 80, PortFilter::established, QStringLiteral("web"), PortFilter::listening,
       QStringLiteral("web")},
      {"connection hidden by listening", 5000, PortFilter::listening, QString(), PortFilter::all, QString()},
      {"search hides it too", 5000, PortFilter::listening, QStringLiteral("nomatch"), PortFilter::all, QString()},
      {"visible: nothing changes", 80, PortFilter::all, QStringLiteral("web"), PortFilter::all, QStringLiteral("web")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AskHarness h;
    ProcessListViewModel& store =
        h.start({running(42, QStringLiteral("web"))},
                {{42, {socket(3, 80, "0.0.0.0", "LISTEN", true), socket(4, 5000, "10.0.0.1", "ESTABLISHED", false)}}});
    store.setPortFilter(c.filter);
    store.setSearchText(c.search);
    // The row is found although the filter or search set above may hide it, so livePort looks past
    // what the list currently shows.
    const std::optional<PortEntry> row = AskChips::livePort(c.port, store);
    ASSERT_TRUE(row);
    AskNavigation::show(*row, store);
    EXPECT_EQ(store.mode(), AppMode::ports);
    EXPECT_EQ(store.portFilter(), c.expectedFilter);
    EXPECT_EQ(store.searchText(), c.expectedSearch);
    // Both selections are set: the port row for the ports list and its owner for the process list.
    EXPECT_EQ(store.portSelection(), std::optional<QString>(row->id()));
    EXPECT_EQ(store.selection(), std::optional<qint32>(42));
  }
}

// Only https links leave the application, and the scheme may be in upper case. A chip link must
// match its scheme exactly and name a single pid or port. A well-formed chip whose target is not
// live gives chipGone, which is distinct from a dropped link.
TEST(AskLinkOpener, HttpsGoesToTheDesktopChipsToTheWindowAndTheRestIsDropped) {
  AskHarness h;
  ProcessListViewModel& store =
      h.start({running(42, QStringLiteral("web"))}, {{42, {socket(3, 8080, "0.0.0.0", "LISTEN", true)}}});
  const AskLiveContext context = h.context();
  using O = AskLinkOpener::Outcome;
  struct Case {
    const char* link;
    O outcome;
  };
  const Case cases[] = {
      {"https://example.org/page", O::external},
      {"HTTPS://example.org/upper", O::external},
      {"http://example.org/", O::dropped},
      {"mailto:me@example.org", O::dropped},
      {"file:///etc/passwd", O::dropped},
      {"javascript:alert(1)", O::dropped},
      {"relative/path", O::dropped},
      {"QUORVANE-ASK://pid/42", O::dropped},
      {"quorvane-ask://processes/42,43", O::dropped},
      {"quorvane-ask://pid/999", O::chipGone},
      {"quorvane-ask://port/9", O::chipGone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(context.opener.open(QString::fromUtf8(c.link)), c.outcome);
  }
  // Exactly the two https links reached the desktop hook; dropped and gone links did not.
  ASSERT_EQ(h.opened.size(), 2);
  EXPECT_EQ(h.opened[0], QUrl(QStringLiteral("https://example.org/page")));
  // Nothing above touched the window.
  EXPECT_EQ(store.mode(), AppMode::processes);
  EXPECT_EQ(store.selection(), std::nullopt);

  // The mode is set back to ask before each chip, so the switch to ports or processes has to come
  // from the opener.
  store.setMode(AppMode::ask);
  EXPECT_EQ(context.opener.open(QStringLiteral("quorvane-ask://port/8080")), O::chipOpened);
  EXPECT_EQ(store.mode(), AppMode::ports);
  store.setMode(AppMode::ask);
  EXPECT_EQ(context.opener.open(QStringLiteral("quorvane-ask://pid/42")), O::chipOpened);
  EXPECT_EQ(store.mode(), AppMode::processes);
  EXPECT_EQ(store.selection(), std::optional<qint32>(42));
}
