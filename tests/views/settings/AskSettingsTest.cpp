/*
 * Drives the Ask settings page through its widgets and checks what the page shows, what the store
 * holds and what is saved in the defaults. Each test sets up a Page: saved values, chats, tools or
 * the clock go in first, then make() builds the store and the page over it. A click or a popup's
 * signal travels from the page to the store and on to the defaults, while changes made straight on
 * the store show that the page follows it. Tool detection and the clearing of chats finish later,
 * so those tests wait for a condition before they check the result.
 */
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include "services/OnDeviceModels.h"
#include "viewmodels/AskFixture.h"
#include "views/kit/Theme.h"
#include "views/ask/ClearHistorySheet.h"
#include "views/settings/AskSettings.h"
#include "views/settings/Callout.h"
#include "views/settings/CodexConfirmation.h"
#include "views/settings/ProviderCard.h"
#include "views/settings/SettingsButton.h"
#include "views/settings/SettingsHelper.h"
#include "views/settings/SettingsPopup.h"
#include "views/settings/SettingsRow.h"
#include "views/settings/SettingsSection.h"
#include "views/settings/SettingsStepper.h"
#include "views/settings/SnapshotRow.h"

using namespace asktest;
using testsupport::waitUntil;

namespace {

// Opening with WriteOnly empties an existing file, so a second call replaces the script. A failed
// ASSERT here returns from this helper alone; the calling test goes on.
void writeTool(const QString& path, const QByteArray& script, bool executable = true) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(script);
  f.close();
  // The owner's execute bit is the one difference between the two kinds of file, which lets a test
  // offer a script that is complete but can't be run.
  f.setPermissions(executable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The harness is declared before the page, so the page is destroyed first, while the store it was
// built on still exists.
struct Page {
  AskHarness h;
  std::unique_ptr<AskSettings> page;
  QList<std::pair<QString, QString>> chooserCalls;  // title, start folder
  std::optional<QString> chosen;

  AskSettings& make(AskBackendChoice choice = AskBackendChoice::claude) {
    // Written before the store is made, so that the store starts from this choice as it would from
    // a saved one.
    h.defaults->setObject(toRaw(choice), QStringLiteral("AskBackend"));
    AskStore& store = h.make();
    AskSettingsHooks hooks;
    // Captures this, so the Page has to stay where it is once made. The answer is read at the time
    // of the call, which lets a test change it between calls.
    hooks.chooseFile = [this](QWidget*, const QString& title, const QString& start) {
      chooserCalls.append({title, start});
      return chosen;
    };
    page = std::make_unique<AskSettings>(store, hooks);
    return *page;
  }
  AskStore& store() { return *h.store; }
};

// Runs a fresh page for each row of the table: click a card, answer the sheet if one should open,
// then compare the choice in the store, the defaults and the cards.
TEST(AskSettings, ProviderChoiceAndTheCodexConfirmation) {
  enum class Answer { none, keep, use, returnKey, escape, close };
  struct Case {
    const char* name;
    AskBackendChoice start;
    AskBackendChoice clicked;
    Answer answer;
    bool sheet;
    AskBackendChoice expected;
  };
  using C = AskBackendChoice;
  // Keeping and dismissing differ when the start is apple: the keep button and Return go to
  // claude, while Escape and closing go back to apple. From claude the two would look the same.
  const Case cases[] = {
      {"the chosen card", C::claude, C::claude, Answer::none, false, C::claude},
      {"apple from claude", C::claude, C::apple, Answer::none, false, C::apple},
      {"codex kept claude", C::claude, C::codex, Answer::keep, true, C::claude},
      {"codex used", C::claude, C::codex, Answer::use, true, C::codex},
      {"keep from apple is claude", C::apple, C::codex, Answer::keep, true, C::claude},
      {"return keeps claude", C::apple, C::codex, Answer::returnKey, true, C::claude},
      {"escape restores apple", C::apple, C::codex, Answer::escape, true, C::apple},
      {"closing restores apple", C::apple, C::codex, Answer::close, true, C::apple},
      {"codex again", C::codex, C::codex, Answer::none, false, C::codex},
  };
  for (const Case& c : cases) {
    Page p;
    AskSettings& page = p.make(c.start);
    page.show();
    QTest::mouseClick(page.card(c.clicked), Qt::LeftButton, {}, QPoint(5, 5));
    // Null when no sheet is open. A sheet is expected just when codex is clicked while another
    // choice holds.
    CodexConfirmation* sheet = page.codexConfirmation();
    EXPECT_EQ(sheet != nullptr, c.sheet) << c.name;
    if (sheet) {
      // The earlier choice holds while the sheet is open.
      EXPECT_EQ(p.store().backendChoice(), c.start) << c.name;
      switch (c.answer) {
        case Answer::keep: sheet->keepButton()->click(); break;
        case Answer::use: sheet->useButton()->click(); break;
        case Answer::returnKey: QTest::keyClick(sheet, Qt::Key_Return); break;
        case Answer::escape: QTest::keyClick(sheet, Qt::Key_Escape); break;
        case Answer::close: sheet->close(); break;
        case Answer::none: break;
      }
      // Checked without waiting: the page has to let go of the sheet as soon as it is answered.
      EXPECT_EQ(page.codexConfirmation(), nullptr) << c.name;
    }
    EXPECT_EQ(p.store().backendChoice(), c.expected) << c.name;
    // For "keep from apple" the saved value was apple at the start, so this also shows that
    // keeping claude is written out.
    EXPECT_EQ(p.h.defaults->object(QStringLiteral("AskBackend")), QVariant(toRaw(c.expected))) << c.name;
    EXPECT_EQ(page.codexWarning()->isVisibleTo(&page), c.expected == C::codex) << c.name;
    EXPECT_TRUE(page.card(c.expected)->isSelected()) << c.name;
  }
}

// Moving away from codex takes effect at once; the confirmation guards the way in, not the way
// out.
TEST(AskSettings, TheCodexWarningSwitchesToClaudeWithoutASheet) {
  Page p;
  AskSettings& page = p.make(AskBackendChoice::codex);
  EXPECT_EQ(page.codexWarning()->title(), QStringLiteral("Codex can run commands on this computer"));
  EXPECT_EQ(page.bottomNote()->tint(), Theme::danger());
  page.switchToClaudeButton()->click();
  EXPECT_EQ(p.store().backendChoice(), AskBackendChoice::claude);
  EXPECT_EQ(page.codexConfirmation(), nullptr);
  // The page was not shown in this test, so isVisible() would be false in either case.
  // isVisibleTo() tells whether the warning would show along with the page.
  EXPECT_FALSE(page.codexWarning()->isVisibleTo(&page));
  EXPECT_EQ(page.bottomNote()->title(), QStringLiteral("Read-only by design"));
}

// The model row swaps its control with the back end, and the accessor of a control that is gone
// returns null. Fetch the pointers again after a switch instead of keeping them.
TEST(AskSettings, TheModelRowFollowsTheBackEnd) {
  Page p;
  AskSettings& page = p.make(AskBackendChoice::claude);
  EXPECT_EQ(page.modelRow()->title(), QStringLiteral("Claude model"));
  ASSERT_NE(page.claudeModelPopup(), nullptr);
  EXPECT_EQ(page.claudeModelPopup()->title(), QStringLiteral("Default (CLI setting)"));
  QStringList captions;
  for (const SettingsPopup::Option& o : page.claudeModelPopup()->options()) captions.append(o.caption);
  EXPECT_EQ(captions, (QStringList{"Default (CLI setting)", "Sonnet", "Opus", "Haiku"}));
  // Emits the popup's signal in place of opening its menu. Index 2 is Opus, as the caption list
  // just above has confirmed.
  Q_EMIT page.claudeModelPopup()->chosen(page.claudeModelPopup()->options()[2].value);
  EXPECT_EQ(p.store().claudeModel(), ClaudeModel::opus);
  EXPECT_EQ(page.claudeModelPopup()->title(), QStringLiteral("Opus"));
  EXPECT_EQ(p.h.defaults->object(QStringLiteral("AskClaudeModel")), QVariant(QStringLiteral("opus")));

  p.store().setBackendChoice(AskBackendChoice::codex);
  EXPECT_EQ(page.modelRow()->title(), QStringLiteral("Codex model"));
  ASSERT_NE(page.codexModelField(), nullptr);
  EXPECT_EQ(page.claudeModelPopup(), nullptr);
  EXPECT_EQ(page.codexModelField()->placeholderText(), QStringLiteral("Default (CLI setting)"));
  QTest::keyClicks(page.codexModelField(), QStringLiteral(" gpt-5 "));
  EXPECT_EQ(p.store().codexModel(), QStringLiteral(" gpt-5 "));  // as typed

  // The on-device choice has no model to pick, so the text field goes and the section's footnote
  // gives the reason.
  p.store().setBackendChoice(AskBackendChoice::apple);
  EXPECT_EQ(page.codexModelField(), nullptr);
  EXPECT_EQ(page.modelSection()->footnote(),
            std::optional<QString>(QStringLiteral("Not available on Linux: it has no on-device model.")));
  EXPECT_EQ(page.snapshotSection()->footnote(),
            std::optional<QString>(QStringLiteral("The snapshot stays on this computer. Rows are cut to fit the on-device model.")));
  p.store().setBackendChoice(AskBackendChoice::claude);
  EXPECT_EQ(page.snapshotSection()->footnote(),
            std::optional<QString>(QStringLiteral("You see the full snapshot before the first question is sent.")));
}

// Clicks the rows one after another and checks all four saved keys after each click, so a row
// wired to the wrong section shows up at once.
TEST(AskSettings, SnapshotRowsFlipTheirSectionAndWriteAllFourKeys) {
  Page p;
  AskSettings& page = p.make();
  const QList<SnapshotRow*> rows = page.snapshotRows();
  ASSERT_EQ(rows.size(), 4);
  const char* keys[] = {"AskSnapshotProcesses", "AskSnapshotPorts", "AskSnapshotFindings", "AskSnapshotLaunchItems"};
  // The starting states in row order; launch items are the one section that starts off.
  const bool defaults[] = {true, true, true, false};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i]->isOn(), defaults[i]) << keys[i];
    rows[i]->click();
    EXPECT_EQ(rows[i]->isOn(), !defaults[i]) << keys[i];
    // Keys up to i are flipped and the rest hold their defaults. After i = 1 the saved values are
    // false, false, true, false, so keys of rows not yet clicked are written as well.
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(p.h.defaults->object(QString::fromLatin1(keys[k])), QVariant(k <= i ? !defaults[k] : defaults[k]))
          << keys[k] << " after " << keys[i];
  }
  // All four off is allowed.
  EXPECT_EQ(p.store().sections(), (SnapshotSections{false, false, false, true}));
  // The fourth row started off and the loop turned it on, so it takes one more click to have all
  // four off.
  rows[3]->click();
  EXPECT_EQ(p.store().sections(), (SnapshotSections{false, false, false, false}));
  // What a screen reader is told has to follow the switch; this row went from on to off in the
  // loop.
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(rows[0]);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("Off"));
}

