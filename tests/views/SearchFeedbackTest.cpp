/*
 * Checks the empty-result view of the process search, the banner that warns of unknown search
 * fields, and the row and text widgets used with them. Most tests describe processes and sockets,
 * feed them to a store through one refresh, put a widget over that store, then click or change the
 * search. Results are read back from the store and from the shown widgets, which are looked up by
 * object name, so those names and the exact wording are part of what is checked. The store has to
 * be filled and its search set before a widget is built over it, except where a test is about
 * following later changes.
 */
#include <QAbstractButton>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include "viewmodels/StoreFixture.h"
#include "views/kit/HiddenMatchRow.h"
#include "views/kit/SuggestionRow.h"
#include "views/kit/TextBlock.h"
#include "views/kit/TokenText.h"
#include "views/processes/FieldList.h"
#include "views/processes/ProcessQueryWarning.h"
#include "views/processes/ProcessSearchEmptyState.h"

using namespace storetest;

namespace {

using Situation = ProcessSearchEmptyState::Situation;

// A process as the scanner gives it: its listening ports filled from its sockets.
struct Machine {
  QList<ProcessEntry> processes;
  // Keyed by pid. A process added without sockets has no entry here rather than an empty list.
  QHash<qint32, QList<SocketInfo>> sockets;

  // Takes the entry by value, since its ports are filled in before it is stored. Only listening
  // sockets become ports, but the whole list goes into the map: one listening socket on 80 and one
  // other give the entry one port and the pid two sockets.
  void add(ProcessEntry entry, QList<SocketInfo> socketList = {}) {
    for (const SocketInfo& s : socketList)
      if (s.isListening) entry.listeningPorts.append(ListeningPort{s.proto, s.localPort});
    // insert replaces the list already held for a pid, so adding a pid twice with sockets keeps
    // both processes but only the later sockets.
    if (!socketList.isEmpty()) sockets.insert(entry.pid, socketList);
    processes.append(entry);
  }
};

// uid 501 is "me"; root runs a database on 5432 and a web server; a few of mine.
Machine standardMachine() {
  // Tests count on this exact set: user:root matches three (init, postgres, nginx), listening:no
  // matches three (init, bash, editor) and name:bash one. Adding or changing a process here shifts
  // the badges they expect.
  Machine m;
  m.add(process(1, QStringLiteral("init"), 0));
  m.add(process(10, QStringLiteral("postgres"), 0), {listener(3, 5432)});
  m.add(process(11, QStringLiteral("nginx"), 0), {listener(3, 80)});
  m.add(process(20, QStringLiteral("bash"), 501));
  m.add(process(21, QStringLiteral("editor"), 501));
  m.add(process(22, QStringLiteral("devserver"), 501), {listener(5, 3000, QStringLiteral("127.0.0.1"))});
  return m;
}

// The store over a machine, after one scan, and an empty state shown over it.
struct Fixture {
  StoreHarness harness;
  // Points at the store that harness.make() returned by reference; the fixture does not delete it.
  ProcessListViewModel* store = nullptr;

  explicit Fixture(const Machine& machine = standardMachine()) {
    store = &harness.make();
    harness.setScan(machine.processes, machine.sockets);
    // An EXPECT, because gtest's ASSERT macros cannot be used in a constructor. A failed refresh
    // is therefore reported, but the test body still runs.
    EXPECT_TRUE(harness.refreshNow());
  }
};

// The widgets of a kind and name that are shown (replaced content is hidden, then deleted).
template <typename T>
QList<T*> shown(QWidget* root, const QString& name = {}) {
  // findChildren walks the whole subtree but leaves out root itself, so a root of the wanted type
  // is not in its own result.
  QList<T*> result;
  for (T* w : root->findChildren<T*>()) {
    // An empty name, the default, accepts every widget of the type.
    if (!name.isEmpty() && w->objectName() != name) continue;
    // Visibility is judged relative to root: a hidden parent in between rules a widget out, but
    // root being hidden itself does not.
    if (w->isVisibleTo(root)) result.append(w);
  }
  return result;
}

// Gives the text of each shown block under root. Tests join a chip's texts with '|', so a filter
// chip with its count reads "Only my processes|hides 12".
QStringList texts(QWidget* root) {
  QStringList result;
  for (TextBlock* block : shown<TextBlock>(root)) result.append(block->text());
  return result;
}

// Joins key and value of every token under the chip, hidden ones included, with nothing between
// them. Quotes are not part of the value, so name:"Code Helper" reads name:Code Helper, and the
// chip for the term -init reads just init.
QString tokenOf(QWidget* chip) {
  QString text;
  for (TokenText* token : chip->findChildren<TokenText*>()) text += token->key() + token->value();
  return text;
}

// An empty state over a store of its own. The fixture is declared before the view, so the view is
// destroyed first, while the store it was built on still exists.
struct Shown {
  Fixture fixture;
  std::unique_ptr<ProcessSearchEmptyState> view;

