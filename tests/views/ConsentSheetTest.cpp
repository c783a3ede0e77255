/*
 * Follows a question from the composer to the runner, with the consent sheet between them.
 * Submitting without stored consent leaves the question pending in the store, and the view opens a
 * sheet that holds the snapshot. Allowing stores consent and starts the run; cancelling drops the
 * question and can put its text back into the composer. One test swaps in a real process runner
 * with a fake tool, to read the input that is actually sent.
 */
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/qtestkeyboard.h>

#include "AskViewFixture.h"
#include "services/AskRunner.h"
#include "services/AskToolFixture.h"
#include "views/ask/AskComposer.h"
#include "views/kit/LinkButton.h"
#include "views/ask/ConsentSheet.h"

using askview::ViewHarness;

namespace {

// Goes below QTest::keyClick, which has no way to mark a key as auto-repeated. Press and release
// both carry the flag.
void key(QWidget* target, int code, bool repeat = false) {
  QTest::simulateEvent(target, true, code, Qt::NoModifier, QString(), repeat);
  QTest::simulateEvent(target, false, code, Qt::NoModifier, QString(), repeat);
}

// The composer sends `text` while no consent is stored; the sheet opens over the view.
ConsentSheet* askFromComposer(ViewHarness& h, const QString& text) {
  h.view->composer()->setDraft(text);
  h.view->composer()->submit();
  ConsentSheet* sheet = h.view->consentSheet();
  // Null when no sheet opened, which callers check with ASSERT_NE; this function returns a value,
  // so it can't use the fatal ASSERT macros itself.
  if (sheet) {
    sheet->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([sheet] { return sheet->isActiveWindow(); }));
  }
  return sheet;
}

}  // namespace

TEST(ConsentSheet, textsPerBackendAndThePreview) {
  for (AskBackend backend : {AskBackend::claude, AskBackend::codex}) {
    ConsentSheet sheet(backend, QStringLiteral("SNAPSHOT <b>x</b>"), [] {}, [] {});
    const bool codex = backend == AskBackend::codex;
    EXPECT_EQ(sheet.showsWarning(), codex);
    // The tool's name is marked with backticks in the plain text and with code tags in the HTML,
    // so each form is checked for its own marking.
    EXPECT_TRUE(sheet.disclosureText().contains(codex ? QStringLiteral("`codex`") : QStringLiteral("`claude`")));
    EXPECT_TRUE(ConsentSheet::disclosureHtml(backend).contains(codex ? QStringLiteral("<code>codex</code>")
                                                                     : QStringLiteral("<code>claude</code>")));
    EXPECT_EQ(sheet.width(), ConsentSheet::kWidth);
    EXPECT_FALSE(sheet.isPreviewShown());
    sheet.previewToggle()->click();
    EXPECT_TRUE(sheet.isPreviewShown());
    EXPECT_EQ(sheet.previewToggle()->systemImage(), "chevron.down");
    // The snapshot is shown as it is, never as markup.
    EXPECT_EQ(sheet.preview()->toPlainText(), "SNAPSHOT <b>x</b>");
    sheet.previewToggle()->click();
    EXPECT_FALSE(sheet.isPreviewShown());
  }
}

TEST(ConsentSheet, returnSendsEscapeCancelsRepeatsDoNothing) {
  struct Case {
    const char* name;
    int key;
    bool repeat;
    bool sent;
    bool cancelled;
  } cases[] = {
      {"Return", Qt::Key_Return, false, true, false},
      {"Enter", Qt::Key_Enter, false, true, false},
      {"held Return's repeat", Qt::Key_Return, true, false, false},
      {"Escape", Qt::Key_Escape, false, false, true},
  };
  for (const Case& c : cases) {
    ViewHarness h;
    h.ask.make();
    h.show();
    h.view->activateWindow();
    ConsentSheet* sheet = askFromComposer(h, QStringLiteral("What is hot?"));
    ASSERT_NE(sheet, nullptr) << c.name;
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(h.view->composer()->draft().isEmpty());
    key(sheet, c.key, c.repeat);
    EXPECT_EQ(h.store().hasConsent(), c.sent) << c.name;
    // A repeated Return neither sends nor cancels, so its row expects the question to stay pending
    // (!false && !false) and the sheet to stay open.
    EXPECT_EQ(h.store().pendingQuestion().has_value(), !c.sent && !c.cancelled) << c.name;
    EXPECT_EQ(h.view->consentSheet() == nullptr, c.sent || c.cancelled) << c.name;
    if (c.sent) {
      ASSERT_TRUE(testsupport::waitUntil([&] { return h.ask.runner->callCount() == 1; }));
    }
    // Cancel gives the question back to the empty composer.
    if (c.cancelled) {
      EXPECT_EQ(h.view->composer()->draft(), "What is hot?");
    }
  }
}