// The step is added to the value as it stands, without rounding to a multiple of the step: 100 +
// 15 gives 115, not 105 or 120.
TEST(AskSettings, TheTimeoutStepperStepsFromAnOffGridValue) {
  Page p;
  p.h.defaults->setObject(100.0, QStringLiteral("AskResponseTimeout"));
  AskSettings& page = p.make();
  EXPECT_EQ(page.timeoutStepper()->caption(), QStringLiteral("100 s"));
  QTest::mouseClick(page.timeoutStepper()->upArrow(), Qt::LeftButton);
  EXPECT_EQ(p.store().timeout(), 115);
  EXPECT_EQ(p.h.defaults->object(QStringLiteral("AskResponseTimeout")), QVariant(115.0));
  // 600 is the upper limit, so another step up leaves the value as it is.
  p.store().setTimeout(600);
  QTest::mouseClick(page.timeoutStepper()->upArrow(), Qt::LeftButton);
  EXPECT_EQ(p.store().timeout(), 600);
  // A value that is not a number gets the caption of 120 seconds instead of a meaningless figure.
  EXPECT_EQ(AskSettings::timeoutCaption(std::nan("")), QStringLiteral("120 s"));
}

TEST(AskSettings, ConsentTextsAndForgetConsent) {
  Page p;
  // The clock is fixed before consent is granted, because the helper text below prints that day as
  // "Mar 1, 2026".
  p.h.clock->wall = ChatDate::fromDateTime(QDateTime(QDate(2026, 3, 1), QTime(9, 15), Qt::UTC));
  AskSettings& page = p.make();
  EXPECT_EQ(page.consentBadge()->text(), QStringLiteral("Not given"));
  EXPECT_EQ(page.consentBadge()->tint(), Theme::textSecondary());
  EXPECT_EQ(page.consentHelperLabel()->text(),
            QStringLiteral("Ask shows the snapshot and asks before the first question is sent."));
  EXPECT_FALSE(page.forgetConsentButton()->isEnabled());

  // Granted on the store, not through the page, so the badge and the helper text have to follow
  // the store's change.
  p.store().grantConsent();
  EXPECT_EQ(page.consentBadge()->text(), QStringLiteral("Granted"));
  EXPECT_EQ(page.consentHelperLabel()->text(), QStringLiteral("Given on Mar 1, 2026. Ask asks again after you forget it."));
  // Consent is per vendor: Codex's vendor has none.
  p.store().setBackendChoice(AskBackendChoice::codex);
  EXPECT_EQ(page.consentBadge()->text(), QStringLiteral("Not given"));
  // The on-device model sends nothing: no consent to show or forget.
  p.store().setBackendChoice(AskBackendChoice::apple);
  EXPECT_EQ(page.consentBadge()->text(), QStringLiteral("Not needed"));
  EXPECT_EQ(page.consentBadge()->tint(), Theme::textSecondary());
  EXPECT_FALSE(page.forgetConsentButton()->isEnabled());
  EXPECT_EQ(page.consentHelperLabel()->text(),
            QStringLiteral("The on-device model sends nothing off this computer, so it needs no consent."));
  // Consent outlasts a visit to other back ends: after codex and apple, claude still has it.
  p.store().setBackendChoice(AskBackendChoice::claude);
  EXPECT_EQ(page.consentBadge()->text(), QStringLiteral("Granted"));

  page.forgetConsentButton()->click();
  EXPECT_EQ(page.consentBadge()->text(), QStringLiteral("Not given"));
  EXPECT_FALSE(page.forgetConsentButton()->isEnabled());
  // Forgetting removes the saved date altogether, so no old date is left for a later consent to
  // show.
  EXPECT_FALSE(p.h.defaults->contains(QStringLiteral("AskConsentDate")));

  // Saved consent may lack its date. The page still counts it as given and leaves the day out of
  // the sentence.
  Page undated;
  undated.h.defaults->setObject(true, QStringLiteral("AskConsentGranted"));
  undated.h.defaults->setObject(QStringLiteral("Anthropic"), QStringLiteral("AskConsentVendor"));
  AskSettings& other = undated.make();
  EXPECT_EQ(other.consentHelperLabel()->text(), QStringLiteral("Given. Ask asks again after you forget it."));
}

