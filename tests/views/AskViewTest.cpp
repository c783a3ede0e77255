/*
 * Drives the Ask view and its parts (composer, header, transcript, sidebar, setup pane) as a user
 * would, over a scripted tool, a test clock and a fake machine. The order of set-up matters:
 * tools, defaults, user id and stored chats are prepared first, then the store is made, then the
 * view is shown over it. A question becomes a numbered call on the runner. The test waits for that
 * call, answers it by its number and waits until the store is idle, or leaves it unanswered to
 * look at the state in flight. Much of this arrives on later turns of the event loop, hence the
 * many waits.
 */
#include <QClipboard>
#include <QLabel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest/qtestkeyboard.h>

#include "AskViewFixture.h"
#include "services/AskToolFixture.h"
#include "models/ChatId.h"
#include "services/ChatArchive.h"
#include "views/ask/AskAnswerView.h"
#include "views/ask/AskComposer.h"
#include "views/ask/AskEmptyState.h"
#include "views/ask/AskHeader.h"
#include "views/kit/LinkButton.h"
#include "views/ask/KeyCap.h"
#include "views/ask/AskSidebarToggle.h"
#include "views/ask/AskThinkingView.h"
#include "views/ask/AskTranscript.h"
#include "views/ask/AskUnavailableView.h"
#include "views/ask/AskViewParts.h"
#include "views/ask/ChatListView.h"
#include "views/ask/ChatSidebar.h"
#include "views/ask/ConsentSheet.h"
#include "views/kit/TextBlock.h"
#include "views/main/ContentView.h"

using askview::ViewHarness;
using askview::pressKey;

namespace {

// Takes a fake tool out of the harness's tools directory. Call it before the store is made and the
// view shown, so that the search for tools does not find it.
void removeTool(ViewHarness& h, const char* name) { QFile::remove(h.ask.tools + QLatin1Char('/') + QLatin1String(name)); }

// A key as the desktop delivers it: shortcuts first, with the repeat flag.
void key(QWidget* target, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
  // The press goes through Qt's shortcut handling. pressKey in the fixture sends its events
  // straight to the widget, so it cannot set off a window shortcut such as Ctrl+N.
  QTest::simulateEvent(target, true, code, modifiers, QString(), repeat);
  QTest::simulateEvent(target, false, code, modifiers, QString(), repeat);
}

// Shortcuts and keyboard focus work in the active window only, and the window system may grant
// activation late. The assertion ends this helper, not the test that called it.
void activate(QWidget* window) {
  window->activateWindow();
  ASSERT_TRUE(testsupport::waitUntil([&] { return window->isActiveWindow(); }));
}

// A question answered by the scripted tool, so the chat is saved with one exchange.
void answered(ViewHarness& h, const QString& question, const QString& answer = QStringLiteral("All calm.")) {
  // The count before sending is the index of the call to come: after two calls it is 2, the wait
  // is for a count of 3, and answer(2) replies. This lets a test use the helper several times in a
  // row.
  const qsizetype call = h.ask.runner->callCount();
  h.store().send(question, [] { return asktest::snapshotText(); }, h.store().selectedID());
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.ask.runner->callCount() == call + 1; }));
  h.ask.runner->answer(call, answer);
  h.waitIdle();
}

}  // namespace

// A missing tool or user id 0 leads to the setup pane. The floating toggle is expected when the
// sidebar is hidden and no conversation is open; either of those takes it away.
TEST(AskView, paneAndFloatingToggleFollowAvailabilityConversationAndSidebar) {
  struct Case {
    const char* name;
    std::function<void(ViewHarness&)> prepare;
    bool sidebar;
    bool conversation;
    AskView::Pane pane;
    bool floating;
  } cases[] = {
      {"ready, fresh chat, sidebar hidden", {}, false, false, AskView::Pane::empty, true},
      {"ready, fresh chat, sidebar shown", {}, true, false, AskView::Pane::empty, false},
      {"ready, conversation, sidebar hidden", {}, false, true, AskView::Pane::conversation, false},
      {"tool missing", [](ViewHarness& h) { removeTool(h, "claude"); }, false, false, AskView::Pane::setup, true},
      {"tool missing, sidebar shown", [](ViewHarness& h) { removeTool(h, "claude"); }, true, false,
       AskView::Pane::setup, false},
      {"administrator", [](ViewHarness& h) { h.ask.uid = 0; }, false, false, AskView::Pane::setup, true},
  };
  for (const Case& c : cases) {
    ViewHarness h;
    // An empty std::function throws when called, so cases without preparation are skipped. It runs
    // before the store is made, which then starts in the prepared state.
    if (c.prepare) c.prepare(h);
    h.ask.defaults->setObject(c.sidebar, QStringLiteral("AskChatSidebarVisible"));
    h.ask.makeConsenting();
    AskView& view = h.show();
    // A question needs a store and a view that exist, so this step cannot be part of prepare.
    if (c.conversation) answered(h, QStringLiteral("Why is it hot?"));
    EXPECT_EQ(view.pane(), c.pane) << c.name;
    EXPECT_EQ(view.isFloatingToggleShown(), c.floating) << c.name;
    // The composer is under every pane.
    EXPECT_TRUE(view.composer()->isVisible()) << c.name;
  }
}

