/*
 * Drives LaunchItemDetailView over a store fixture and reads back its cards, buttons and notes.
 * Each test opens a LaunchPaneHarness with some items, selects one through the store and lets the
 * pane follow; cards are then found by title and rows by label. The pane catches up after the
 * store has changed, so checks come after idle() or a polling wait, and text read from a unit's
 * file is waited for separately. The tests at the end cover the layout in a narrow pane and what
 * happens to the scroll position when the item changes or is refreshed.
 */
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "viewmodels/StoreFixture.h"
#include "views/inspector/InspectorActionLabel.h"
#include "views/inspector/InspectorRow.h"
#include "views/inspector/InspectorSection.h"
#include "views/inspector/InspectorValue.h"
#include "views/inspector/DetailPane.h"
#include "views/inspector/SelectableText.h"
#include "views/kit/ContentUnavailableView.h"
#include "views/kit/Theme.h"
#include "views/launch/LaunchItemDetailView.h"
#include "views/main/ContentView.h"

using namespace storetest;

namespace {

// A job that is neither loaded nor running, whose path under /nonexistent has no file behind it.
// Its only argument is the program itself, so there are no further arguments to show.
LaunchItem job(const QString& label, LaunchItemScope scope = LaunchItemScope::user,
               LaunchItemKind kind = LaunchItemKind::agent) {
  LaunchItem item;
  item.label = label;
  item.kind = kind;
  item.scope = scope;
  item.plistPath = QStringLiteral("/nonexistent/") + label + QStringLiteral(".plist");
  item.program = QStringLiteral("/usr/bin/") + label;
  item.arguments = {*item.program};
  return item;
}

struct LaunchPaneHarness : StoreHarness {
  // A member of the derived struct, so it is destroyed before the store in the base, to which the
  // pane was given a reference.
  std::unique_ptr<LaunchItemDetailView> pane;

