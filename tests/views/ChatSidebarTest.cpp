#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "views/ask/ChatListModel.h"
#include "views/ask/ChatListView.h"
#include "views/kit/PointerHold.h"
#include "views/ChatSidebarFixture.h"

using namespace sidebartest;
using testsupport::waitUntil;

namespace {

// The list as text: headers in capitals, chats by title with "*" when selected, the draft as
// "[draft]", the no-match line as "none: <query>".
QStringList rows(const ChatSidebar& sidebar) {
  QStringList out;
  for (const ChatListRow& row : sidebar.model()->rows()) {
    switch (row.kind) {
      case ChatListRow::Kind::header: out.append(row.text.toUpper()); break;
      case ChatListRow::Kind::draft: out.append(QStringLiteral("[draft]")); break;
      case ChatListRow::Kind::chat: out.append(row.chat.title + (row.card.selected ? QStringLiteral("*") : QString())); break;
      case ChatListRow::Kind::noMatch: out.append(QStringLiteral("none: ") + row.text); break;
    }
  }
  return out;
}

QStringList l(std::initializer_list<const char*> items) {
  QStringList out;
  for (const char* item : items) out.append(QString::fromUtf8(item));
  return out;
}

TEST(ChatSidebarTest, EmptyStateFooterCountAndClearButton) {
  const struct {
    int chats;
    const char* footer;
  } cases[] = {{0, "On this computer · 0 chats"}, {1, "On this computer · 1 chat"}, {2, "On this computer · 2 chats"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chats);
    Harness h;
    for (int i = 0; i < c.chats; ++i) h.seed(QStringLiteral("chat %1").arg(i), 600 + i);
    ChatSidebar& sidebar = h.show();
    EXPECT_EQ(sidebar.countLabel()->text(), QString::fromUtf8(c.footer));
    // Both are whole, and neither covers the other, at the sidebar's width in any font.
    QLabel* count = sidebar.countLabel();
    QPushButton* clear = sidebar.clearHistoryButton();
    EXPECT_GE(count->width(), count->sizeHint().width());
    EXPECT_GE(clear->width(), clear->sizeHint().width());
    const QRect countRect(count->mapTo(&sidebar, QPoint()), count->size());
    const QRect clearRect(clear->mapTo(&sidebar, QPoint()), clear->size());
    EXPECT_FALSE(countRect.intersects(clearRect));
    EXPECT_TRUE(sidebar.rect().contains(countRect) && sidebar.rect().contains(clearRect));
    EXPECT_EQ(sidebar.showsEmptyState(), c.chats == 0);
    EXPECT_EQ(sidebar.clearHistoryButton()->isEnabled(), c.chats > 0);
    if (c.chats == 0) {
      // A search does not replace the empty state, and the dimmed button opens nothing.
      sidebar.setQuery(QStringLiteral("anything"));
      EXPECT_TRUE(sidebar.showsEmptyState());
      sidebar.clearHistoryButton()->click();
      sidebar.showClearSheet();
      EXPECT_EQ(sidebar.clearSheet(), nullptr);
    }
  }
}

TEST(ChatSidebarTest, FooterFollowsTheStore) {
  Harness h;
  const ChatSummary only = h.seed(QStringLiteral("only"));
  ChatSidebar& sidebar = h.show();
  EXPECT_EQ(sidebar.countLabel()->text(), QStringLiteral("On this computer · 1 chat"));
  h.store->remove({only.id});
  EXPECT_EQ(sidebar.countLabel()->text(), QStringLiteral("On this computer · 0 chats"));
  EXPECT_TRUE(sidebar.showsEmptyState());
  EXPECT_FALSE(sidebar.clearHistoryButton()->isEnabled());
}

TEST(ChatSidebarTest, GroupsInOrderWithPinnedFirstAndTheDraftOnTop) {
  Harness h;
  h.seed(QStringLiteral("ten days"), 10 * kDay);
  h.seed(QStringLiteral("three days"), 3 * kDay);
  h.seed(QStringLiteral("yesterday"), kDay);
  h.seed(QStringLiteral("old but pinned"), 40 * kDay, true);
  h.seed(QStringLiteral("an hour"), 3600);
  h.seed(QStringLiteral("a minute"), 60);
  ChatSidebar& sidebar = h.show();
  // A fresh chat is selected: the draft section leads.
  EXPECT_EQ(rows(sidebar), l({"DRAFT", "[draft]", "PINNED", "old but pinned", "TODAY", "a minute", "an hour",
                              "YESTERDAY", "yesterday", "PREVIOUS 7 DAYS", "three days", "OLDER", "ten days"}));
  const ChatListRow& draft = sidebar.model()->rowAt(1);
  EXPECT_EQ(draft.card.title, QStringLiteral("New chat"));
  EXPECT_EQ(draft.card.preview, QStringLiteral("Ask anything about this computer"));
  EXPECT_EQ(draft.card.provider, QStringLiteral("Claude"));
  EXPECT_EQ(draft.card.detail, QStringLiteral("Draft · not saved yet"));
  EXPECT_EQ(draft.card.time, QStringLiteral("now"));
  EXPECT_TRUE(sidebar.model()->rowAt(2).pinnedHeader);
  EXPECT_FALSE(sidebar.model()->rowAt(4).pinnedHeader);
  EXPECT_EQ(sidebar.order().size(), 6);

  // Selecting a saved chat drops the draft; a search hides it too.
  h.store->select(sidebar.order().at(1));
  EXPECT_EQ(rows(sidebar).mid(0, 4), l({"PINNED", "old but pinned", "TODAY", "a minute*"}));
  h.store->select(QUuid::createUuid());
  sidebar.setQuery(QStringLiteral("minute"));
  EXPECT_EQ(rows(sidebar), l({"TODAY", "a minute"}));
  // A blank search still hides the draft but lists every chat.
  sidebar.setQuery(QStringLiteral("  "));
  EXPECT_EQ(rows(sidebar).size(), 11);
  EXPECT_FALSE(rows(sidebar).contains(QStringLiteral("[draft]")));
}

TEST(ChatSidebarTest, TheDraftsProviderFollowsTheChosenTool) {
  Harness h;
  h.seed(QStringLiteral("a"));
  h.makeStore();
  ChatSidebar& sidebar = h.show();
  EXPECT_EQ(sidebar.model()->rowAt(1).card.provider, QStringLiteral("Claude"));
  // No codex tool is installed here: missing, so no provider.
  h.store->setBackendChoice(AskBackendChoice::codex);
  QApplication::processEvents();
  EXPECT_EQ(sidebar.model()->rowAt(1).card.provider, QString());
}

TEST(ChatSidebarTest, SearchMatchesEveryWordIgnoringCaseAndAccents) {
  Harness h;
  h.seed(QStringLiteral("Café ports"), 60, false, QStringLiteral("Listening sockets"));
  h.seed(QStringLiteral("Memory pressure"), 120, false, {}, QStringLiteral("Swap is heavy on this résumé machine"));
  h.seed(QStringLiteral("Disk usage"), 180);
  ChatSidebar& sidebar = h.show();
  const struct {
    const char* query;
    QStringList titles;
  } cases[] = {
      {"cafe", l({"Café ports"})},
      {"PORTS café", l({"Café ports"})},
      {"ports memory", {}},
      {"  sockets   cafe ", l({"Café ports"})},
      {"resume", l({"Memory pressure"})},  // in the answer, once the search texts are read
      {"usage DISK", l({"Disk usage"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    sidebar.setQuery(QString::fromUtf8(c.query));
    ASSERT_TRUE(waitUntil([&] { return !h.store->searchTexts().isEmpty(); }));
    QStringList titles;
    for (const ChatListRow& row : sidebar.model()->rows())
      if (row.kind == ChatListRow::Kind::chat) titles.append(row.chat.title);
    EXPECT_EQ(titles, c.titles);
    if (c.titles.isEmpty()) {
      // The no-match line keeps the query as typed, and the arrows have nothing to step through.
      EXPECT_EQ(rows(sidebar), QStringList{QStringLiteral("none: ") + QString::fromUtf8(c.query)});
      EXPECT_TRUE(sidebar.order().isEmpty());
    }
  }
}

TEST(ChatSidebarTest, EscapeLeavesTheSearchAndTheClearButtonOnlyEmptiesIt) {
  Harness h;
  h.seed(QStringLiteral("a"));
  ChatSidebar& sidebar = h.show();
  sidebar.activateWindow();
  EXPECT_FALSE(sidebar.clearSearchButton()->isVisibleTo(&sidebar));
  EXPECT_TRUE(sidebar.searchHint()->isVisibleTo(&sidebar));
  EXPECT_EQ(sidebar.searchHint()->text(), QKeySequence(Qt::CTRL | Qt::Key_F).toString(QKeySequence::NativeText));

  sidebar.focusSearch();
  ASSERT_TRUE(waitUntil([&] { return sidebar.searchField()->hasFocus(); }));
  QTest::keyClicks(sidebar.searchField(), QStringLiteral("zz"));
  EXPECT_EQ(sidebar.query(), QStringLiteral("zz"));
  EXPECT_TRUE(sidebar.clearSearchButton()->isVisibleTo(&sidebar));
  EXPECT_FALSE(sidebar.searchHint()->isVisibleTo(&sidebar));
  EXPECT_EQ(rows(sidebar), QStringList{QStringLiteral("none: zz")});

  sidebar.clearSearchButton()->click();
  EXPECT_EQ(sidebar.query(), QString());
  EXPECT_TRUE(sidebar.searchField()->hasFocus());

  QTest::keyClicks(sidebar.searchField(), QStringLiteral("zz"));
  press(sidebar.searchField(), Qt::Key_Escape);
  EXPECT_EQ(sidebar.query(), QString());
  EXPECT_FALSE(sidebar.searchField()->hasFocus());
  EXPECT_EQ(rows(sidebar), l({"DRAFT", "[draft]", "TODAY", "a"}));
}

TEST(ChatSidebarTest, KeysOfTheList) {
  // Chats listed newest first: c, b, a.
  struct Case {
    const char* name;
    const char* selected;  // "draft", a title, or "hidden:<title>" for one the search hides
    int key;
    const char* selectedAfter;
    bool handled;
    bool asksDelete;
    bool renames;
  };
  const Case cases[] = {
      {"down from the draft", "draft", Qt::Key_Down, "c", true, false, false},
      {"up from the draft", "draft", Qt::Key_Up, "draft", true, false, false},
      {"up on the first", "c", Qt::Key_Up, "c", true, false, false},
      {"down on the last", "a", Qt::Key_Down, "a", true, false, false},
      {"down in the middle", "b", Qt::Key_Down, "a", true, false, false},
      {"up in the middle", "b", Qt::Key_Up, "c", true, false, false},
      {"down from a hidden chat", "hidden:c", Qt::Key_Down, "b", true, false, false},
      {"up from a hidden chat", "hidden:c", Qt::Key_Up, "c", true, false, false},
      {"backspace on a saved chat", "b", Qt::Key_Backspace, "b", true, true, false},
      {"delete on a saved chat", "b", Qt::Key_Delete, "b", true, true, false},
      {"delete on a hidden chat", "hidden:c", Qt::Key_Delete, "c", true, true, false},
      {"return on a saved chat", "b", Qt::Key_Return, "b", true, false, true},
      {"return on a hidden chat", "hidden:c", Qt::Key_Return, "c", true, false, true},
      {"backspace on the draft", "draft", Qt::Key_Backspace, "draft", false, false, false},
      {"delete on the draft", "draft", Qt::Key_Delete, "draft", false, false, false},
      {"return on the draft", "draft", Qt::Key_Return, "draft", false, false, false},
      {"another key", "b", Qt::Key_A, "b", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    QHash<QString, QUuid> ids;
    for (const char* title : {"a", "b", "c"})
      ids.insert(QString::fromUtf8(title), h.seed(QString::fromUtf8(title), 600 - 60 * double(ids.size())).id);
    ChatSidebar& sidebar = h.show();
    QString selected = QString::fromUtf8(c.selected);
    if (selected.startsWith(QStringLiteral("hidden:"))) {
      selected = selected.mid(7);
      h.store->select(ids.value(selected));
      sidebar.setQuery(QStringLiteral("b"));
      ASSERT_TRUE(waitUntil([&] { return !h.store->searchTexts().isEmpty(); }));
      ASSERT_EQ(sidebar.order(), QList<QUuid>{ids.value(QStringLiteral("b"))});
    } else if (selected != QStringLiteral("draft")) {
      h.store->select(ids.value(selected));
    }
    const bool handled = sidebar.handleKey(c.key, sidebar.order());
    EXPECT_EQ(handled, c.handled);
    const QString after = QString::fromUtf8(c.selectedAfter);
    if (after == QStringLiteral("draft")) {
      EXPECT_FALSE(ids.values().contains(h.store->selectedID()));
    } else {
      EXPECT_EQ(h.store->selectedID(), ids.value(after));
    }
    EXPECT_EQ(sidebar.pendingDelete().has_value(), c.asksDelete);
    if (c.asksDelete) {
      EXPECT_EQ(sidebar.pendingDelete()->id, ids.value(after));
    }
    EXPECT_EQ(sidebar.renaming().has_value(), c.renames);
  }
}

// The keys reach the store only through the focused list; the ones it leaves go on to the window.
class KeyCatcher : public QObject {
 public:
  QList<int> keys;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) keys.append(static_cast<QKeyEvent*>(event)->key());
    return false;
  }
};

TEST(ChatSidebarTest, TheListPassesOnTheKeysItLeaves) {
  Harness h;
  const ChatSummary older = h.seed(QStringLiteral("older"), 900);
  const ChatSummary newer = h.seed(QStringLiteral("newer"), 300);
  ChatSidebar& sidebar = h.show();
  KeyCatcher window;
  sidebar.installEventFilter(&window);
  sidebar.list()->setFocus();

  press(sidebar.list(), Qt::Key_Down);
  EXPECT_EQ(h.store->selectedID(), newer.id);
  press(sidebar.list(), Qt::Key_Down, Qt::NoModifier, true);  // held down
  EXPECT_EQ(h.store->selectedID(), older.id);
  press(sidebar.list(), Qt::Key_Down);
  EXPECT_EQ(h.store->selectedID(), older.id);
  EXPECT_TRUE(window.keys.isEmpty());  // consumed even when nothing moved

  h.store->select(QUuid::createUuid());
  press(sidebar.list(), Qt::Key_Delete);
  press(sidebar.list(), Qt::Key_Return);
  EXPECT_EQ(window.keys, (QList<int>{Qt::Key_Delete, Qt::Key_Return}));
  EXPECT_FALSE(sidebar.pendingDelete());
  EXPECT_FALSE(sidebar.renaming());
}

TEST(ChatSidebarTest, ClicksSelectAndFocusTheList) {
  Harness h;
  const ChatSummary chat = h.seed(QStringLiteral("chat"));
  ChatSidebar& sidebar = h.show();
  const QUuid fresh = h.store->selectedID();
  sidebar.searchField()->setFocus();
  sidebar.activateWindow();
  // The draft card: the focus moves, nothing else.
  QTest::mouseClick(sidebar.list()->viewport(), Qt::LeftButton, {},
                    sidebar.list()->visualRect(sidebar.model()->index(1)).center());
  EXPECT_EQ(h.store->selectedID(), fresh);
  EXPECT_TRUE(sidebar.list()->hasFocus());
  QTest::mouseClick(sidebar.list()->viewport(), Qt::LeftButton, {},
                    sidebar.list()->visualRect(sidebar.model()->index(sidebar.model()->row(ChatListRows::chatKey(chat.id)))).center());
  EXPECT_EQ(h.store->selectedID(), chat.id);
  // The draft's card goes once the pointer has left: until then the row clicked stays put.
  EXPECT_EQ(rows(sidebar), l({"DRAFT", "[draft]", "TODAY", "chat*"}));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(sidebar.list()->viewport(), &leave);
  EXPECT_EQ(rows(sidebar), l({"TODAY", "chat*"}));
}

TEST(ChatSidebarTest, GroupsAndTimesMoveOnAcrossMidnight) {
  Harness h;
  // 23:59:40 on the day before noon's day, and one updated at 23:50.
  *h.clock = ChatDate{kNoon - 12 * 3600 - 20};
  h.seed(QStringLiteral("late"), 12 * 3600 + 600);
  h.seed(QStringLiteral("pinned"), 12 * 3600 + 600, true);
  ChatSidebar& sidebar = h.show();
  EXPECT_EQ(sidebar.regroupTimer()->interval(), 30 * 1000);
  EXPECT_TRUE(sidebar.regroupTimer()->isActive());
  EXPECT_EQ(rows(sidebar), l({"DRAFT", "[draft]", "PINNED", "pinned", "TODAY", "late"}));
  EXPECT_EQ(sidebar.model()->rowAt(5).card.time, QStringLiteral("9m"));

  // Thirty seconds later, past midnight, with no other change.
  *h.clock = h.clock->addingSeconds(30);
  QMetaObject::invokeMethod(sidebar.regroupTimer(), "timeout");
  EXPECT_EQ(rows(sidebar), l({"DRAFT", "[draft]", "PINNED", "pinned", "YESTERDAY", "late"}));
  EXPECT_EQ(sidebar.model()->rowAt(5).card.time, QStringLiteral("Yest."));
}

TEST(ChatSidebarTest, SelectionScrollsIntoView) {
  Harness h;
  QList<QUuid> ids;
  for (int i = 0; i < 40; ++i) ids.append(h.seed(QStringLiteral("chat %1").arg(i), 60 + i * 60).id);
  ChatSidebar& sidebar = h.show();
  // Oldest chat: the last row.
  h.store->select(ids.last());
  const QModelIndex last = sidebar.model()->index(sidebar.model()->rowCount() - 1);
  ASSERT_TRUE(waitUntil([&] { return sidebar.list()->viewport()->rect().contains(sidebar.list()->visualRect(last)); }));
  // A new chat brings its draft card back into view at the top.
  h.store->select(QUuid::createUuid());
  ASSERT_TRUE(waitUntil([&] {
    return sidebar.list()->viewport()->rect().contains(sidebar.list()->visualRect(sidebar.model()->index(1)));
  }));
}

// The search keeps each chat's folded text between keystrokes; a changed title, preview or search
// text must be searched anew, and a chat that is gone must not come back.
TEST(ChatSidebarTest, SearchFollowsRenamesAndNewTexts) {
  Harness h;
  const ChatSummary chat =
      h.seed(QStringLiteral("Alpha ports"), 600, false, {}, QStringLiteral("nothing here"), QStringLiteral("what?"));
  const ChatSummary other = h.seed(QStringLiteral("Other"), 900);
  ChatSidebar& sidebar = h.show();
  sidebar.setQuery(QStringLiteral("alpha"));
  ASSERT_TRUE(waitUntil([&] { return h.store->searchTexts().size() == 2; }));
  EXPECT_EQ(rows(sidebar), l({"TODAY", "Alpha ports"}));

  h.store->rename(chat.id, QStringLiteral("Beta ports"));
  EXPECT_EQ(rows(sidebar), QStringList{QStringLiteral("none: alpha")});
  sidebar.setQuery(QStringLiteral("béta"));
  EXPECT_EQ(rows(sidebar), l({"TODAY", "Beta ports"}));

  // A duplicate brings its own search text at once.
  h.store->duplicate(other.id);
  ASSERT_TRUE(waitUntil([&] { return h.store->chats().size() == 3; }));
  sidebar.setQuery(QStringLiteral("other copy"));
  EXPECT_EQ(rows(sidebar), l({"TODAY", "Other copy*"}));
  h.store->remove({h.store->chats().first().id});
  EXPECT_EQ(rows(sidebar), QStringList{QStringLiteral("none: other copy")});
}

TEST(ChatSidebarTest, HiddenAndShownAgainItStartsAfresh) {
  Harness h;
  const ChatSummary chat = h.seed(QStringLiteral("Before"));
  ChatSidebar& sidebar = h.show();
  sidebar.startRename(chat);
  sidebar.renameField()->setText(QStringLiteral("After"));
  sidebar.hide();
  sidebar.show();
  EXPECT_FALSE(sidebar.renaming());
  EXPECT_EQ(h.store->chats().value(0).title, QStringLiteral("After"));
  sidebar.setQuery(QStringLiteral("zz"));
  sidebar.hide();
  sidebar.show();
  EXPECT_EQ(sidebar.query(), QString());
  sidebar.requestDelete(chat);
  sidebar.hide();
  ASSERT_TRUE(waitUntil([&] { return !sidebar.deleteAlert(); }));
  EXPECT_FALSE(sidebar.pendingDelete());
  EXPECT_EQ(h.store->chats().size(), 1);
}

// Rows under a hovering or pressed pointer keep their places while an answer moves its chat to
// the top: a click lands on the chat aimed at, and the new order shows when the pointer leaves.
struct HeldList {
  Harness h;
  QHash<QString, QUuid> ids;
  ChatSidebar* sidebar = nullptr;

  HeldList() {
    h.steadyMs = std::make_shared<qint64>(5'000'000);
    // Newest first: c, b, a.
    for (const char* title : {"a", "b", "c"})
      ids.insert(QString::fromUtf8(title), h.seed(QString::fromUtf8(title), 1200 - 300 * double(ids.size())).id);
    sidebar = &h.show();
    h.store->select(ids.value(QStringLiteral("c")));
  }
  ~HeldList() { QCursor::setPos(sidebar->mapToGlobal(QPoint(-50, -50))); }

  QWidget* viewport() const { return sidebar->list()->viewport(); }
  ChatSummary chat(const char* title) const {
    for (const ChatSummary& s : h.store->chats())
      if (s.id == ids.value(QString::fromUtf8(title))) return s;
    return {};
  }
  QPoint centre(const char* title) const {
    const int row = sidebar->model()->row(ChatListRows::chatKey(ids.value(QString::fromUtf8(title))));
    return sidebar->list()->visualRect(sidebar->model()->index(row)).center();
  }
  QStringList titles() const {
    QStringList out;
    for (const QString& row : rows(*sidebar)) out.append(row.endsWith(QLatin1Char('*')) ? row.chopped(1) : row);
    return out;
  }
  bool hover(const char* title) {
    QCursor::setPos(viewport()->mapToGlobal(centre(title)));
    return waitUntil([&] { return viewport()->underMouse(); });
  }
  bool leave() {
    QCursor::setPos(sidebar->mapToGlobal(QPoint(-50, -50)));
    return waitUntil([&] { return !viewport()->underMouse(); });
  }
  // An answer for `a` starts and finishes a minute later: its chat would move to the top.
  void answerA() {
    *h.clock = h.clock->addingSeconds(60);
    h.ask(ids.value(QStringLiteral("a")));
    h.store->stop(ids.value(QStringLiteral("a")));
  }
};

TEST(ChatSidebarHold, RowsHoldStillUnderThePointerUntilItLeaves) {
  for (const bool pressed : {false, true}) {
    SCOPED_TRACE(pressed ? "pressed" : "hovering");
    HeldList t;
    ASSERT_EQ(t.titles(), l({"TODAY", "c", "b", "a"}));
    ASSERT_TRUE(t.hover("b"));
    const QPoint b = t.centre("b");
    if (pressed) QTest::mousePress(t.viewport(), Qt::LeftButton, {}, b);

    t.answerA();
    EXPECT_EQ(t.titles(), l({"TODAY", "c", "b", "a"}));
    EXPECT_TRUE(t.sidebar->holding());
    // A regrouping that would move nothing under the pointer changes nothing either.
    QMetaObject::invokeMethod(t.sidebar->regroupTimer(), "timeout");
    EXPECT_EQ(t.titles(), l({"TODAY", "c", "b", "a"}));

    // The click selects the chat that was aimed at; the rows stay.
    if (pressed)
      QTest::mouseRelease(t.viewport(), Qt::LeftButton, {}, b);
    else
      QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, b);
    EXPECT_EQ(t.h.store->selectedID(), t.ids.value(QStringLiteral("b")));
    EXPECT_EQ(rows(*t.sidebar), l({"TODAY", "c", "b*", "a"}));
    // The arrow keys step through the chats as they are shown.
    EXPECT_EQ(t.sidebar->order(), (QList<QUuid>{t.ids.value(QStringLiteral("c")), t.ids.value(QStringLiteral("b")),
                                                t.ids.value(QStringLiteral("a"))}));

    ASSERT_TRUE(t.leave());
    EXPECT_TRUE(waitUntil([&] { return t.titles() == l({"TODAY", "a", "c", "b"}); }));
    EXPECT_FALSE(t.sidebar->holding());
    EXPECT_EQ(rows(*t.sidebar), l({"TODAY", "a", "c", "b*"}));
  }
}

// A pointer lying at rest over the rows holds none: the answered chat comes to the top at once.
TEST(ChatSidebarHold, APointerAtRestLetsTheRowsFollowTheirOrder) {
  HeldList t;
  ASSERT_TRUE(t.hover("b"));
  *t.h.steadyMs += PointerHold::kAimMs;
  t.answerA();
  EXPECT_EQ(t.titles(), l({"TODAY", "a", "c", "b"}));
  EXPECT_FALSE(t.sidebar->holding());
}

// What the user does shows at once even under the pointer.
TEST(ChatSidebarHold, TheUsersOwnChangeShowsAtOnce) {
  enum class Action { down, pin, rename, newChat };
  for (const Action action : {Action::down, Action::pin, Action::rename, Action::newChat}) {
    SCOPED_TRACE(int(action));
    HeldList t;
    ASSERT_TRUE(t.hover("b"));
    t.answerA();
    ASSERT_EQ(t.titles(), l({"TODAY", "c", "b", "a"}));
    switch (action) {
      case Action::down:
        EXPECT_TRUE(t.sidebar->handleKey(Qt::Key_Down, t.sidebar->order()));
        EXPECT_EQ(rows(*t.sidebar), l({"TODAY", "a", "c", "b*"}));
        break;
      case Action::pin: {
        std::unique_ptr<QMenu> menu(t.sidebar->menuFor(t.chat("b")));
        for (QAction* item : menu->actions())
          if (item->text() == QStringLiteral("Pin")) item->trigger();
        EXPECT_EQ(t.titles(), l({"PINNED", "b", "TODAY", "a", "c"}));
        break;
      }
      case Action::rename: {
        t.sidebar->startRename(t.chat("c"));
        t.sidebar->renameField()->setText(QStringLiteral("c2"));
        t.sidebar->commitRename();
        EXPECT_EQ(t.titles(), l({"TODAY", "a", "c2", "b"}));
        break;
      }
      case Action::newChat:
        // As the Ask view's new chat does.
        t.h.store->select(QUuid::createUuid());
        t.sidebar->showPending();
        EXPECT_EQ(t.titles(), l({"DRAFT", "[draft]", "TODAY", "a", "c", "b"}));
        break;
    }
    EXPECT_FALSE(t.sidebar->holding());
  }
}

// A chat deleted by another route while the rows hold stays in its place, dimmed, and a click on
// it selects nothing; it goes when the pointer leaves.
TEST(ChatSidebarHold, AChatDeletedElsewhereIsNotClickable) {
  HeldList t;
  const QUuid b = t.ids.value(QStringLiteral("b"));
  const QUuid c = t.ids.value(QStringLiteral("c"));
  t.h.store->select(b);
  ASSERT_TRUE(t.hover("a"));
  const QPoint at = t.centre("c");
  t.h.store->remove({c});
  EXPECT_EQ(t.titles(), l({"TODAY", "c", "b", "a"}));
  EXPECT_TRUE(t.sidebar->goneRows().contains(ChatListRows::chatKey(c)));
  EXPECT_FALSE(t.sidebar->order().contains(c));
  QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(t.h.store->selectedID(), b);
  ASSERT_TRUE(t.leave());
  EXPECT_TRUE(waitUntil([&] { return t.titles() == l({"TODAY", "b", "a"}); }));
  EXPECT_TRUE(t.sidebar->goneRows().isEmpty());
}

}  // namespace