TEST(AskView, aChatWhoseFileIsNotReadSaysWhyInsteadOfAnEmptyTranscript) {
  ViewHarness h;
  const ChatSummary saved = h.ask.storeChat(QStringLiteral("Long chat"),
                                            {asktest::turn(ChatMessage::Role::user, QStringLiteral("q"))});
  // The path holds U+202E, a control character that reverses the direction of the text after it.
  // It must not reach the label as it is.
  const QString reason = QStringLiteral("The file of this chat, /x/\u202Eevil.json, is larger than the 64 MB that is read.");
  // The archive is told to fail for this one chat, so no file of that size is needed.
  h.ask.archive->force(saved.id, ChatArchive::LoadResult{ChatArchive::ReadStatus::unreadable, std::nullopt, reason});
  h.ask.makeConsenting();
  AskView& view = h.show();
  h.store().select(saved.id);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !h.store().loadingID(); }));
  // The chat has no messages to show, yet it must not pass for a fresh one: the pane stays on the
  // conversation.
  EXPECT_EQ(view.pane(), AskView::Pane::conversation);
  // The view can hold more than one transcript, so this picks the one that is not hidden, or null
  // when there is none.
  const auto shownTranscript = [&view]() -> AskTranscript* {
    for (AskTranscript* t : view.findChildren<AskTranscript*>())
      if (!t->isHidden()) return t;
    return nullptr;
  };
  // The transcript follows the store's answer on a later turn of the event loop.
  AskTranscript* transcript = nullptr;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    // Looked up again on each try, because the visible transcript may be another one by then.
    transcript = shownTranscript();
    return transcript && transcript->unreadableView() && transcript->unreadableView()->isVisible();
  }));
  auto* text = transcript->unreadableView()->findChild<TextBlock*>(QStringLiteral("unreadableText"));
  ASSERT_NE(text, nullptr);
  // The path is the user's: a control in it is shown, not obeyed.
  EXPECT_TRUE(text->text().contains(QStringLiteral("larger than the 64 MB"))) << text->text().toStdString();
  EXPECT_FALSE(text->text().contains(QChar(0x202E)));
  // Another chat shows no such line.
  h.store().select(QUuid::createUuid());
  QApplication::processEvents();
  AskTranscript* other = shownTranscript();
  // A chat with no messages may have no visible transcript at all, so null passes too.
  EXPECT_TRUE(other == nullptr || other->unreadableView() == nullptr);
}