  // The order matters: the scan is set before the store is made, refreshing is paused so that
  // nothing changes between checks, and one refresh by hand brings in the processes. The pane is
  // built last, over a store already filled.
  void open(const QList<LaunchItem>& items, QList<ProcessEntry> processes = {}) {
    setScan(std::move(processes));
    make();
    store->setInterval(RefreshInterval::paused);
    EXPECT_TRUE(refreshNow());
    store->setLaunchItems(items);
    pane = std::make_unique<LaunchItemDetailView>(*store);
    pane->resize(400, 900);
    pane->show();
  }
  // The selection goes into the store, not the pane, so idle() has to run before the pane can be
  // read.
  void select(const LaunchItem& item) {
    store->setLaunchSelection(item.id());
    EXPECT_TRUE(idle());
  }
  // The value of a row of a card, as text.
  InspectorValue* value(const QString& section, const QString& label) {
    // Null comes back when the card is missing, when no row has the label, or when the row holds
    // another kind of widget. Tests use that to show a row is absent.
    InspectorSection* card = pane->section(section);
    if (!card) return nullptr;
    for (QWidget* row : card->rows())
      if (auto* line = qobject_cast<InspectorRow*>(row); line && line->label() == label)
        return qobject_cast<InspectorValue*>(line->value());
    return nullptr;
  }
};

// Compared whole with the tool tip of both refused buttons, Start and Remove.
const QString kAppleHelp =
    "The distribution's own units come with its packages; change them there, or override them in /etc.";

TEST(LaunchItemDetail, ShowsTheEmptyStateUntilAJobIsSelected) {
  LaunchPaneHarness h;
  // The job is listed from the start, so the empty state comes from the missing selection and not
  // from an empty list.
  const LaunchItem a = job("a");
  h.open({a});
  EXPECT_FALSE(h.pane->pane()->isShowingColumn());
  EXPECT_EQ(h.pane->pane()->emptyState()->title(), "No Selection");
  EXPECT_EQ(h.pane->pane()->emptyState()->description(), "Select a service or autostart entry to inspect it.");
  h.select(a);
  EXPECT_TRUE(h.pane->pane()->isShowingColumn());
  ASSERT_TRUE(h.pane->item().has_value());
  EXPECT_EQ(h.pane->item()->label, "a");
  // A selection whose job is gone shows the empty state again.
  h.store->setLaunchItems({});
  EXPECT_TRUE(h.idle());
  EXPECT_FALSE(h.pane->pane()->isShowingColumn());
}

TEST(LaunchItemDetail, ActionsFollowScopeKindAndRunningActions) {
  LaunchPaneHarness h;  // not root: uid 501
  LaunchItem loaded = job("loaded.service", LaunchItemScope::global, LaunchItemKind::daemon);
  loaded.isLoaded = true;
  // Reveal is offered for a unit whose file stands where the item says, only.
  LaunchItem apple = job("apple.service", LaunchItemScope::apple);
  // The only one of the three jobs whose file is really made; the other two keep a path with
  // nothing there.
  apple.plistPath = h.dir.filePath(QStringLiteral("apple.service"));
  QFile unitFile(apple.plistPath);
  ASSERT_TRUE(unitFile.open(QIODevice::WriteOnly));
  unitFile.close();
  const LaunchItem agent = job("agent.service", LaunchItemScope::global);
  h.open({loaded, apple, agent});

  h.select(loaded);
  // A loaded job offers Stop in the place of Start, so the button is looked up by the title that
  // fits its state.
  ASSERT_TRUE(h.pane->action("Stop"));
  EXPECT_FALSE(h.pane->action("Start"));
  EXPECT_TRUE(h.pane->action("Stop")->expands());
  EXPECT_EQ(h.pane->action("Stop")->toolTip(), "Requires an administrator password");
  EXPECT_EQ(h.pane->action("Remove")->toolTip(), "Stop, disable and move the file to the Trash");
  // The click only asks: it leaves a pending action in the store, and nothing is carried out until
  // that is confirmed.
  h.pane->action("Stop")->click();
  ASSERT_TRUE(h.store->pendingLaunchAction().has_value());
  EXPECT_EQ(h.store->pendingLaunchAction()->action, LaunchItemAction::unload);
  h.pane->action("Remove")->click();
  // A second request takes the place of the first; pending actions do not queue up.
  EXPECT_EQ(h.store->pendingLaunchAction()->action, LaunchItemAction::remove);
  EXPECT_EQ(h.store->pendingLaunchAction()->item.label, "loaded.service");

  // A bare template is never started or removed, nor is a unit whose name systemd rejects (no type, a right-to-left
  // override, an empty name before its instance): the buttons say why.
  const struct {
    const char* label;
    const char* why;
  } refused[] = {{"tpl@.service", "template"},
                 {"noType", "systemd does not accept this name"},
                 {"evil\u202Eecivres.service", "systemd does not accept this name"},
                 {"@one.service", "systemd does not accept this name"}};
  for (const auto& r : refused) {
    // The label is a narrow string holding U+202E as several bytes, so it has to be decoded as
    // UTF-8.
    const LaunchItem item = job(QString::fromUtf8(r.label));
    // The whole list is set again with the refused item in it, because a selection only shows a
    // job that is listed.
    h.store->setLaunchItems({loaded, apple, agent, item});
    h.select(item);
    for (const QString& title : {QStringLiteral("Start"), QStringLiteral("Remove")}) {
      ASSERT_TRUE(h.pane->action(title)) << r.label << title.toStdString();
      EXPECT_FALSE(h.pane->action(title)->isEnabled()) << r.label << title.toStdString();
      EXPECT_TRUE(h.pane->action(title)->toolTip().contains(r.why)) << r.label << title.toStdString();
    }
    // Said beside the buttons too.
    const auto* note = h.pane->findChild<QLabel*>(QStringLiteral("refusal"));
    ASSERT_TRUE(note) << r.label;
    // The note and the tool tip must give the same reason, word for word.
    EXPECT_EQ(note->text(), h.pane->action("Start")->toolTip());
  }
  h.select(loaded);
  // findChild() finds hidden widgets too, so the note must have left the pane altogether, not just
  // been hidden.
  EXPECT_FALSE(h.pane->findChild<QLabel*>(QStringLiteral("refusal")));

  h.select(apple);
  for (const QString& title : {QStringLiteral("Start"), QStringLiteral("Remove")}) {
    ASSERT_TRUE(h.pane->action(title)) << title.toStdString();
    EXPECT_FALSE(h.pane->action(title)->isEnabled());
    EXPECT_EQ(h.pane->action(title)->faceOpacity(), 0.4);
    EXPECT_EQ(h.pane->action(title)->toolTip(), kAppleHelp);
  }
  // Revealing and copying change nothing in the unit, so they stay open for a unit that may not be
  // started or removed here.
  EXPECT_TRUE(h.pane->action("Reveal")->isEnabled());
  EXPECT_TRUE(h.pane->action("Copy")->isEnabled());

  h.select(agent);
  EXPECT_FALSE(h.pane->action("Reveal")->isEnabled());
  // Unlike the daemon above, a global agent is started by the user's own manager, so no password
  // is announced.
  EXPECT_EQ(h.pane->action("Start")->toolTip(), "");
  // While any action runs, load and remove are disabled for every job.
  h.machine->actionDelayMs = 200;
  h.pane->action("Start")->click();
  ASSERT_TRUE(h.store->isRunningLaunchAction());
  EXPECT_FALSE(h.pane->action("Start")->isEnabled());
  EXPECT_FALSE(h.pane->action("Remove")->isEnabled());
  EXPECT_TRUE(testsupport::waitUntil([&] { return !h.store->isRunningLaunchAction(); }));
  // One entry only: the Stop and Remove clicks earlier in this test were requests and never
  // reached the machine.
  EXPECT_EQ(h.machine->actions, QList<QString>{"user:Load:agent.service"});
}

TEST(LaunchItemDetail, JobProgramProcessAndSignatureCards) {
  LaunchPaneHarness h;
  LaunchItem runningJob = job("svc");
  runningJob.pid = 300;
  runningJob.isLoaded = true;
  // The first entry is the program and is left out of the arguments card; the apostrophe and the
  // space in the last one call for shell quoting.
  runningJob.arguments = {"/usr/bin/svc", "--name", "it's mine"};
  SignatureInfo signature;
  signature.kind = SigningKind::developerID;
  // The package fields travel in the signature: the identifier is shown as the package and the
  // authority as the distribution.
  signature.identifier = QStringLiteral("svc-tools");
  signature.authorities = {QStringLiteral("Debian GNU/Linux 12")};
  runningJob.signature = signature;
  LaunchItem gone = job("gone");
  gone.pid = 999;  // not in the process list
  gone.isDisabled = true;
  LaunchItem relative = job("rel.service");
  relative.program = QStringLiteral("bin/rel");
  relative.isDisabled = true;
  relative.disabledInPlist = true;  // a mask
  // Only pid 300 is in the process list, so the pid 999 of the second job leads nowhere.
  h.open({runningJob, gone, relative}, {process(300, QStringLiteral("svc"))});

  h.select(runningJob);
  EXPECT_EQ(h.value("Unit", "PID")->text(), "300");
  EXPECT_EQ(h.value("Unit", "Status")->text(), "running (pid 300)");
  EXPECT_EQ(h.value("Unit", "Manager")->text(), "user@501");
  // The dash and the tertiary colour mark a value that is not known, as opposed to an exit status
  // of 0.
  EXPECT_EQ(h.value("Unit", "Last Exit Status")->text(), "—");
  EXPECT_EQ(h.value("Unit", "Last Exit Status")->colour(), Theme::textTertiary());
  EXPECT_EQ(h.value("Unit", "Restart")->text(), "No");
  // Running and enabled are separate facts: this job has a pid, yet nothing marks it to start by
  // itself.
  EXPECT_EQ(h.value("Unit", "Enabled")->text(), "No");
  ASSERT_TRUE(h.pane->section("Running Process"));
  EXPECT_EQ(h.value("Running Process", "User")->text(), "me (501)");
  ASSERT_TRUE(h.pane->arguments());
  const auto texts = h.pane->arguments()->findChildren<SelectableText*>();
  ASSERT_EQ(texts.size(), 1);
  // Inside single quotes an apostrophe cannot be escaped, so the quote is closed, \' is added and
  // the quote opened again: it's mine becomes 'it'\''s mine'. The plain --name needs no quotes.
  EXPECT_EQ(texts.first()->text(), "--name 'it'\\''s mine'");
  // The program's package, in the words of packages (no signer, team or authority).
  EXPECT_EQ(h.value("Package", "Package")->text(), "svc-tools");
  EXPECT_EQ(h.value("Package", "Distribution")->text(), "Debian GNU/Linux 12");
  EXPECT_FALSE(h.value("Package", "Team ID"));
  EXPECT_EQ(h.value("Unit", "Kind")->text(), "User service");

  h.select(gone);  // a pid the store does not hold: no process card
  EXPECT_FALSE(h.pane->section("Running Process"));
  EXPECT_FALSE(h.pane->arguments());
  // The program path is absolute but no signature has arrived for it, so the card shows that the
  // answer is still open.
  EXPECT_EQ(h.value("Package", "Kind")->text(), "…");
  // One row says whether it starts by itself; there is no second row saying the opposite.
  EXPECT_EQ(h.value("Unit", "Enabled")->text(), "No");
  EXPECT_FALSE(h.value("Unit", "Disabled"));

  h.select(relative);
  // No manager said anything of it: what its files say, and that whether it runs is unknown.
  EXPECT_EQ(h.value("Unit", "Status")->text(), "masked, state unknown: no service manager answered");
  EXPECT_EQ(h.value("Unit", "PID")->colour(), Theme::textTertiary());
  // A relative path cannot be tied to a file, so the card says so instead of waiting for an
  // answer.
  EXPECT_EQ(h.value("Package", "Kind")->text(), "No absolute program path");
  EXPECT_EQ(h.value("Unit", "Enabled")->text(), "No (masked)");
  EXPECT_EQ(h.value("Unit", "Enabled")->colour(), Theme::warn());
  EXPECT_TRUE(h.pane->action("Start"));
  // A mask is started (unmasked), never removed: the button says why.
  EXPECT_TRUE(h.pane->action("Start")->isEnabled());
  // Both flags together mean a mask; isDisabled alone, as on the job before, does not.
  EXPECT_FALSE(h.pane->action("Remove")->isEnabled());
  EXPECT_TRUE(h.pane->action("Remove")->toolTip().contains("masked")) << h.pane->action("Remove")->toolTip().toStdString();
}

// A script that exec'd a packaged program: the executable is the script, and the image it runs now is shown beside it.
TEST(LaunchItemDetail, ShowsWhatAScriptNowRunsBesideItsExecutable) {
  LaunchPaneHarness h;
  LaunchItem script = job("evil.service");
  script.program = QStringLiteral("/home/u/payload/evil.sh");
  script.arguments = {*script.program};
  script.pid = 300;
  script.isLoaded = true;
  // What runs now is given by the item itself; the process list merely holds the same pid.
  script.nowRunning = LaunchCode{QStringLiteral("/usr/bin/sleep"), QStringLiteral("Now running"), std::nullopt};
  const LaunchItem plain = job("svc");
  h.open({script, plain}, {process(300, QStringLiteral("sleep"))});
  h.select(script);
  ASSERT_TRUE(h.value("Program", "Now Running"));
  // Only the path and the separator are checked; what follows describes the program and is left
  // open here.
  EXPECT_TRUE(h.value("Program", "Now Running")->text().startsWith(QStringLiteral("/usr/bin/sleep · ")))
      << h.value("Program", "Now Running")->text().toStdString();
  h.select(plain);
  EXPECT_FALSE(h.value("Program", "Now Running"));
}

TEST(LaunchItemDetail, ReadsThePlistOffTheGuiThreadAndHidesItForEachJob) {
  LaunchPaneHarness h;
  LaunchItem readable = job("readable");
  readable.plistPath = testsupport::fixture("systemd/root/etc/systemd/system/backup.service");
  const LaunchItem missing = job("missing");
  h.open({readable, missing});

  h.select(readable);
  // The file is read off the GUI thread, so its text arrives some time after the selection and has
  // to be waited for.
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.pane->rawPlist().has_value(); }));
  EXPECT_TRUE(h.pane->rawPlist()->startsWith("[Service]\nType=oneshot\n"));
  EXPECT_TRUE(h.pane->rawToggle()->isEnabled());
  EXPECT_EQ(h.pane->rawToggle()->text(), "Show");
  // Until the toggle is pressed no text widget exists, even though the text has been read.
  EXPECT_FALSE(h.pane->rawText());
  h.pane->rawToggle()->click();
  EXPECT_EQ(h.pane->rawToggle()->text(), "Hide");
  // The cast tells the two outcomes apart: file text sits in a SelectableText, the message for an
  // unreadable file in a QLabel.
  auto* text = qobject_cast<SelectableText*>(h.pane->rawText());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), *h.pane->rawPlist());

  // Another job hides the text; its file cannot be read.
  h.select(missing);
  // The opened state belongs to the job and not to the pane, so a new selection starts folded.
  EXPECT_FALSE(h.pane->showRaw());
  EXPECT_FALSE(h.pane->rawPlist().has_value());  // the other job's text is never offered
  EXPECT_TRUE(h.idle());
  EXPECT_FALSE(h.pane->rawToggle()->isEnabled());
  auto* label = qobject_cast<QLabel*>(h.pane->rawText());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "Not readable");
}

