/*
 * Drives the main window's alerts through a real window over a store with a fake machine. Each
 * test opens the window, puts a request or an error into the store, waits for the alert to appear,
 * and then presses keys or measures the dialog. What the store still holds and what the fake
 * machine recorded show whether the alert was cancelled or carried out. The texts carry a control
 * character that reverses what follows it, to check that names from outside cannot change how an
 * alert reads.
 */
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "viewmodels/StoreFixture.h"
#include "views/kit/AlertDialog.h"
#include "views/kit/TextBlock.h"
#include "views/main/ContentView.h"
#include "views/main/MainWindow.h"

using namespace storetest;

namespace {

// U+202E makes the text after it run from right to left, so "live.hs" would be drawn as "sh.evil".
const QString kSpoofed = QStringLiteral("com.\u202Elive.hs");

// Adds a main window to the store harness. The window refers to the store, and as a member of the
// derived struct it is destroyed before the store in the base.
struct AlertHarness : StoreHarness {
  std::unique_ptr<MainWindow> window;

  // Null while no alert is up. Ask again after closing one instead of keeping the old pointer.
  AlertDialog* alert() { return window->content()->currentAlert(); }

  // Process 300 has the spoofed name and 301 a long one for the layout test. The store must be
  // made before the window that refers to it, and the window must be active, because an alert goes
  // to the window in front.
  void open() {
    setScan({process(300, kSpoofed), process(301, QStringLiteral("Terminate_a_rather_long_named_child"))});
    make();
    // Keeps timed refreshes out of the test, leaving the one asked for below.
    store->setInterval(RefreshInterval::paused);
    window = std::make_unique<MainWindow>(*store);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(refreshNow());
  }
};

enum class Kind { terminate, forceQuit, unload, remove, failed };

struct KindCase {
  const char* name;
  Kind kind;
};

const KindCase kKinds[] = {
    {"terminate", Kind::terminate}, {"force quit", Kind::forceQuit}, {"unload", Kind::unload},
    {"remove", Kind::remove},       {"action failed", Kind::failed},
};

// The label, the file path and the program each carry the reversing character, so an alert that
// shows any of them has to deal with it.
LaunchItem hostileItem() {
  LaunchItem item;
  item.label = kSpoofed;
  item.plistPath = QStringLiteral("/etc/xdg/autostart/") + kSpoofed + QStringLiteral(".desktop");
  item.program = QStringLiteral("/usr/bin/\u202Eexe.txt");
  item.isLoaded = true;
  item.pid = 4242;
  return item;
}

// Only puts the request or error into the store. The window raises the alert from there, possibly
// later, so callers wait until alert() returns one.
void raise(AlertHarness& h, Kind kind) {
  switch (kind) {
    case Kind::terminate: h.store->requestKill(300, false); break;
    case Kind::forceQuit: h.store->requestKill(300, true); break;
    case Kind::unload:
      h.store->setPendingLaunchAction(LaunchActionRequest{QUuid::createUuid(), hostileItem(), LaunchItemAction::unload});
      break;
    case Kind::remove:
      h.store->setPendingLaunchAction(LaunchActionRequest{QUuid::createUuid(), hostileItem(), LaunchItemAction::remove});
      break;
    case Kind::failed:
      // The second argument names the part of the message that came from outside, so the dialog
      // can isolate it within the sentence.
      h.store->setErrorMessage(QStringLiteral("Could not remove %1: No such file").arg(kSpoofed), {kSpoofed});
      break;
  }
}

// The fake machine records sent signals in one list and launch actions in the other, so both must
// be empty.
bool nothingRan(AlertHarness& h) { return h.machine->signals_.isEmpty() && h.machine->actions.isEmpty(); }

bool cleared(AlertHarness& h) {
  return !h.store->pendingKill() && !h.store->pendingLaunchAction() && !h.store->errorMessage();
}

}  // namespace

TEST(AlertDialog, DisplayedIsolatesOutsidePartsAndShowsEveryControl) {
  struct Case {
    const char* name;
    QString text;
    QStringList outside;
    QString expected;
  };
  // U+2068 and U+2069 open and close an isolate, which keeps a part's direction from affecting its
  // surroundings. A control is spelled out between U+2039 and U+203A. In the longest-part case,
  // the "b" inside "/a/b.desktop" is not wrapped again, though "b" is listed first.
  const Case cases[] = {
      {"no outside text", QStringLiteral("Action Failed"), {}, QStringLiteral("Action Failed")},
      {"a name", QStringLiteral("Terminate a?"), {QStringLiteral("a")}, QStringLiteral("Terminate \u2068a\u2069?")},
      {"a spoofed label", QStringLiteral("Remove com.\u202Elive.hs?"), {kSpoofed},
       QStringLiteral("Remove \u2068com.\u2039U+202E\u203Alive.hs\u2069?")},
      {"a control outside any part", QStringLiteral("x\u202Ey"), {}, QStringLiteral("x\u2039U+202E\u203Ay")},
      {"the longest part wins", QStringLiteral("/a/b.desktop b"), {QStringLiteral("b"), QStringLiteral("/a/b.desktop")},
       QStringLiteral("\u2068/a/b.desktop\u2069 \u2068b\u2069")},
      {"line breaks stay", QStringLiteral("a\n\nb"), {}, QStringLiteral("a\n\nb")},
      {"empty parts are ignored", QStringLiteral("ab"), {QString()}, QStringLiteral("ab")},
      // A tool's message of several lines shows them as lines, each isolated.
      {"an outside part of lines", QStringLiteral("Could not start x: one\ntwo"), {QStringLiteral("one\ntwo")},
       QStringLiteral("Could not start x: \u2068one\u2069\n\u2068two\u2069")},
  };
  for (const Case& c : cases) EXPECT_EQ(AlertDialog::displayed(c.text, c.outside), c.expected) << c.name;
}