// The arrow keys of the sidebar's list select the neighbouring chat, remember it and show its
// transcript. The list the key walks is rebuilt by the selection it makes.
TEST(AskView, arrowKeysInTheSidebarSelectRememberAndShowTheChat) {
  ViewHarness h;
  QList<ChatSummary> chats;
  for (int i = 0; i < 6; ++i) {
    const QString n = QString::number(i);
    // Each chat is stored a minute later than the one before and prepended here, so the list runs
    // from the newest down, as the sidebar does: chats[0] is "Chat 5".
    chats.prepend(h.ask.storeChat(QStringLiteral("Chat ") + n,
                                  {asktest::turn(ChatMessage::Role::user, QStringLiteral("Question ") + n),
                                   asktest::turn(ChatMessage::Role::assistant, QStringLiteral("Answer ") + n)},
                                  799'500'000 + 60 * i));
  }
  h.ask.defaults->setObject(true, QStringLiteral("AskChatSidebarVisible"));
  h.ask.makeConsenting();
  // The view is built by hand, because show() in the fixture uses hooks that make no sidebar.
  AskView::Hooks hooks = h.hooks();
  hooks.makeSidebar = [&h](AskView& view) -> QWidget* { return new ChatSidebar(h.store(), [&view] { view.newChat(); }); };
  h.view = std::make_unique<AskView>(*h.model, h.store(), hooks);
  h.view->resize(1000, 700);
  h.view->show();
  QApplication::processEvents();
  auto* sidebar = qobject_cast<ChatSidebar*>(h.view->sidebar());
  ASSERT_NE(sidebar, nullptr);
  // Finds the question on screen by its label and skips hidden transcripts, whose labels could
  // still carry the question of an earlier chat.
  const auto shownQuestion = [&]() -> QString {
    for (AskTranscript* t : h.view->findChildren<AskTranscript*>()) {
      if (t->isHidden()) continue;
      for (QLabel* label : t->findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Question "))) return label->text();
    }
    return {};
  };
  // No stored chat is selected at first, so the first press lands on the top one. Three presses
  // visit "Chat 5", "Chat 4" and "Chat 3", and the Up after the loop returns to "Chat 4".
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    pressKey(sidebar->list(), Qt::Key_Down);
    const ChatSummary& expected = chats[step];
    EXPECT_EQ(h.store().selectedID(), expected.id);
    EXPECT_EQ(h.ask.defaults->object(QStringLiteral("AskSelectedChat")).toString(), ChatId::text(expected.id));
    // The selection changes within the key press, but the messages are read from the archive
    // later.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.store().loadingID(); }));
    EXPECT_EQ(h.view->pane(), AskView::Pane::conversation);
    EXPECT_EQ(h.view->header()->title(), expected.title);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !shownQuestion().isEmpty(); }));
    // mid(5) drops "Chat " from the title, so "Chat 5" must show "Question 5".
    EXPECT_EQ(shownQuestion(), QStringLiteral("Question ") + expected.title.mid(5));
  }
  pressKey(sidebar->list(), Qt::Key_Up);
  EXPECT_EQ(h.store().selectedID(), chats[1].id);
}

TEST(AskView, chatBeingLoadedShowsItsHeaderWithNoBadge) {
  ViewHarness h;
  const ChatSummary saved = h.ask.storeChat(QStringLiteral("Old chat"),
                                            {asktest::turn(ChatMessage::Role::user, QStringLiteral("q"))});
  // A closed archive holds the read back until open(), which keeps the store in its loading state
  // long enough to look at it.
  h.ask.archive->close();
  h.ask.makeConsenting();
  AskView& view = h.show();
  h.store().select(saved.id);
  ASSERT_EQ(h.store().loadingID(), saved.id);
  EXPECT_EQ(view.pane(), AskView::Pane::conversation);
  // The title is known from the chat's summary. The count comes from the messages, so it says 0
  // until they are loaded, and no age is shown for them.
  EXPECT_EQ(view.header()->title(), "Old chat");
  EXPECT_EQ(view.header()->countText(), "0 questions");
  EXPECT_TRUE(view.header()->freshnessText().isEmpty());
  h.ask.archive->open();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !h.store().loadingID(); }));
  EXPECT_EQ(view.header()->countText(), "1 question");
}

TEST(AskView, newChatClearsTheDraftOnlyForASavedChat) {
  ViewHarness h;
  h.ask.makeConsenting();
  AskView& view = h.show();
  activate(&view);
  // The exchange makes this a saved chat, the case in which a new chat gets a new id and an empty
  // draft.
  answered(h, QStringLiteral("First question"));
  const QUuid saved = h.store().selectedID();
  view.composer()->setDraft(QStringLiteral("half typed"));

  key(&view, Qt::Key_N, Qt::ControlModifier);
  const QUuid fresh = h.store().selectedID();
  EXPECT_NE(fresh, saved);
  EXPECT_TRUE(view.composer()->draft().isEmpty());
  EXPECT_EQ(view.pane(), AskView::Pane::empty);

  // A fresh chat keeps its selection and draft; only the composer gets the focus.
  view.composer()->setDraft(QStringLiteral("keep"));
  // The selected chat has no messages yet, so it already is the new chat: a second one would only
  // lose the draft.
  view.newChat();
  EXPECT_EQ(h.store().selectedID(), fresh);
  EXPECT_EQ(view.composer()->draft(), "keep");
  EXPECT_TRUE(view.composer()->editor()->hasFocus());
}