// Covers the wording for none, one and several chats, where just one chat takes the singular, and
// the clear button, which stays disabled when there is nothing to clear.
TEST(AskSettings, RetentionAndTheChatCount) {
  struct Case {
    int chats;
    const char* helper;
    bool canClear;
  };
  const Case cases[] = {{0, "0 chats on this computer.", false}, {1, "1 chat on this computer.", true}, {2, "2 chats on this computer.", true}};
  for (const Case& c : cases) {
    Page p;
    // The chats are stored before make(), so the store finds them when it starts.
    for (int i = 0; i < c.chats; ++i) p.h.storeChat(QStringLiteral("Chat %1").arg(i), {turn(ChatMessage::Role::user, "q")});
    AskSettings& page = p.make();
    EXPECT_EQ(page.savedChatsRow()->helper(), std::optional<QString>(QString::fromUtf8(c.helper)));
    EXPECT_EQ(page.clearHistoryButton()->isEnabled(), c.canClear);
  }
  Page p;
  AskSettings& page = p.make();
  QStringList captions;
  for (const SettingsPopup::Option& o : page.retentionPopup()->options()) captions.append(o.caption);
  EXPECT_EQ(captions, (QStringList{"Keep forever", "90 days", "30 days"}));
  // Index 2 is the 30 day option, as the captions just checked show. The saved form, "days30",
  // differs from the caption and has to stay readable for existing settings.
  Q_EMIT page.retentionPopup()->chosen(page.retentionPopup()->options()[2].value);
  EXPECT_EQ(p.h.defaults->object(QStringLiteral("AskChatRetention")), QVariant(QStringLiteral("days30")));
  EXPECT_EQ(page.retentionPopup()->title(), QStringLiteral("30 days"));
}