// Return and Escape cancel every kind of alert of the main window; nothing runs.
TEST(AlertDialog, ReturnAndEscapeCancelEveryMainWindowAlert) {
  // Qt reports the keypad's Enter as a key of its own, apart from Return. Three keys and five
  // kinds give fifteen runs, each with a fresh store and window.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    for (const KindCase& c : kKinds) {
      AlertHarness h;
      h.open();
      raise(h, c.kind);
      ASSERT_TRUE(testsupport::waitUntil([&] { return h.alert() != nullptr; })) << c.name;
      AlertDialog* box = h.alert();
      EXPECT_TRUE(box->cancelButton()->isDefault()) << c.name;
      // An alert may come without a confirm button, so its checks depend on there being one.
      if (box->confirmButton()) {
        EXPECT_FALSE(box->confirmButton()->isDefault()) << c.name;
        EXPECT_TRUE(box->confirmButton()->property("destructive").toBool()) << c.name;
      }
      // The key goes where the dialog has its focus, as when it is the active window.
      QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key);
      // From here on the dialog is looked up through the harness and the old pointer is not used,
      // since closing may have destroyed it.
      EXPECT_TRUE(testsupport::waitUntil([&] { return h.alert() == nullptr; })) << c.name << " " << key;
      EXPECT_TRUE(cleared(h)) << c.name;
      EXPECT_TRUE(nothingRan(h)) << c.name;
    }
  }
}

// Once the user moves the focus to the confirm button, Return presses it.
TEST(AlertDialog, ReturnConfirmsOnceTheFocusMovedThere) {
  AlertHarness h;
  h.open();
  raise(h, Kind::forceQuit);
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.alert() != nullptr; }));
  AlertDialog* box = h.alert();
  // Moves the focus as the Tab key would. Without this step Return cancels, as the test above
  // shows.
  box->confirmButton()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(box->confirmButton(), Qt::Key_Return);
  EXPECT_TRUE(testsupport::waitUntil([&] { return !h.machine->signals_.isEmpty(); }));
  // The first element of a recorded signal is the process ID, here the 300 that raise() asked to
  // end.
  EXPECT_EQ(std::get<0>(h.machine->signals_.first()), 300);
}

// A label that reverses the text around it is drawn isolated, its control shown, in every alert.
TEST(AlertDialog, SpoofedTextIsIsolatedInEveryAlert) {
  for (const KindCase& c : kKinds) {
    AlertHarness h;
    h.open();
    raise(h, c.kind);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.alert() != nullptr; })) << c.name;
    AlertDialog* box = h.alert();
    const QString shown = box->titleBlock()->text() + QLatin1Char('\n') + box->shownMessage();
    // The raw character must be gone from the title, the message and the window title. The check
    // below wants its spelled-out form inside an isolate, so dropping the character silently would
    // fail too.
    EXPECT_FALSE(shown.contains(QChar(0x202E))) << c.name;
    EXPECT_FALSE(box->windowTitle().contains(QChar(0x202E))) << c.name;
    EXPECT_TRUE(shown.contains(QStringLiteral("\u2068com.\u2039U+202E\u203Alive.hs"))) << c.name;
    box->reject();
  }
}

// The alert is as wide as a readable line allows and every line of its texts is laid out whole.
TEST(AlertDialog, FitsItsTitleAndMessage) {
  AlertHarness h;
  h.open();
  // Process 301 has the long name, which makes for a wide title.
  h.store->requestKill(301, false);
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.alert() != nullptr; }));
  AlertDialog* box = h.alert();
  const TextBlock* title = box->titleBlock();
  const QFontMetricsF metrics(title->font());
  // A title that fits a readable width is on one line.
  EXPECT_LE(metrics.horizontalAdvance(title->text()), title->width());
  // heightForWidth() gives the height the wrapped text needs at this width. Equality means that no
  // line is cut off and no spare space is left.
  EXPECT_EQ(title->height(), title->heightForWidth(title->width()));
  EXPECT_GE(title->width(), AlertDialog::kMinTextWidth);
  EXPECT_LE(title->width(), AlertDialog::kMaxTextWidth);
  for (const TextBlock* block : box->findChildren<TextBlock*>()) {
    // Blocks without text are skipped, as they have no lines to lay out.
    if (!block->text().isEmpty()) { EXPECT_EQ(block->height(), block->heightForWidth(block->width())) << block->text().toStdString(); }
  }
  EXPECT_GE(box->height(), box->layout()->minimumSize().height());
  box->reject();
}

// A failure that arrives while another of the application's windows is in front (the settings
// window's notification switch) is told over that window, not over the main one.
TEST(AlertDialog, AFailureStaysWithTheWindowInFront) {
  AlertHarness h;
  h.open();
  // A plain top-level widget is enough, as what matters is which window is active. Declared after
  // the harness, it is destroyed before it.
  QWidget settings;
  settings.show();
  settings.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
  h.store->setErrorMessage(QStringLiteral("Quorvane could not turn on notifications for new critical findings."));
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.alert() != nullptr; }));
  EXPECT_EQ(h.alert()->parentWidget(), &settings);
  h.alert()->reject();
  // Dismissing the alert must also clear the error in the store, even though it was shown over
  // another window.
  EXPECT_TRUE(testsupport::waitUntil([&] { return h.alert() == nullptr && !h.store->errorMessage(); }));
}