TEST(AskView, searchShortcutShowsTheSidebarAtOnceAndAsksForFocus) {
  ViewHarness h;
  h.ask.defaults->setObject(false, QStringLiteral("AskChatSidebarVisible"));
  h.ask.makeConsenting();
  AskView& view = h.show();
  // A bare widget is enough here, since the view asks for the search focus by a signal instead of
  // calling into the sidebar.
  auto* sidebar = new QWidget;
  view.setSidebar(sidebar);
  EXPECT_FALSE(sidebar->isVisible());
  activate(&view);
  QSignalSpy focus(&view, &AskView::searchFocusRequested);
  key(&view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(h.store().sidebarVisible());
  // Checked with no wait: the search field could not take the focus in a sidebar that was still
  // hidden.
  EXPECT_TRUE(sidebar->isVisible());
  EXPECT_FALSE(view.isFloatingToggleShown());
  EXPECT_EQ(focus.size(), 1);
  // Visible already: only the focus moves.
  key(&view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(h.store().sidebarVisible());
  EXPECT_EQ(focus.size(), 2);
  // The toggle slides it out and the choice is stored.
  view.header()->sidebarToggle()->click();
  // The stored choice changes with the click, while the widget stays visible until it has slid
  // out. The two are therefore checked apart, with a wait for the second.
  EXPECT_FALSE(h.store().sidebarVisible());
  EXPECT_TRUE(sidebar->isVisible());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !sidebar->isVisible(); }));
  EXPECT_EQ(h.ask.defaults->object(QStringLiteral("AskChatSidebarVisible")), QVariant(false));
}

// Building the view hidden must not start the search for tools; showing it must. The wait is
// longer than usual because the search looks for real files.
TEST(AskView, detectionStartsWhenTheViewComesOnScreen) {
  ViewHarness h;
  h.ask.make();
  h.show(false);
  EXPECT_TRUE(h.store().detected().isEmpty());
  EXPECT_FALSE(h.store().isDetecting());
  h.view->show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !h.store().detected().isEmpty(); }, 10000));
  EXPECT_TRUE(h.store().detected().value(AskBackend::claude).path.has_value());
}

// Sending needs three things at once: an available tool, no answer under way, and a draft that is
// more than white space.
TEST(AskComposer, canSendFollowsAvailabilityFlightAndDraft) {
  struct Case {
    const char* name;
    bool missing;
    bool inFlight;
    const char* draft;
    bool canSend;
  } cases[] = {
      {"text", false, false, "What listens?", true},
      {"blank", false, false, "  \n\t ", false},
      {"empty", false, false, "", false},
      {"tool missing", true, false, "What listens?", false},
      {"answering", false, true, "Next one", false},
  };
  for (const Case& c : cases) {
    ViewHarness h;
    if (c.missing) removeTool(h, "claude");
    h.ask.makeConsenting();
    AskView& view = h.show();
    if (c.inFlight) {
      h.store().send(QStringLiteral("first"), [] { return asktest::snapshotText(); }, h.store().selectedID());
      // The call is left unanswered, which keeps the store sending for the checks below.
      ASSERT_TRUE(testsupport::waitUntil([&] { return h.ask.runner->callCount() == 1; }));
    }
    view.composer()->setDraft(QString::fromUtf8(c.draft));
    EXPECT_EQ(view.composer()->canSend(), c.canSend) << c.name;
    EXPECT_EQ(view.composer()->sendButton()->isEnabled(), c.canSend && !c.inFlight) << c.name;
    EXPECT_EQ(view.composer()->stopButton()->isVisible(), c.inFlight) << c.name;
    // Only a missing tool disables the editor. During an answer the next question can be typed,
    // though not sent.
    EXPECT_EQ(view.composer()->editor()->isEnabled(), !c.missing) << c.name;
    if (c.missing) {
      EXPECT_EQ(view.composer()->placeholderText(), "Ask is unavailable until a supported CLI is found");
      EXPECT_FALSE(view.composer()->providerChip()->isVisible());
      EXPECT_EQ(view.composer()->privacyText(), "Nothing is sent anywhere while Ask is unavailable.");
    }
    if (c.inFlight) {
      EXPECT_TRUE(view.composer()->isCompact());
      EXPECT_TRUE(view.composer()->privacyText().isEmpty());
      EXPECT_FALSE(view.composer()->compactCap()->isVisible());
    }
  }
}