// An entry nothing starts says why in one row, read from its file; the row goes once it is turned on.
TEST(LaunchItemDetail, SaysWhyNothingStartsAnEntry) {
  QTemporaryDir dir;
  const QString path = dir.filePath("tool.desktop");
  // The file is closed when f goes out of scope, so its content is on disk before the pane reads
  // it. A failing ASSERT_TRUE leaves only this lambda, not the test.
  const auto write = [&](const QByteArray& extra) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Desktop Entry]\nType=Application\nName=Tool\nExec=/bin/true\n" + extra);
  };
  write("Hidden=true\n");
  LaunchItem entry = job("tool.desktop");
  entry.plistPath = path;
  entry.disabledInPlist = true;
  LaunchPaneHarness h;
  h.open({entry});
  h.select(entry);
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.pane->notStarted().has_value(); }));
  // The reason is known before the row is there; idle() lets the pane put it into the card.
  EXPECT_TRUE(h.idle());
  InspectorValue* why = h.value("Entry", "Not Started");
  ASSERT_TRUE(why);
  EXPECT_EQ(why->text(), "Hidden=true turns it off.");

  write("Hidden=false\n");
  entry.disabledInPlist = false;
  // The path is unchanged and the entry stays selected, so the pane has to drop the old reason on
  // a mere update of the list.
  h.store->setLaunchItems({entry});
  EXPECT_TRUE(h.idle());
  EXPECT_FALSE(h.pane->notStarted().has_value());
  EXPECT_FALSE(h.value("Entry", "Not Started"));
}

}  // namespace