// Linux has no on-device model: the card says why in full, however narrow it is, growing to the
// lines the reason needs.
TEST(AskSettings, TheOnDeviceCardShowsItsWholeReason) {
  Page p;
  // Set before the page is made, so the card is built with this status and its footer carries the
  // matching reason.
  p.h.apple = AppleModelStatus::unsupportedSystem;
  AskSettings& page = p.make();
  page.resize(560, 900);
  page.show();
  ProviderCard* card = page.card(AskBackendChoice::apple);
  EXPECT_EQ(card->name(), QStringLiteral("On-device model"));
  EXPECT_EQ(card->footerText(), AppleModel::unavailableDetail(AppleModelStatus::unsupportedSystem));
  // The label is found by its text among the card's children, so the card's footer text and the
  // label have to agree exactly.
  QLabel* reason = nullptr;
  for (QLabel* label : card->findChildren<QLabel*>())
    if (label->text() == card->footerText()) reason = label;
  ASSERT_TRUE(reason);
  // Sizes settle through posted layout events, so they are delivered on each try until the label
  // is as high as its wrapped text needs at its width.
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::sendPostedEvents();
    return reason->width() > 0 && reason->height() >= reason->heightForWidth(reason->width());
  }));
  EXPECT_GT(reason->height(), reason->fontMetrics().height());  // more than one line at this width
  // The card has to grow along with the label; a tall label in a card of the old height would be
  // cut off.
  EXPECT_LE(reason->geometry().bottom(), card->height());
}