TEST(AskComposer, returnSendsShiftReturnBreaksTheLine) {
  ViewHarness h;
  h.ask.makeConsenting();
  AskView& view = h.show();
  QPlainTextEdit* editor = view.composer()->editor();

  // Blank text: Return neither sends nor breaks the line.
  view.composer()->setDraft(QStringLiteral("  "));
  // pressKey reaches the editor directly, so neither focus nor an active window is needed here.
  pressKey(editor, Qt::Key_Return);
  EXPECT_EQ(view.composer()->draft(), "  ");
  view.composer()->setDraft(QStringLiteral("line one"));
  pressKey(editor, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(view.composer()->draft(), QStringLiteral("line one\n"));
  // A held key's repeats never send.
  pressKey(editor, Qt::Key_Return, Qt::NoModifier, true);
  // Covers both presses above that must not send, the blank one and the repeated one.
  EXPECT_EQ(h.store().messages().size(), 0);

  // Connected after the presses that must not send, so the one signal counted belongs to
  // Ctrl+Return, which sends just as plain Return does.
  QSignalSpy submitted(view.composer(), &AskComposer::submitted);
  pressKey(editor, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(view.composer()->draft().isEmpty());
  ASSERT_EQ(submitted.size(), 1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.ask.runner->callCount() == 1; }));
  // The tool gets the question as part of a longer input, hence contains() and not equality.
  EXPECT_TRUE(h.ask.runner->call(0).input.contains(QStringLiteral("line one")));

  // While answering, Return is consumed and the draft stays.
  view.composer()->setDraft(QStringLiteral("follow-up"));
  pressKey(editor, Qt::Key_Return);
  EXPECT_EQ(view.composer()->draft(), "follow-up");
  EXPECT_EQ(h.ask.runner->callCount(), 1);
}

// Escape has to work whether or not the editor has the focus. It cancels the running call and
// leaves one failure message in the chat.
TEST(AskComposer, escapeStopsTheAnswerOnce) {
  for (bool editorFocused : {true, false}) {
    ViewHarness h;
    h.ask.makeConsenting();
    AskView& view = h.show();
    activate(&view);
    h.store().send(QStringLiteral("slow one"), [] { return asktest::snapshotText(); }, h.store().selectedID());
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.ask.runner->callCount() == 1; }));
    QWidget* target = view.composer()->editor();
    // The key is sent to the editor both times; what changes is the widget asked to take the
    // focus.
    if (editorFocused) target->setFocus();
    else view.composer()->sendButton()->parentWidget()->setFocus();
    key(target, Qt::Key_Escape);
    h.waitIdle();
    // The store being idle does not prove that the tool was told to stop, so the runner's side is
    // checked as well.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.ask.runner->sawCancel(0); }));
    qsizetype failures = 0;
    // Adds the comparison as 0 or 1, which counts the failure messages.
    for (const ChatMessage& m : h.store().messages()) failures += m.role == ChatMessage::Role::failure;
    EXPECT_EQ(failures, 1) << editorFocused;
    // Nothing running: Escape changes nothing.
    key(target, Qt::Key_Escape);
    // The question and its failure make two. A second Escape that stopped something again would
    // add a third.
    EXPECT_EQ(h.store().messages().size(), 2);
  }
}

TEST(AskComposer, bothChipsOpenSettings) {
  ViewHarness h;
  h.ask.makeConsenting();
  AskView& view = h.show();
  view.composer()->contextChip()->click();
  view.composer()->providerChip()->click();
  // Both chips go through the same hook, which counts: one click each makes 2.
  EXPECT_EQ(h.settingsOpened, 2);
  EXPECT_EQ(view.composer()->providerName()->text(), "claude");
  // node has no readable path, so its signature is unknown, and it listens on every interface.
  EXPECT_TRUE(view.composer()->contextChip()->toolTip().contains(QStringLiteral("2 processes · 1 port · 1 finding")));
}