  explicit Shown(const QString& search, bool onlyMine = false, bool onlyListening = false,
                 const Machine& machine = standardMachine())
      : fixture(machine) {
    // Search and filters are set before the view is built, so it starts from the finished state.
    // Changes made under a living view are covered by FollowsTheStore.
    fixture.store->setSearchText(search);
    fixture.store->setOnlyMine(onlyMine);
    fixture.store->setOnlyListening(onlyListening);
    view = std::make_unique<ProcessSearchEmptyState>(*fixture.store);
    view->resize(900, 700);
    // The view has to be shown, because a hidden one keeps its old content until it is shown
    // again.
    view->show();
  }
  ProcessListViewModel& store() { return *fixture.store; }
};

TEST(ProcessSearchEmptyState, PicksTheSituationInOrder) {
  struct Case {
    const char* search;
    bool onlyMine;
    Situation expected;
  };
  // postgres runs as uid 0, so Only mine hides it, and the first two cases have a match behind a
  // filter. With nothing hidden, an unknown field comes next. A single plain word is then a plain
  // miss, while a minus, a known field or a second term makes the miss structured.
  const Case cases[] = {
      {"postgres", true, Situation::hiddenByFilters},
      {"postgres -colour:red", true, Situation::hiddenByFilters},  // hidden matches win over the field list
      {"colour:red", false, Situation::unknownField},
      {"zzz", false, Situation::plainMiss},
      {"-init", false, Situation::structuredMiss},
      {"port:9999", false, Situation::structuredMiss},
      {"user:root zzz", false, Situation::structuredMiss},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    // A fresh store and view for each case, so no search or filter carries over from the one
    // before.
    Shown s(QString::fromUtf8(c.search), c.onlyMine);
    EXPECT_EQ(s.view->situation(), c.expected);
  }
}

TEST(ProcessSearchEmptyState, AppliesOnlyToAnEmptyTableWithASearchOrAFilter) {
  Fixture f;
  EXPECT_FALSE(ProcessSearchEmptyState::appliesTo(*f.store, false));  // no search, no filter
  // A space, a tab and a no-break space: a search of blanks alone counts as no search.
  f.store->setSearchText(QStringLiteral(" \t\u00a0"));
  EXPECT_FALSE(ProcessSearchEmptyState::appliesTo(*f.store, false));
  f.store->setSearchText(QStringLiteral("zzz"));
  EXPECT_TRUE(ProcessSearchEmptyState::appliesTo(*f.store, false));
  // With the same search, true as the second argument turns the answer around: that is the table
  // that still has rows.
  EXPECT_FALSE(ProcessSearchEmptyState::appliesTo(*f.store, true));
  f.store->setSearchText(QString());
  f.store->setOnlyListening(true);
  EXPECT_TRUE(ProcessSearchEmptyState::appliesTo(*f.store, false));

  // No refresh has run on this store, so even a search that finds nothing must not bring up the
  // empty state.
  StoreHarness empty;
  empty.make().setSearchText(QStringLiteral("zzz"));
  EXPECT_FALSE(ProcessSearchEmptyState::appliesTo(*empty.store, false));
}

TEST(ProcessSearchEmptyState, PlainMissAndItsFieldHints) {
  // The blanks around zzz must not reach the title, nor the search text once a hint is inserted.
  Shown s(QStringLiteral("  zzz\t"));
  const QStringList all = texts(s.view.get());
  EXPECT_TRUE(all.contains(QStringLiteral("No processes match “zzz”")));
  EXPECT_TRUE(all.contains(QStringLiteral("Nothing running has that name, path, PID or port.")));
  EXPECT_TRUE(all.contains(QStringLiteral("NARROW IT WITH A FIELD")));
  ASSERT_EQ(shown<QAbstractButton>(s.view.get(), QStringLiteral("clearSearch")).size(), 1);

  const QList<QAbstractButton*> chips = shown<QAbstractButton>(s.view.get(), QStringLiteral("hintChip"));
  QStringList tokens;
  for (QAbstractButton* chip : chips) tokens << tokenOf(chip);
  EXPECT_EQ(tokens, (QStringList{"name:", "port:", "path:", "-user:root", "sig:none"}));
  EXPECT_EQ(chips.at(3)->toolTip(), QStringLiteral("Add -user:root to the search"));

  // Inserting trims the search, adds one space and the token, and asks for the focus.
  const int focus = s.store().searchFocusRequest();
  // Index 1 is port:, by the order checked above. The click lands near the chip's corner, not on
  // its text.
  QTest::mouseClick(chips.at(1), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(s.store().searchText(), QStringLiteral("zzz port:"));
  // The focus request is a counter, so a test compares it with the value read before the action.
  EXPECT_EQ(s.store().searchFocusRequest(), focus + 1);
  s.store().setSearchText(QString());
  // With an empty search the token goes in without a leading space. insert is called directly
  // because the pointers in chips belong to the content built for the old text.
  s.view->insert(QStringLiteral("port:"));
  EXPECT_EQ(s.store().searchText(), QStringLiteral("port:"));
}

TEST(ProcessSearchEmptyState, ClearSearchEmptiesTheSearchAndFocusesIt) {
  Shown s(QStringLiteral("zzz"));
  const int focus = s.store().searchFocusRequest();
  // first() needs a non-empty list; that a plain miss shows exactly one such button is asserted in
  // the test above.
  shown<QAbstractButton>(s.view.get(), QStringLiteral("clearSearch")).first()->click();
  EXPECT_EQ(s.store().searchText(), QString());
  EXPECT_EQ(s.store().searchFocusRequest(), focus + 1);
}

TEST(ProcessSearchEmptyState, StructuredMissTitlesSubtitlesChipsAndConnectors) {
  struct Case {
    const char* search;
    const char* title;
    const char* subtitle;
    QStringList chips;
    QStringList badges;
    bool andNote;
  };
  // A single term gets no badge, no connector and no note about AND. In the last case every term
  // matches something, yet nothing matches all three: init meets the first two but is not named
  // bash, and bash does not run as root. In the second case zzz alone has no match, so the
  // subtitle can name it.
  const Case cases[] = {
      {"-init", "No processes match “-init”", "Nothing running matches that term.", {"init"}, {}, false},
      {"user:root zzz", "No process matches both terms", "zzz matches nothing on its own.", {"user:root", "zzz"},
       {"3 matches", "0 matches"}, true},
      {"user:root listening:no name:bash", "No process matches all 3 terms",
       "Each term matches something on its own, just not together.", {"user:root", "listening:no", "name:bash"},
       {"3 matches", "3 matches", "1 match"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    Shown s(QString::fromUtf8(c.search));
    ASSERT_EQ(s.view->situation(), Situation::structuredMiss);
    const QStringList all = texts(s.view.get());
    EXPECT_TRUE(all.contains(QString::fromUtf8(c.title))) << all.join(" | ").toStdString();
    EXPECT_TRUE(all.contains(QString::fromUtf8(c.subtitle))) << all.join(" | ").toStdString();
    QStringList chipTokens;
    QStringList badgeTexts;
    for (QWidget* chip : shown<QWidget>(s.view.get(), QStringLiteral("termChip"))) {
      chipTokens << tokenOf(chip);
      // Badges of all chips go into one flat list in chip order. Each badge must hold a TextBlock,
      // as the result of findChild is used unchecked.
      for (QWidget* badge : chip->findChildren<QWidget*>(QStringLiteral("countBadge")))
        badgeTexts << badge->findChild<TextBlock*>()->text();
    }
    EXPECT_EQ(chipTokens, c.chips);
    EXPECT_EQ(badgeTexts, c.badges);
    // Connectors stand between chips, so three terms have two and a single term has none.
    EXPECT_EQ(shown<QWidget>(s.view.get(), QStringLiteral("andConnector")).size(), c.chips.size() - 1);
    EXPECT_EQ(all.contains(QStringLiteral("Terms combine with AND: a process has to match every one.")), c.andNote);
  }
}

TEST(ProcessSearchEmptyState, RemovingATermKeepsTheOthersAsTyped) {
  // The uneven blanks and the quotes are deliberate: the terms that stay must keep their own
  // spelling, while the gap left by a removed term closes to one space.
  Shown s(QStringLiteral("user:root   name:\"Code Helper\"  sig:unsigned"));
  ASSERT_EQ(s.view->situation(), Situation::structuredMiss);
  QList<QWidget*> chips = shown<QWidget>(s.view.get(), QStringLiteral("termChip"));
  ASSERT_EQ(chips.size(), 3);
  EXPECT_EQ(tokenOf(chips[1]), QStringLiteral("name:Code Helper"));
  auto* remove = chips[1]->findChild<QAbstractButton*>(QStringLiteral("removeTerm"));
  EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove this term"));
  EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove term"));
  const int focus = s.store().searchFocusRequest();
  QTest::mouseClick(remove, Qt::LeftButton);
  EXPECT_EQ(s.store().searchText(), QStringLiteral("user:root sig:unsigned"));
  EXPECT_EQ(s.store().searchFocusRequest(), focus);  // removing does not move the focus

  // The chips were rebuilt from the new text; quotes survive on the kept terms.
  s.store().setSearchText(QStringLiteral("name:\"a b\"\t-zzz  port:1"));
  // The index counts terms from zero, so 2 is port:1. The tab between the two remaining terms
  // comes out as a single space.
  s.view->removeTerm(2);
  EXPECT_EQ(s.store().searchText(), QStringLiteral("name:\"a b\" -zzz"));
  // An index past the last term leaves the search as it is.
  s.view->removeTerm(7);
  EXPECT_EQ(s.store().searchText(), QStringLiteral("name:\"a b\" -zzz"));
}

TEST(ProcessSearchEmptyState, TryRemovingAndThePortRow) {
  // The only process on 5432 runs as root; nobody runs as postgres.
  Shown s(QStringLiteral("port:5432 user:postgres"));
  ASSERT_EQ(shown<QWidget>(s.view.get(), QStringLiteral("suggestions")).size(), 1);
  const QList<SuggestionRow*> removal = shown<SuggestionRow>(s.view.get(), QStringLiteral("tryRemoving"));
  // One row only: without user:postgres the port term finds postgres, hence "1 match", while
  // without port:5432 the search would still find nothing.
  ASSERT_EQ(removal.size(), 1);
  EXPECT_EQ(tokenOf(removal.first()), QStringLiteral("user:postgres"));
  EXPECT_TRUE(texts(removal.first()).contains(QStringLiteral("1 match")));
  const QList<SuggestionRow*> port = shown<SuggestionRow>(s.view.get(), QStringLiteral("openPorts"));
  ASSERT_EQ(port.size(), 1);
  EXPECT_TRUE(texts(port.first()).contains(QStringLiteral("Open Ports?")));
  EXPECT_TRUE(texts(port.first())
                  .contains(QStringLiteral("Something is listening on port 5432, but the other terms exclude it.")));

  // A click anywhere on the row, here on its label, removes the term.
  TextBlock* label = removal.first()->findChildren<TextBlock*>().first();
  // The event is sent to the row, so the point inside the label is first mapped into the row's
  // coordinates.
  QTest::mouseClick(removal.first(), Qt::LeftButton, {}, label->mapTo(removal.first(), QPoint(2, 2)));
  EXPECT_EQ(s.store().searchText(), QStringLiteral("port:5432"));

  // A second view is needed, because the click above has already taken user:postgres out of the
  // first one's search.
  Shown p(QStringLiteral("port:5432 user:postgres"));
  shown<SuggestionRow>(p.view.get(), QStringLiteral("openPorts")).first()->click();
  EXPECT_EQ(p.store().mode(), AppMode::ports);
  // The switch to the ports takes only the port term along; user:postgres, which shut the process
  // out, is dropped.
  EXPECT_EQ(p.store().searchText(), QStringLiteral("port:5432"));
  EXPECT_EQ(p.store().portFilter(), PortFilter::listening);
}

TEST(ProcessSearchEmptyState, NoSuggestionsPanelWithoutARow) {
  Shown s(QStringLiteral("-init"));  // one term, no port
  EXPECT_TRUE(shown<QWidget>(s.view.get(), QStringLiteral("suggestions")).isEmpty());
  Shown t(QStringLiteral("port:9999"));  // one term: a port row, never a removal
  // The port row is offered even when nothing listens on the port; its message then says so.
  EXPECT_EQ(shown<SuggestionRow>(t.view.get(), QStringLiteral("openPorts")).size(), 1);
  EXPECT_TRUE(shown<SuggestionRow>(t.view.get(), QStringLiteral("tryRemoving")).isEmpty());
  EXPECT_TRUE(texts(t.view.get()).contains(QStringLiteral("Nothing is listening on port 9999.")));
}

TEST(ProcessSearchEmptyState, TermTexts) {
  // A term without a field is plain text, as in the second check below. The display form puts the
  // minus and the field's key in front and adds no quotes around a value with a space.
  auto term = [](std::optional<SearchField> field, const char* value, bool negated) {
    return SearchTerm{field, QString::fromUtf8(value), negated};
  };
  EXPECT_EQ(ProcessSearchEmptyState::display(term(SearchField::name, "Code Helper", true)),
            QStringLiteral("-name:Code Helper"));
  EXPECT_EQ(ProcessSearchEmptyState::display(term(std::nullopt, "zzz", false)), QStringLiteral("zzz"));

  struct Case {
    const char* search;
    // Passed straight to portMessage, so these cases need no store or scan.
    bool listening;
    const char* message;
  };
  // When nothing listens, the other terms do not matter. When something does, a lone sig term that
  // is not negated gives its own wording, and none reads as "from no package". Any other term, or
  // a negated sig, gives the general sentence. Both port:3000 and -port:3000 are left out of
  // account, so sig:adhoc still counts as alone, but port:+3000 is not and leads to the general
  // sentence.
  const Case cases[] = {
      {"port:3000", false, "Nothing is listening on port 3000."},
      {"port:3000 sig:unsigned", true, "Nothing unsigned is listening on port 3000."},
      {"port:3000 sig:none", true, "Nothing from no package is listening on port 3000."},
      {"port:3000 -sig:unsigned", true, "Something is listening on port 3000, but the other terms exclude it."},
      {"port:3000 name:x", true, "Something is listening on port 3000, but the other terms exclude it."},
      {"port:3000 -port:3000 sig:adhoc", true, "Nothing adhoc is listening on port 3000."},
      {"port:+3000 sig:adhoc", true, "Something is listening on port 3000, but the other terms exclude it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    const SearchQuery query = SearchQuery::parse(QString::fromUtf8(c.search));
    EXPECT_EQ(ProcessSearchEmptyState::portMessage({3000, c.listening}, query), QString::fromUtf8(c.message));
  }
}

TEST(ProcessSearchEmptyState, HiddenMatchesCountsChipsAndPreview) {
  Machine m;
  // Twelve root processes with no ports, so each filter alone would hide all twelve. The preview
  // lists five, which leaves "and 7 more".
  for (int i = 0; i < 12; ++i) m.add(process(100 + i, QStringLiteral("node"), 0));
  // Does not match the search, so it must not be counted among the hidden matches although Only
  // listening hides it too.
  m.add(process(200, QStringLiteral("mine"), 501));
  Shown s(QStringLiteral("node"), true, true, m);
  ASSERT_EQ(s.view->situation(), Situation::hiddenByFilters);
  const QStringList all = texts(s.view.get());
  EXPECT_TRUE(all.contains(QStringLiteral("No visible processes match “node”")));
  EXPECT_TRUE(all.contains(QStringLiteral("12 matches hidden by filters. Remove one to see them.")));
  EXPECT_TRUE(all.contains(QStringLiteral("Active filters")));
  QStringList chips;
  for (QWidget* chip : shown<QWidget>(s.view.get(), QStringLiteral("filterChip"))) chips << texts(chip).join('|');
  EXPECT_EQ(chips, (QStringList{"Only my processes|hides 12", "Only listening|hides 12"}));
  EXPECT_EQ(shown<HiddenMatchRow>(s.view.get()).size(), 5);
  EXPECT_TRUE(all.contains(QStringLiteral("and 7 more")));
  EXPECT_EQ(shown<QAbstractButton>(s.view.get(), QStringLiteral("clearSearch")).size(), 1);
  EXPECT_EQ(shown<QAbstractButton>(s.view.get(), QStringLiteral("showHidden")).first()->text(),
            QStringLiteral("Show them"));
}

TEST(ProcessSearchEmptyState, HiddenProcessesWithoutASearch) {
  Machine m;
  m.add(process(100, QStringLiteral("a"), 501));
  m.add(process(101, QStringLiteral("b"), 501));
  // Both processes belong to uid 501 and have no ports, so Only listening is what hides them.
  // Without a search the title quotes nothing, the count says processes instead of matches, and
  // there is no search to clear.
  Shown s(QString(), false, true, m);
  const QStringList all = texts(s.view.get());
  EXPECT_TRUE(all.contains(QStringLiteral("No visible processes")));
  EXPECT_TRUE(all.contains(QStringLiteral("2 processes hidden by filters. Remove one to see them.")));
  EXPECT_TRUE(shown<QAbstractButton>(s.view.get(), QStringLiteral("clearSearch")).isEmpty());
  // Both hidden processes fit in the preview, so the line for the rest must be absent rather than
  // say 0.
  EXPECT_FALSE(all.contains(QStringLiteral("and 0 more")));
  EXPECT_EQ(shown<HiddenMatchRow>(s.view.get()).size(), 2);

  // A single hidden match switches the sentence and the button to the singular.
  Machine one;
  one.add(process(100, QStringLiteral("a"), 0));
  Shown t(QStringLiteral("a"), true, false, one);
  EXPECT_TRUE(texts(t.view.get()).contains(QStringLiteral("1 match hidden by filters. Remove one to see it.")));
  EXPECT_EQ(shown<QAbstractButton>(t.view.get(), QStringLiteral("showHidden")).first()->text(),
            QStringLiteral("Show it"));
}

TEST(ProcessSearchEmptyState, ShowTurnsOffOnlyTheFiltersThatHide) {
  Machine m;
  // Run by root but listening, so only Only mine hides it. Only listening is on as well and still
  // gets a chip, with "hides 0".
  m.add(process(100, QStringLiteral("node"), 0), {listener(3, 3000)});
  Shown s(QStringLiteral("node"), true, true, m);
  QStringList chips;
  for (QWidget* chip : shown<QWidget>(s.view.get(), QStringLiteral("filterChip"))) chips << texts(chip).join('|');
  EXPECT_EQ(chips, (QStringList{"Only my processes|hides 1", "Only listening|hides 0"}));
  shown<QAbstractButton>(s.view.get(), QStringLiteral("showHidden")).first()->click();
  EXPECT_FALSE(s.store().onlyMine());
  // This filter hid nothing, so showing the match must leave it on.
  EXPECT_TRUE(s.store().onlyListening());
}

TEST(ProcessSearchEmptyState, FilterChipTurnsItsFilterOff) {
  Machine m;
  m.add(process(100, QStringLiteral("node"), 0));
  Shown s(QStringLiteral("node"), true, true, m);
  QList<QAbstractButton*> offs = shown<QAbstractButton>(s.view.get(), QStringLiteral("turnOffFilter"));
  ASSERT_EQ(offs.size(), 2);
  EXPECT_EQ(offs[1]->toolTip(), QStringLiteral("Turn off Only listening"));
  EXPECT_EQ(offs[1]->accessibleName(), QStringLiteral("Turn off Only listening"));
  // Index 1 is Only listening, as the chips come in the order mine, listening. The process stays
  // hidden by Only mine, since a chip turns off its own filter and no other.
  QTest::mouseClick(offs[1], Qt::LeftButton);
  EXPECT_TRUE(s.store().onlyMine());
  EXPECT_FALSE(s.store().onlyListening());
}

TEST(ProcessSearchEmptyState, ClickingAHiddenMatchShowsAndSelectsIt) {
  Machine m;
  // Process 100 has two reasons to be hidden and 101 only one, as it listens. Clicking the row of
  // 100 therefore has to turn off both filters before the selection can be seen.
  m.add(process(100, QStringLiteral("node"), 0));
  m.add(process(101, QStringLiteral("node"), 0), {listener(3, 3000)});
  Shown s(QStringLiteral("node"), true, true, m);
  QList<HiddenMatchRow*> rows = shown<HiddenMatchRow>(s.view.get());
  ASSERT_EQ(rows.size(), 2);
  // Alternate rows start with the second one.
  EXPECT_FALSE(rows[0]->isAlternate());
  EXPECT_TRUE(rows[1]->isAlternate());
  EXPECT_EQ(rows[0]->toolTip(), QStringLiteral("Show node and select it"));
  EXPECT_EQ(rows[0]->match().reasons, (QList<ProcessFilter>{ProcessFilter::onlyMine, ProcessFilter::onlyListening}));
  QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(rows[0]->width() / 2, 15));
  EXPECT_FALSE(s.store().onlyMine());
  EXPECT_FALSE(s.store().onlyListening());
  EXPECT_EQ(s.store().selection(), std::optional<qint32>(100));
}

TEST(ProcessSearchEmptyState, FollowsTheStore) {
  Shown s(QStringLiteral("zzz"));
  EXPECT_EQ(s.view->situation(), Situation::plainMiss);
  s.store().setSearchText(QStringLiteral("prot:tcp"));
  EXPECT_EQ(s.view->situation(), Situation::unknownField);
  EXPECT_EQ(shown<FieldList>(s.view.get()).size(), 1);
  s.store().setSearchText(QStringLiteral("init"));
  // init runs as root, so Only mine turns its match into a hidden one.
  s.store().setOnlyMine(true);
  EXPECT_EQ(s.view->situation(), Situation::hiddenByFilters);
  // While hidden it waits, and catches up when shown.
  s.view->hide();
  s.store().setOnlyMine(false);
  s.store().setSearchText(QStringLiteral("zzz"));
  // A search for zzz with no filter would be a plain miss, but situation() still gives the one the
  // view last built, not one read afresh from the store.
  EXPECT_EQ(s.view->situation(), Situation::hiddenByFilters);
  s.view->show();
  EXPECT_EQ(s.view->situation(), Situation::plainMiss);
}

TEST(ProcessSearchEmptyState, SearchTextIsNeverMarkup) {
  // The search text looks like HTML, which some Qt text widgets would interpret, so the title must
  // carry the tags as typed characters.
  Shown s(QStringLiteral("<b>zzz</b>"));
  EXPECT_TRUE(texts(s.view.get()).contains(QStringLiteral("No processes match “<b>zzz</b>”")));
}

// ---------------------------------------------------------------------------------------------

TEST(ProcessQueryWarning, TokenCarryingTheUnknownField) {
  struct Case {
    const char* unknown;
    const char* text;
    const char* token;
  };
  // The field is found whatever its letter case, and the token keeps the case and the minus as
  // typed but loses the quotes. If no term carries the field, the result is its name in lower case
  // with a colon: Prot with "x y" gives prot:.
  const Case cases[] = {
      {"prot", "name:x prot:tcp", "prot:tcp"},
      {"prot", "-PROT:tcp", "-PROT:tcp"},
      {"prot", "prot:\"a b\"", "prot:a b"},
      {"Prot", "x y", "prot:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ProcessQueryWarning::token(QString::fromUtf8(c.unknown), QString::fromUtf8(c.text)),
              QString::fromUtf8(c.token));
  }
}

TEST(ProcessQueryWarning, FieldKeyReplacement) {
  struct Case {
    const char* text;
    const char* unknown;
    SearchField field;
    const char* result;
  };
  // Every term with the unknown key is changed, in any letter case, while minus signs, quotes,
  // values and the blanks between terms stay. The key must begin a term, after an optional minus,
  // so xprot:1 is left alone.
  const Case cases[] = {
      {"prot:tcp", "prot", SearchField::proto, "proto:tcp"},
      {"-prot:tcp", "prot", SearchField::proto, "-proto:tcp"},
      {"prot:a PROT:b\tProt:c", "prot", SearchField::proto, "proto:a proto:b\tproto:c"},
      {"prot:\"a b\" x", "prot", SearchField::proto, "proto:\"a b\" x"},
      {"name:\"prot:y\"", "prot", SearchField::proto, "name:\"prot:y\""},  // after a quote, not at a start
      {"xprot:1", "prot", SearchField::proto, "xprot:1"},
      {"p.t:1 pxt:2", "p.t", SearchField::pid, "pid:1 pxt:2"},  // the name is matched literally
      {"a\\1:x", "a\\1", SearchField::user, "user:x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ProcessQueryWarning::replacingFieldKey(QString::fromUtf8(c.text), QString::fromUtf8(c.unknown), c.field),
              QString::fromUtf8(c.result));
  }
}

// A warning inside a host widget, so that its own hiding can be seen with isVisibleTo(&host).
// Members are destroyed in reverse order: the host goes before the fixture and deletes the warning
// while the store still exists.
struct Warned {
  Fixture fixture;
  QWidget host;
  // Owned by host, its Qt parent, so it is not deleted here.
  ProcessQueryWarning* warning;

  explicit Warned(const QString& search) {
    fixture.store->setSearchText(search);
    // No width is given here; FixedWidthBanner covers the case with one.
    warning = new ProcessQueryWarning(*fixture.store, std::nullopt, &host);
    host.resize(900, 60);
    host.show();
  }
  ProcessListViewModel& store() { return *fixture.store; }
  // Gives an empty string when no sentence is shown. Visibility is judged inside the warning, so
  // whether the warning itself is hidden has to be checked separately.
  QString sentence() {
    const QList<TextBlock*> found = shown<TextBlock>(warning, QStringLiteral("warningSentence"));
    return found.isEmpty() ? QString() : found.first()->text();
  }
  // Null when no replacement is offered. Ask again after each change of the search rather than
  // keeping the pointer, since the content may have been replaced.
  QAbstractButton* fix() {
    const QList<QAbstractButton*> found = shown<QAbstractButton>(warning, QStringLiteral("didYouMean"));
    return found.isEmpty() ? nullptr : found.first();
  }
};

TEST(ProcessQueryWarning, NamesTheFieldAndOffersTheClosest) {
  Warned w(QStringLiteral("prot:tcp"));
  ASSERT_TRUE(w.warning->hasWarning());
  EXPECT_TRUE(w.warning->isVisibleTo(&w.host));
  EXPECT_TRUE(texts(w.warning).contains(QStringLiteral("prot:")));
  EXPECT_EQ(w.sentence(), QStringLiteral("isn’t a search field, so “prot:tcp” was searched as plain text."));
  ASSERT_NE(w.fix(), nullptr);
  EXPECT_EQ(tokenOf(w.fix()), QStringLiteral("proto:tcp"));
  EXPECT_EQ(w.fix()->toolTip(), QStringLiteral("Replace prot: with proto:"));
  // The fix rewrites the search itself, so no unknown field is left and the banner hides without
  // being dismissed.
  QTest::mouseClick(w.fix(), Qt::LeftButton);
  EXPECT_EQ(w.store().searchText(), QStringLiteral("proto:tcp"));
  EXPECT_FALSE(w.warning->hasWarning());
  EXPECT_FALSE(w.warning->isVisibleTo(&w.host));
}

TEST(ProcessQueryWarning, NegatedQuotedAndSeveralUnknownFields) {
  // Only the first unknown field is named at a time. Fixing it must leave the quotes around dark
  // red in the search, even though the sentence shows that term without them.
  Warned w(QStringLiteral("-prot:tcp colour:\"dark red\""));
  EXPECT_EQ(w.sentence(), QStringLiteral("isn’t a search field, so “-prot:tcp” was searched as plain text."));
  w.fix()->click();
  EXPECT_EQ(w.store().searchText(), QStringLiteral("-proto:tcp colour:\"dark red\""));
  // The next unknown field is named; nothing is within reach of "colour".
  EXPECT_EQ(w.sentence(), QStringLiteral("isn’t a search field, so “colour:dark red” was searched as plain text."));
  EXPECT_EQ(w.fix(), nullptr);
}

TEST(ProcessQueryWarning, DismissLastsUntilTheTextChanges) {
  Warned w(QStringLiteral("prot:tcp"));
  QAbstractButton* dismiss = shown<QAbstractButton>(w.warning, QStringLiteral("dismiss")).first();
  EXPECT_EQ(dismiss->accessibleName(), QStringLiteral("Dismiss"));
  QTest::mouseClick(dismiss, Qt::LeftButton);
  EXPECT_FALSE(w.warning->isVisibleTo(&w.host));
  EXPECT_EQ(w.warning->dismissedFor(), std::optional<QString>(QStringLiteral("prot:tcp")));
  // A dismissal is tied to the exact text, so one more character brings the warning back. The next
  // change hides it for another reason: name is a known field.
  w.store().setSearchText(QStringLiteral("prot:tcpx"));
  EXPECT_TRUE(w.warning->isVisibleTo(&w.host));
  w.store().setSearchText(QStringLiteral("name:x"));
  EXPECT_FALSE(w.warning->isVisibleTo(&w.host));
}

TEST(ProcessQueryWarning, FixedWidthBanner) {
  Fixture f;
  f.store->setSearchText(QStringLiteral("prot:tcp"));
  QWidget host;
  auto* warning = new ProcessQueryWarning(*f.store, 640, &host);
  host.resize(900, 60);
  // The warning is made wider than 640, so the width checked below can only come from the number
  // given, not from the banner filling its parent.
  warning->resize(900, 60);
  host.show();
  QWidget* banner = warning->findChild<QWidget*>(QStringLiteral("queryWarning"));
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->width(), 640);
}

TEST(FieldList, RowsClosestAndFix) {
  Fixture f;
  f.store->setSearchText(QStringLiteral("-PROT:udp name:x"));
  FieldList list(*f.store, QStringLiteral("PROT"));
  list.resize(600, 500);
  list.show();
  // The closest field is found regardless of case, so PROT leads to proto.
  EXPECT_EQ(list.closest(), std::optional<SearchField>(SearchField::proto));
  const QList<QAbstractButton*> rows = shown<QAbstractButton>(&list, QStringLiteral("fieldRow"));
  QStringList fields;
  for (QAbstractButton* row : rows) fields << row->property("field").toString();
  // The order matters below: index 4 is port and index 9 is proto, the closest field and so the
  // one row with the badge.
  EXPECT_EQ(fields, (QStringList{"pid", "user", "name", "path", "port", "sig", "exposed", "listening", "root", "proto",
                                 "state", "rule", "severity"}));
  EXPECT_EQ(shown<QWidget>(&list, QStringLiteral("closestBadge")).size(), 1);
  EXPECT_NE(rows[9]->findChild<QWidget*>(QStringLiteral("closestBadge")), nullptr);
  EXPECT_EQ(rows[4]->toolTip(), QStringLiteral("Use port: instead of PROT:"));
  EXPECT_TRUE(texts(&list).contains(QStringLiteral("Socket or unit state · Ports, Launch")));
  EXPECT_TRUE(texts(&list).contains(QStringLiteral("OTHER TABS ONLY")));
  // Choosing a row swaps only the key: -PROT:udp becomes -port:udp, with the minus, the value and
  // the other term kept.
  QTest::mouseClick(rows[4], Qt::LeftButton, {}, QPoint(rows[4]->width() / 2, 13));
  EXPECT_EQ(f.store->searchText(), QStringLiteral("-port:udp name:x"));

  // No field name is close enough to xyzzy, so there is neither a suggestion nor a badge.
  FieldList far(*f.store, QStringLiteral("xyzzy"));
  EXPECT_EQ(far.closest(), std::nullopt);
  EXPECT_TRUE(far.findChildren<QWidget*>(QStringLiteral("closestBadge")).isEmpty());
}

// ---------------------------------------------------------------------------------------------

TEST(HiddenMatchRow, PortAndReasonChips) {
  ProcessEntry entry = process(7, QStringLiteral("svc"), 0);
  EXPECT_EQ(HiddenMatchRow::portText(entry), QStringLiteral("—"));
  entry.listeningPorts = {ListeningPort{QStringLiteral("TCP"), 80}, ListeningPort{QStringLiteral("TCP"), 443}};
  // Of several listening ports only the first in the list is shown; with none the text is a dash.
  EXPECT_EQ(HiddenMatchRow::portText(entry), QStringLiteral(":80"));

  int runs = 0;
  // The callback counts clicks in runs, which is declared before the row and so outlives it.
  HiddenMatchRow row(HiddenMatch{entry, {ProcessFilter::onlyMine, ProcessFilter::onlyListening}}, false,
                     [&runs] { ++runs; });
  row.resize(600, 30);
  row.show();
  const QStringList all = texts(&row);
  // The reason chips come last in the row, so its last two texts are theirs, in the order of the
  // reasons.
  EXPECT_EQ(all.mid(all.size() - 2), (QStringList{"Not yours", "Not listening"}));
  EXPECT_EQ(row.height(), 30);
  // The gaps between the parts are part of the button too.
  QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(5, 5));
  // Three pixels from the right edge, as the first click was near the left one; both must run the
  // callback.
  QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(row.width() - 3, 15));
  EXPECT_EQ(runs, 2);
}

// Rows with one reason or two, a port or none, put their PID, user and port at the same x.
TEST(HiddenMatchRow, ColumnsLineUpWhateverTheReasons) {
  // The two rows differ in both things that could shift a column: one has a port and a single
  // reason, the other no port and two reasons.
  ProcessEntry listening = process(412, QStringLiteral("node"), 0);
  listening.listeningPorts = {ListeningPort{QStringLiteral("TCP"), 3000}};
  const ProcessEntry idle = process(418, QStringLiteral("node"), 0);
  HiddenMatchRow one(HiddenMatch{listening, {ProcessFilter::onlyMine}}, false, {});
  HiddenMatchRow two(HiddenMatch{idle, {ProcessFilter::onlyMine, ProcessFilter::onlyListening}}, true, {});
  // Gives the x of the block with this text in the row's own coordinates. A missing text also
  // records a failure, so two results of -1 cannot pass as equal.
  const auto left = [](HiddenMatchRow& row, const QString& text) {
    row.resize(600, 30);
    row.show();
    for (TextBlock* block : row.findChildren<TextBlock*>())
      if (block->text() == text) return block->mapTo(&row, QPoint(0, 0)).x();
    ADD_FAILURE() << text.toStdString();
    return -1;
  };
  EXPECT_EQ(left(one, QStringLiteral("412")), left(two, QStringLiteral("418")));
  EXPECT_EQ(left(one, QStringLiteral("root")), left(two, QStringLiteral("root")));
  EXPECT_EQ(left(one, QStringLiteral(":3000")), left(two, QStringLiteral("—")));
}

TEST(SuggestionRow, FollowsThePointer) {
  int runs = 0;
  auto* label = new TextBlock(QStringLiteral("Try"), QFont(), Qt::white, Qt::AlignLeft);
  SuggestionRow row(QStringLiteral("network"), Qt::blue, [&runs] { ++runs; }, {label}, {});
  row.resize(300, 40);
  row.show();
  EXPECT_FALSE(row.isHovered());
  // Enter and leave events are sent by hand, so the test does not depend on where the real pointer
  // is. sendEvent delivers at once, so the state can be checked on the next line.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&row, &enter);
  EXPECT_TRUE(row.isHovered());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&row, &leave);
  EXPECT_FALSE(row.isHovered());
  QTest::mouseClick(&row, Qt::LeftButton, {}, label->mapTo(&row, QPoint(1, 1)));
  EXPECT_EQ(runs, 1);
}