// With no service manager answering, the state is a sentence; the pane keeps every value within
// its width however narrow it is: nothing is cut at the right edge.
TEST(LaunchItemDetail, ValuesStayWithinANarrowPaneWithoutAManager) {
  LaunchItem unit = job("a-rather-long-unit-name-for-a-narrow-pane.service");
  unit.runAtLoad = true;
  // The long sentence is what strains the width. With a shorter state the checks below would pass
  // without proving much, so the wording is made sure of first.
  ASSERT_EQ(unit.stateText(), QStringLiteral("enabled, state unknown: no service manager answered"));
  for (const int width : {ContentView::kPaneMinWidth, 420}) {
    SCOPED_TRACE(width);
    LaunchPaneHarness h;
    h.open({unit});
    h.pane->resize(width, 900);
    h.select(unit);
    // The resize and the new cards lead to layout work that is still queued; positions are right
    // only once it has run.
    QApplication::processEvents();
    const QWidget* viewport = h.pane->pane()->scrollArea()->viewport();
    for (const QWidget* shown : h.pane->findChildren<QWidget*>()) {
      // Hidden widgets have no meaningful place, and those outside the viewport, such as the
      // scroll bars, are not part of the column.
      if (!shown->isVisible() || !viewport->isAncestorOf(shown)) continue;
      // The point at x = width() lies one past the last pixel, so a widget that ends flush with
      // the viewport gives exactly its width, and equality is allowed.
      const int right = shown->mapTo(viewport, QPoint(shown->width(), 0)).x();
      EXPECT_LE(right, viewport->width()) << shown->metaObject()->className();
    }
  }
}