// Codex differs from claude in three places: the warning, the badge and the tooltip that explains
// the badge.
TEST(AskEmptyState, explainerWarningAndBadgesPerBackend) {
  struct Case {
    AskBackendChoice choice;
    bool warning;
    const char* badge;
  } cases[] = {{AskBackendChoice::claude, false, "Tools disabled"}, {AskBackendChoice::codex, true, "Shell on"}};
  for (const Case& c : cases) {
    ViewHarness h;
    h.ask.makeConsenting(c.choice);
    AskView& view = h.show();
    AskEmptyState* empty = view.emptyState();
    EXPECT_EQ(empty->showsCodexWarning(), c.warning);
    EXPECT_EQ(empty->middleBadgeTitle(), QString::fromUtf8(c.badge));
    EXPECT_EQ(empty->middleBadgeToolTip().isEmpty(), !c.warning);
    EXPECT_EQ(empty->providerText(), toRaw(*commandLineBackend(c.choice)) + QStringLiteral(" CLI"));
    // The tool's path gets its natural width (up to 320, less when a long path fills the badge
    // row), never the sliver an expanding cell gets. The fake tool lives under TMPDIR, which may
    // be long.
    QWidget* detail = empty->providerDetailCell();
    EXPECT_TRUE(empty->providerDetailText().startsWith(QLatin1Char('/')));
    // A short path must fit whole and a long one must get at least 240 pixels: a text 150 wide
    // asks for 150, one 600 wide asks for 240.
    EXPECT_GE(detail->width(), std::min(240, QFontMetrics(detail->font()).horizontalAdvance(empty->providerDetailText())));
    EXPECT_TRUE(empty->explainerText().contains(QStringLiteral("processes, ports and findings")));
    // A change of sections rewrites it in place.
    h.store().setSections({false, false, false, false});
    EXPECT_TRUE(empty->explainerText().contains(QStringLiteral("system load and memory")));
  }
}

TEST(AskEmptyState, suggestionSendsWithoutTouchingTheDraftAndIsIgnoredWhileSending) {
  ViewHarness h;
  h.ask.makeConsenting();
  AskView& view = h.show();
  view.composer()->setDraft(QStringLiteral("my own words"));
  AskSuggestionRow* row = view.emptyState()->rows().at(3);
  EXPECT_EQ(row->question(), "Why is my computer hot?");
  row->click();
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.ask.runner->callCount() == 1; }));
  EXPECT_EQ(view.composer()->draft(), "my own words");
  EXPECT_EQ(h.store().messages().first().text, "Why is my computer hot?");
  // Asked on the empty state itself while the first call is unanswered. The store must keep its
  // single message and queue nothing.
  view.emptyState()->ask(QStringLiteral("How many ports are open?"));
  EXPECT_EQ(h.store().messages().size(), 1);
  // There is no event to wait for when nothing should happen, so the loop runs for a moment to let
  // an unwanted second call show itself.
  QTest::qWait(20);
  EXPECT_EQ(h.ask.runner->callCount(), 1);
}

TEST(AskHeaderAndProgress, frozenBadgeElapsedTimeAndTimersOnlyWhileShown) {
  ViewHarness h;
  h.ask.makeConsenting();
  AskView& view = h.show();
  h.store().send(QStringLiteral("slow"), [] { return asktest::snapshotText(); }, h.store().selectedID());
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.ask.runner->callCount() == 1; }));

  AskThinkingView* card = view.transcript()->thinkingView();
  ASSERT_NE(card, nullptr);
  // A child added to a shown column is shown from the event loop.
  ASSERT_TRUE(testsupport::waitUntil([&] { return card->isTicking(); }));
  // The test clock stands still until it is advanced, so the time is exactly zero however long the
  // wait above took.
  EXPECT_EQ(card->elapsedText(), "0.0s");
  h.ask.clock->advance(3.44);
  // Ticking by hand reads the clock now, without waiting for the card's timer: 3.44 seconds show
  // as 3.4s.
  card->tick();
  EXPECT_EQ(card->elapsedText(), "3.4s");
  // The size is that of the snapshot in UTF-8 bytes, which is more than its number of characters
  // when it holds any outside ASCII.
  EXPECT_EQ(card->stepTexts().at(1),
            QStringLiteral("Sent to claude CLI | tools disabled · ") +
                AskViewTexts::sizeText(asktest::snapshotText().toUtf8().size()) + QStringLiteral(" over stdin"));
  EXPECT_TRUE(view.header()->freshnessText().endsWith(QStringLiteral("frozen while answering")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return view.header()->isFreshnessTicking(); }));

  h.ask.runner->answer(0, QStringLiteral("Done."));
  h.waitIdle();
  EXPECT_EQ(view.transcript()->thinkingView(), nullptr);
  h.ask.clock->advance(60);
  // The badge is brought up to date by hand as well. At least 60 and fewer than 120 seconds have
  // gone by, which reads as 1m.
  view.header()->sync();
  EXPECT_TRUE(view.header()->freshnessText().endsWith(QStringLiteral(" · 1m ago"))) << view.header()->freshnessText().toStdString();

  // A hidden header must not keep a timer running for a text nobody sees.
  view.hide();
  EXPECT_FALSE(view.header()->isFreshnessTicking());
}