TEST(ConsentSheet, cancelKeepsTextTypedMeanwhileAndTheSameQuestionAsksAgain) {
  ViewHarness h;
  h.ask.make();
  h.show();
  ConsentSheet* sheet = askFromComposer(h, QStringLiteral("  Ports?  "));
  ASSERT_NE(sheet, nullptr);
  // Cancelling must not overwrite a draft that is no longer empty, so these words have to survive
  // it.
  h.view->composer()->setDraft(QStringLiteral("newer words"));
  sheet->cancelButton()->click();
  EXPECT_EQ(h.view->composer()->draft(), "newer words");
  EXPECT_FALSE(h.store().pendingQuestion());

  // The same question again raises a new sheet.
  ConsentSheet* again = askFromComposer(h, QStringLiteral("  Ports?  "));
  ASSERT_NE(again, nullptr);
  again->cancelButton()->click();
  // The helper replaced the newer words and submitting emptied the draft, so this time the
  // question comes back, with its outer spaces untouched.
  EXPECT_EQ(h.view->composer()->draft(), "  Ports?  ");
  EXPECT_EQ(h.ask.runner->callCount(), 0);
  EXPECT_FALSE(h.store().hasConsent());
}

TEST(ConsentSheet, theSentSnapshotIsExactlyThePreview) {
  asktest::FakeToolRun run("echo");
  ViewHarness h;
  h.ask.tools = QFileInfo(asktest::fakeTool()).absolutePath();
  AskServices services = h.ask.services();
  // Set before the store is built from these services. The real runner starts the fake tool, whose
  // recorded input the last checks read.
  services.runner = std::make_shared<ProcessRunner>();
  h.ask.store = std::make_unique<AskStore>(services);
  h.show();
  ConsentSheet* sheet = askFromComposer(h, QStringLiteral("Which ports are open?"));
  ASSERT_NE(sheet, nullptr);
  const QString preview = sheet->snapshot();
  ASSERT_TRUE(preview.contains(QStringLiteral("3000 | TCP")));

  // The machine and the settings change while the sheet is open.
  h.machine.setScan({storetest::process(77, QStringLiteral("latecomer"))}, {{77, {storetest::listener(3, 4444)}}});
  h.machine.refreshNow();
  h.store().setSections({true, true, true, true});
  // Fatal, because the later check that 4444 was not sent proves something only if a snapshot
  // taken now would hold it.
  ASSERT_TRUE(h.view->snapshot().contains(QStringLiteral("4444 | TCP")));

  sheet->allowButton()->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !h.store().messages().isEmpty() && !h.store().isSending(); }, 10000));
  const QByteArray input = run.input();
  EXPECT_TRUE(input.contains(preview.toUtf8()));
  EXPECT_FALSE(input.contains("4444 | TCP"));
  EXPECT_EQ(h.store().messages().last().snapshot, preview);
}

TEST(ConsentSheet, aBackendChangeWithdrawsTheQuestion) {
  ViewHarness h;
  h.ask.make();
  h.show();
  ConsentSheet* sheet = askFromComposer(h, QStringLiteral("Anything odd?"));
  ASSERT_NE(sheet, nullptr);
  // The sheet starts on claude, so the choice made next is a real change and not a repeat of the
  // current one.
  EXPECT_EQ(sheet->backend(), AskBackend::claude);
  h.store().setBackendChoice(AskBackendChoice::codex);
  EXPECT_FALSE(h.store().pendingQuestion());
  EXPECT_EQ(h.view->consentSheet(), nullptr);
  EXPECT_EQ(h.view->composer()->draft(), "Anything odd?");
  // Nothing was granted to either vendor.
  EXPECT_FALSE(h.store().hasConsent());
  h.store().setBackendChoice(AskBackendChoice::claude);
  EXPECT_FALSE(h.store().hasConsent());
}

TEST(ConsentSheet, aWaitingQuestionRaisesTheSheetWhenTheViewComesOnScreen) {
  ViewHarness h;
  h.ask.make();
  // Goes straight to the store before the harness shows a view, so the question waits with no
  // sheet raised for it.
  h.store().send(QStringLiteral("Asked before"), [] { return asktest::snapshotText(); }, h.store().selectedID());
  ASSERT_TRUE(h.store().pendingQuestion());
  // Kept hidden, the view has no sheet yet; its own show() is what raises one.
  h.show(false);
  EXPECT_EQ(h.view->consentSheet(), nullptr);
  h.view->show();
  ASSERT_NE(h.view->consentSheet(), nullptr);
  EXPECT_EQ(h.view->consentSheet()->backend(), AskBackend::claude);
  // Leaving the mode drops the view and its sheet; the question still waits for the next view.
  h.view.reset();
  EXPECT_TRUE(h.store().pendingQuestion());
  // Consent is still missing, so the next view picks up the same pending question and opens a
  // sheet of its own.
  h.show();
  ASSERT_NE(h.view->consentSheet(), nullptr);
  h.view->consentSheet()->allowButton()->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.ask.runner->callCount() == 1; }));
  // What goes out is the snapshot the sheet showed, not the function the question was asked with.
  EXPECT_FALSE(h.ask.runner->call(0).input.contains(asktest::snapshotText()));
}