// Detection starts when the page is shown, not when it is built, so the card says "Detecting"
// until then. The second half swaps the scripts on disk and detects again.
TEST(AskSettings, DetectionOnShowAndReDetectReadsVersionsAgain) {
  Page p;
  writeTool(p.h.tools + QStringLiteral("/claude"), "#!/bin/sh\necho '2.0.1 (Claude Code)'\n");
  // With no codex among the tools, the first detection has to report it as not found and offer to
  // locate it.
  QFile::remove(p.h.tools + QStringLiteral("/codex"));
  AskSettings& page = p.make();
  EXPECT_EQ(page.card(AskBackendChoice::claude)->status().text, QStringLiteral("Detecting\u2026"));
  page.show();
  // Not detecting is also true before a run has begun, so the wait asks for results as well.
  ASSERT_TRUE(waitUntil([&] { return !p.store().detected().isEmpty() && !p.store().isDetecting(); }));
  EXPECT_EQ(page.card(AskBackendChoice::claude)->status().text, QStringLiteral("Ready \u00B7 v2.0.1"));
  EXPECT_EQ(page.card(AskBackendChoice::claude)->footerText(), p.h.tools + QStringLiteral("/claude"));
  EXPECT_EQ(page.card(AskBackendChoice::codex)->status().text, QStringLiteral("Not found"));
  EXPECT_TRUE(page.card(AskBackendChoice::codex)->showsLocate());
  EXPECT_EQ(page.card(AskBackendChoice::apple)->status().text, QStringLiteral("Available"));

  // The path stays the same and the version changes, so a version remembered by path would still
  // read 2.0.1 below.
  writeTool(p.h.tools + QStringLiteral("/claude"), "#!/bin/sh\necho '2.1.0 (Claude Code)'\n");
  writeTool(p.h.tools + QStringLiteral("/codex"), "#!/bin/sh\necho 'codex-cli 0.9.0'\n");
  // The button changes its text and is disabled within the click itself, which is why the wait
  // after it can look at isDetecting() alone.
  page.redetectButton()->click();
  EXPECT_EQ(page.redetectButton()->text(), QStringLiteral("Detecting\u2026"));
  EXPECT_FALSE(page.redetectButton()->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return !p.store().isDetecting(); }));
  EXPECT_EQ(page.redetectButton()->text(), QStringLiteral("Re-detect"));
  EXPECT_EQ(page.card(AskBackendChoice::claude)->status().text, QStringLiteral("Ready \u00B7 v2.1.0"));
  const ProviderCard::Status codex = page.card(AskBackendChoice::codex)->status();
  // A codex that is found gets a warning in place of the "Ready" that claude shows.
  EXPECT_TRUE(codex.text.startsWith(QStringLiteral("Unrestricted"))) << codex.text.toStdString();
  EXPECT_EQ(codex.tint, Theme::warn());
}