// The card is tested alone, with a clock the test sets: its timer must start on show and stop on
// hide.
TEST(AskProgress, cardTimerRunsOnlyWhileVisible) {
  AskInFlight flight;
  flight.startedAt = ChatDate{100};
  // One second before the start of the answer, so the elapsed time would be -1. It is held at
  // zero.
  ChatDate now{99};
  AskThinkingView card(flight, QStringLiteral("1 process"), std::nullopt, [&now] { return now; });
  EXPECT_FALSE(card.isTicking());
  card.show();
  EXPECT_TRUE(card.isTicking());
  EXPECT_EQ(card.elapsedText(), "0.0s");  // the clock went back
  EXPECT_EQ(card.stepTexts().at(2), "Waiting for the answer | it appears as it is written");
  EXPECT_EQ(card.heading(), QStringLiteral("Reading snapshot…"));
  card.hide();
  EXPECT_FALSE(card.isTicking());
}

TEST(AskSetupPane, toolRowsGuideAndActions) {
  ViewHarness h;
  removeTool(h, "claude");
  h.ask.make();
  AskView& view = h.show();
  // Not detecting is also true before the search begins, so the wait asks for results as well.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !h.store().detected().isEmpty() && !h.store().isDetecting(); }, 10000));
  AskUnavailableView* pane = view.setupPane();
  EXPECT_EQ(pane->titleText(), "Ask needs the claude CLI");
  // The on-device model reads as available here, so the card ends with its row.
  const auto rows = pane->toolRows();
  // The order is fixed: claude, codex, then the on-device model. Codex is present in the tools
  // directory, but the missing claude is the one selected.
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows.at(2).name, "On-device model");
  EXPECT_EQ(rows.at(2).chip.text, "Available");
  EXPECT_EQ(rows.at(0).chip.text, "Not found");
  EXPECT_EQ(rows.at(1).chip.text, "Found · not selected");
  EXPECT_EQ(rows.at(1).trailing, h.ask.tools + QStringLiteral("/codex"));
  EXPECT_EQ(pane->shownGuide().heading, "Set up Claude Code");

  CommandRow* command = pane->commandRows().first();
  command->copyButton()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "npm install -g @anthropic-ai/claude-code");
  EXPECT_TRUE(command->isCopied());
  EXPECT_EQ(command->copyButton()->title(), "Copied");

  pane->guideLink()->click();
  // The link goes to the harness's hook, which records it; no browser is opened.
  ASSERT_EQ(h.links.size(), 1);
  EXPECT_EQ(h.links.first(), pane->shownGuide().url);
  pane->settingsButton()->click();
  EXPECT_EQ(h.settingsOpened, 1);
  // The buttons sit below the scrolling pane, never scrolled away behind the composer.
  EXPECT_FALSE(pane->isAncestorOf(pane->actionsBar()));
  EXPECT_TRUE(pane->actionsBar()->isVisible());

  view.setupPane()->retryButton()->click();
  // Read through the view again after the click, so the checks hold whether the pane was kept or
  // replaced.
  EXPECT_TRUE(h.store().isDetecting());
  EXPECT_EQ(view.setupPane()->retryTitle(), "Detecting…");
  EXPECT_FALSE(view.setupPane()->retryButton()->isEnabled());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !h.store().isDetecting(); }, 10000));
}

TEST(AskSetupPane, administratorModeShowsTheStoreTexts) {
  ViewHarness h;
  h.ask.uid = 0;
  // With the on-device model available the card would end with its row, so it is set as
  // unsupported to leave the list empty.
  h.ask.apple = AppleModelStatus::unsupportedSystem;
  h.ask.make();
  AskView& view = h.show();
  EXPECT_EQ(view.setupPane()->titleText(), "Not available in administrator mode");
  EXPECT_FALSE(h.store().isDetecting());
  // Nothing was searched as root, so no tool is said to be missing.
  EXPECT_EQ(view.setupPane()->toolRows().size(), 0);
}