TEST(LaunchItemDetail, AnotherItemStartsAtTheTopAndARefreshKeepsTheScroll) {
  const LaunchItem a = job("a");
  const LaunchItem b = job("b");
  // The same job with another state: the cards change, but the item is the one already shown, so
  // the scroll has to stay.
  LaunchItem aRunning = a;
  aRunning.isLoaded = true;
  struct Case {
    const char* name;
    std::function<void(LaunchPaneHarness&)> change;
    bool atTop;
  };
  const Case cases[] = {
      {"the same item, unchanged", [&](LaunchPaneHarness& h) { h.store->setLaunchItems({a, b}); }, false},
      {"the same item, its state changed", [&](LaunchPaneHarness& h) { h.store->setLaunchItems({aRunning, b}); },
       false},
      {"another item", [&](LaunchPaneHarness& h) { h.select(b); }, true},
      {"the item again after no selection",
       [&](LaunchPaneHarness& h) {
         h.store->setLaunchSelection(std::nullopt);
         // Lets the pane really reach the empty state; otherwise the two selection changes might
         // look like none.
         EXPECT_TRUE(h.idle());
         h.select(a);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchPaneHarness h;
    h.open({a, b});
    h.pane->resize(ContentView::kPaneMinWidth, 260);  // shorter than the cards
    h.select(a);
    QScrollBar* bar = h.pane->pane()->scrollArea()->verticalScrollBar();
    // The scroll bar has no range until the cards are laid out, so events are processed on every
    // try.
    ASSERT_TRUE(testsupport::waitUntil([&] {
      QApplication::processEvents();
      return bar->maximum() > 0;
    }));
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    // Without this a pane that could not scroll would pass the cases that expect the position to
    // stay, as 0 equals 0.
    ASSERT_GT(scrolled, 0);
    c.change(h);
    EXPECT_TRUE(h.idle());
    // The cards are laid out again after the change, and the position counts only after that.
    QApplication::processEvents();
    if (c.atTop)
      EXPECT_EQ(bar->value(), 0);
    else
      EXPECT_EQ(bar->value(), scrolled);
  }
}