// Runs the chooser four times on one page. The files are real ones in the harness's folder, since
// the check looks at their type and permissions.
TEST(AskSettings, LocateKeepsOnlyAnExecutableRegularFile) {
  Page p;
  AskSettings& page = p.make();
  const QString plain = p.h.dir.path() + QStringLiteral("/picked/claude-notes");
  const QString tool = p.h.dir.path() + QStringLiteral("/picked/claude");
  const QString folder = p.h.dir.path() + QStringLiteral("/picked");
  writeTool(plain, "#!/bin/sh\necho 1.0\n", false);
  writeTool(tool, "#!/bin/sh\necho '3.0.0 (Claude Code)'\n");

  struct Case {
    std::optional<QString> chosen;
    std::optional<QString> stored;
  };
  // The accepted file comes last: the store keeps it, so a rejected row after it would no longer
  // find the path empty.
  const Case cases[] = {
      {std::nullopt, std::nullopt},  // cancelled
      {plain, std::nullopt},         // not executable
      {folder, std::nullopt},        // a folder, executable but not a file
      {tool, tool},
  };
  for (const Case& c : cases) {
    p.chosen = c.chosen;
    page.locate(AskBackend::claude);
    EXPECT_EQ(p.store().customPath(AskBackend::claude), c.stored) << c.chosen.value_or("<cancelled>").toStdString();
  }
  // The chooser opens for each attempt, rejected ones included.
  ASSERT_EQ(p.chooserCalls.size(), 4);
  EXPECT_EQ(p.chooserCalls[0].first, QStringLiteral("Locate the claude CLI"));
  EXPECT_EQ(p.chooserCalls[0].second, p.h.tools);  // the first search folder that exists
  // A run started earlier may end with another path, so the wait also asks for the chosen tool's
  // path.
  ASSERT_TRUE(waitUntil([&] { return !p.store().isDetecting() && p.store().detected().value(AskBackend::claude).path == tool; }));
  EXPECT_EQ(page.card(AskBackendChoice::claude)->status().text, QStringLiteral("Ready \u00B7 v3.0.0"));

  // The card's menu offers the automatic location while a custom path is stored.
  std::unique_ptr<QMenu> menu(page.card(AskBackendChoice::claude)->makeContextMenu(nullptr));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Locate Claude CLI\u2026"));
  // The second action drops the custom path, which returns claude to the automatic search.
  menu->actions()[1]->trigger();
  EXPECT_EQ(p.store().customPath(AskBackend::claude), std::nullopt);
  // The on-device model has no command line tool to locate, so its card has no menu.
  EXPECT_EQ(page.card(AskBackendChoice::apple)->makeContextMenu(nullptr), nullptr);
}

}  // namespace

namespace {

// Opens the sheet twice over one pinned and one loose chat: Return leaves both, and the clear
// button removes the loose one alone.
TEST(AskSettings, ClearHistoryAsksFirstAndReturnKeepsTheChats) {
  Page p;
  p.h.storeChat(QStringLiteral("Pinned"), {turn(ChatMessage::Role::user, "q")}, 799'500'000, true);
  p.h.storeChat(QStringLiteral("Loose"), {turn(ChatMessage::Role::user, "q")}, 799'400'000);
  AskSettings& page = p.make();
  page.show();
  // Looks the sheet up anew on each call, because it goes away once answered and a kept pointer
  // would dangle.
  auto sheet = [&] { return page.findChild<ClearHistorySheet*>(); };

  page.clearHistoryButton()->click();
  ASSERT_NE(sheet(), nullptr);
  EXPECT_FALSE(sheet()->includePinned());
  QTest::keyClick(sheet(), Qt::Key_Return);
  // The sheet may outlive the key press for a moment, so its end is waited for before the next one
  // is opened.
  ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
  EXPECT_EQ(p.store().chats().size(), 2);

  page.clearHistoryButton()->click();
  ASSERT_NE(sheet(), nullptr);
  sheet()->clearButton()->click();
  // The option to include pinned chats was left off, so two chats become one and the pinned one
  // stays.
  ASSERT_TRUE(waitUntil([&] { return p.store().chats().size() == 1; }));
  EXPECT_TRUE(p.store().chats().first().pinned);
  EXPECT_EQ(page.savedChatsRow()->helper(), std::optional<QString>(QStringLiteral("1 chat on this computer.")));
}

}  // namespace