TEST(TextBlock, WrapsWithinItsLineLimit) {
  const QFont font;
  TextBlock free(QStringLiteral("one two three four five six seven eight nine ten"), font, Qt::white, Qt::AlignLeft);
  TextBlock limited(QStringLiteral("one two three four five six seven eight nine ten"), font, Qt::white,
                    Qt::AlignLeft, 2);
  TextBlock single(QStringLiteral("one"), font, Qt::white, Qt::AlignLeft);
  // The height of one line in this font is the unit for the checks below, which keeps them
  // independent of the platform's font.
  const int line = single.heightForWidth(1000);
  EXPECT_EQ(free.heightForWidth(10000), line);
  // At 40 pixels the ten words need more than two lines, which shows that the limit is what holds
  // the other block back.
  EXPECT_GT(free.heightForWidth(40), 2 * line);
  // Both widths are too narrow for two lines of this text, so the limit decides the height in both
  // and the heights are equal.
  EXPECT_EQ(limited.heightForWidth(40), limited.heightForWidth(60));
  EXPECT_LE(limited.heightForWidth(40), 2 * line + 1);
  // A line break in the text becomes a space, so it cannot force an extra line.
  TextBlock broken(QStringLiteral("a\nb"), font, Qt::white, Qt::AlignLeft);
  EXPECT_EQ(broken.text(), QStringLiteral("a b"));
}

}  // namespace