TEST(AskView, theMainWindowBuildsAFreshViewEachTimeAskModeIsEntered) {
  ViewHarness h;
  h.ask.makeConsenting();
  ContentView content(*h.model);
  int opened = 0;
  content.setAsk(&h.store(), {[&opened] { ++opened; }, {}, {}});
  EXPECT_EQ(content.askView(), nullptr);
  h.model->setMode(AppMode::ask);
  // A QPointer turns null when the widget is destroyed, which is how the test sees the old view
  // go.
  QPointer<AskView> first = content.askView();
  ASSERT_NE(first, nullptr);
  first->composer()->setDraft(QStringLiteral("left behind"));
  first->composer()->contextChip()->click();
  EXPECT_EQ(opened, 1);
  h.model->setMode(AppMode::processes);
  // The window lets go of the view within the mode change, before the widget itself is deleted.
  EXPECT_EQ(content.askView(), nullptr);
  // The old view goes by deleteLater, which only the event loop's own turns carry out.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    // Pending deletions are asked for by type, because processEvents() leaves them waiting when
    // called from outside a running event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return first.isNull();
  }));
  h.model->setMode(AppMode::ask);
  ASSERT_NE(content.askView(), nullptr);
  // The draft lives in the view's composer and not in the store, so it does not outlast the view.
  EXPECT_TRUE(content.askView()->composer()->draft().isEmpty());
}

TEST(AskView, retryFromAnAnswerReplacesTheExchangeAtTheEnd) {
  ViewHarness h;
  h.ask.makeConsenting();
  AskView& view = h.show();
  answered(h, QStringLiteral("First"), QStringLiteral("One."));
  answered(h, QStringLiteral("Second"), QStringLiteral("Two."));
  // Rows alternate between question and answer, so row 1 is the answer "One.". realise() returns
  // that row built even if it is out of sight.
  auto* first = qobject_cast<AskAnswerView*>(view.transcript()->realise(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->retryButton(), nullptr);
  // The click rebuilds the rows from inside the row that was clicked.
  first->retryButton()->click();
  // Calls 0 and 1 were answered above, so the retry is call 2 and brings the count to 3.
  ASSERT_TRUE(testsupport::waitUntil([&] { return h.ask.runner->callCount() == 3; }));
  h.ask.runner->answer(2, QStringLiteral("One again."));
  h.waitIdle();
  EXPECT_EQ(asktest::texts(h.store().messages()),
            QStringList({"user:Second", "assistant:Two.", "user:First", "assistant:One again."}));
  // The old exchange leaves as the new one is added, so four rows remain and not six.
  EXPECT_EQ(view.transcript()->rows().size(), 4);
}

TEST(AskView, theTranscriptFollowsItsFootAsTurnsArrive) {
  ViewHarness h;
  h.ask.makeConsenting();
  AskView& view = h.show();
  QStringList lines;
  for (int i = 0; i < 80; ++i) lines << QStringLiteral("Line %1 of a long answer.").arg(i);
  answered(h, QStringLiteral("Long one"), lines.join(QStringLiteral("\n\n")));
  QScrollBar* bar = view.transcript()->verticalScrollBar();
  // The answer is laid out on later turns, and the bar has no range until the content is taller
  // than the viewport.
  ASSERT_TRUE(testsupport::waitUntil([&] { return bar->maximum() > 0; }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return view.transcript()->isAtFoot(); }));
  // The user scrolls up and stays there; the next turn brings the view back to the foot.
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  // A condition that is never met lets the event loop run for 100 ms, so a late jump back to the
  // foot would show in the next check.
  testsupport::waitUntil([] { return false; }, 100);
  EXPECT_EQ(bar->value(), 0);
  h.store().send(QStringLiteral("And then?"), [] { return asktest::snapshotText(); }, h.store().selectedID());
  // Asking for a value above 0 makes sure that the view has left the top, where the user had put
  // it.
  ASSERT_TRUE(testsupport::waitUntil([&] { return bar->value() > 0 && view.transcript()->isAtFoot(); }));
}
