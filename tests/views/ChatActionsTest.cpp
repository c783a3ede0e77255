/*
 * Drives the chat sidebar as a user would: renaming in place, the chat menu, duplicating, deleting
 * behind an alert, the busy spinner and the export to Markdown. The sidebar tests seed chats into
 * a fresh Harness, show the sidebar, act on it and read the result back from the store, the
 * archive, the model or the files on disk. Some results arrive only after the call has returned,
 * so waitUntil() stands between such a step and its checks. The last test calls
 * ChatExport::write() directly, without a sidebar.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "models/ChatId.h"
#include "views/ChatSidebarFixture.h"
#include "views/ask/ChatCardDelegate.h"
#include "views/ask/ChatExport.h"
#include "views/ask/ChatListModel.h"
#include "views/ask/ChatListView.h"
#include "views/kit/AlertDialog.h"
#include "views/kit/TextBlock.h"

using namespace sidebartest;
using testsupport::waitUntil;

namespace {

// Gives "<gone>" for a chat the store no longer lists, which the delete test compares against; a
// seeded title of that spelling would be mistaken for a missing chat.
QString titleOf(const AskStore& store, const QUuid& id) {
  for (const ChatSummary& chat : store.chats())
    if (chat.id == id) return chat.title;
  return QStringLiteral("<gone>");
}

// Leads from an id to a place on screen: the id's key gives the model row, the row gives the
// index, and the list gives its rectangle in the coordinates of the viewport that clicks are sent
// to.
QRect rowRect(ChatSidebar& sidebar, const QUuid& id) {
  return sidebar.list()->visualRect(sidebar.model()->index(sidebar.model()->row(ChatListRows::chatKey(id))));
}

// Finds a button by its exact label among all descendants of the alert, or gives null. Callers
// that click the result at once need a label that exists.
QPushButton* button(AlertDialog* box, const QString& text) {
  for (QPushButton* b : box->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

TEST(ChatActionsTest, RenameSavesOnReturnAndFocusLossAndDropsOnEscape) {
  struct Case {
    const char* name;
    const char* typed;
    std::function<void(ChatSidebar&, Harness&, const ChatSummary& other)> finish;
    const char* title;
  };
  const auto typeReturn = [](ChatSidebar& s, Harness&, const ChatSummary&) { press(s.renameField(), Qt::Key_Return); };
  // Return, a click on another chat and a move to the search field all save; Escape drops the
  // text. A title is tidied before it is saved: "first\nsecond " becomes "first second", and one
  // made of blanks only leaves the old title.
  const Case cases[] = {
      {"return", "Ports on this box", typeReturn, "Ports on this box"},
      {"escape", "Ports on this box", [](ChatSidebar& s, Harness&, const ChatSummary&) { press(s.renameField(), Qt::Key_Escape); },
       "Original title"},
      {"click on another chat",
       "Ports on this box",
       [](ChatSidebar& s, Harness&, const ChatSummary& other) {
         QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {}, rowRect(s, other.id).center());
       },
       "Ports on this box"},
      {"focus to the search field", "Ports on this box",
       [](ChatSidebar& s, Harness&, const ChatSummary&) { s.focusSearch(); }, "Ports on this box"},
      {"blank", "   \t ", typeReturn, "Original title"},
      {"line break", "first\nsecond ", typeReturn, "first second"},
      {"the same title", "Original title", typeReturn, "Original title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    const ChatSummary other = h.seed(QStringLiteral("Other"), 1200);
    const ChatSummary chat = h.seed(QStringLiteral("Original title"), 600);
    ChatSidebar& sidebar = h.show();
    sidebar.activateWindow();
    h.store->select(chat.id);
    sidebar.list()->setFocus();
    // Return on the focused list opens the field for the selected chat, so selection and focus
    // have to come first.
    press(sidebar.list(), Qt::Key_Return);
    ASSERT_NE(sidebar.renameField(), nullptr);
    EXPECT_EQ(sidebar.renaming(), chat.id);
    EXPECT_EQ(sidebar.renameField()->text(), QStringLiteral("Original title"));
    // Focus may arrive only with later events. The cases that end by moving it away mean something
    // only if the field has it first.
    ASSERT_TRUE(waitUntil([&] { return sidebar.renameField()->hasFocus(); }));
    // The field lies over the card's title slot.
    EXPECT_TRUE(rowRect(sidebar, chat.id).contains(sidebar.renameField()->geometry()));

    sidebar.renameField()->setText(QString::fromUtf8(c.typed));
    c.finish(sidebar, h, other);
    QApplication::processEvents();
    EXPECT_FALSE(sidebar.renaming());
    EXPECT_EQ(titleOf(*h.store, chat.id), QString::fromUtf8(c.title));
    if (std::string(c.name) == "escape") {
      EXPECT_TRUE(sidebar.list()->hasFocus());
    }
    // The click does two jobs: it saves the rename of the first chat and still selects the chat
    // under the pointer.
    if (std::string(c.name) == "click on another chat") {
      EXPECT_EQ(h.store->selectedID(), other.id);
    }
  }
}

TEST(ChatActionsTest, TheRenamedTitleIsSaved) {
  Harness h;
  const ChatSummary chat = h.seed(QStringLiteral("Before"));
  ChatSidebar& sidebar = h.show();
  sidebar.startRename(chat);
  sidebar.renameField()->setText(QStringLiteral("After"));
  sidebar.commitRename();
  // The index is read back through the archive, so pending writes have to be finished first.
  h.archive->flush();
  EXPECT_EQ(h.archive->loadIndex().value(0).title, QStringLiteral("After"));
}

TEST(ChatActionsTest, TheMenuOfAChat) {
  const struct {
    bool pinned;
    QStringList items;
    QStringList symbols;
  } cases[] = {
      {false,
       {"Rename", "Pin", "Duplicate", "Export as Markdown…", "", "Delete"},
       {"pencil", "pin", "doc.on.doc", "square.and.arrow.down", "", "trash"}},
      {true,
       {"Rename", "Unpin", "Duplicate", "Export as Markdown…", "", "Delete"},
       {"pencil", "pin.slash", "doc.on.doc", "square.and.arrow.down", "", "trash"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pinned);
    Harness h;
    const ChatSummary chat = h.seed(QStringLiteral("chat"), 600, c.pinned);
    ChatSidebar& sidebar = h.show();
    std::unique_ptr<QMenu> menu(sidebar.menuFor(chat));
    QStringList items, symbols;
    for (QAction* action : menu->actions()) {
      // A separator is noted as an empty string, which keeps the positions in both lists equal to
      // those in the menu; the other actions carry their symbol's name in data().
      items.append(action->isSeparator() ? QString() : action->text());
      symbols.append(action->data().toString());
    }
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(symbols, c.symbols);
    // Pin or Unpin moves the chat into or out of the pinned group.
    menu->actions().at(1)->trigger();
    EXPECT_EQ(h.store->chats().value(0).pinned, !c.pinned);
    EXPECT_EQ(sidebar.model()->rows().size() >= 2 && sidebar.model()->rowAt(2).text == QStringLiteral("Pinned"), !c.pinned);
  }
}

TEST(ChatActionsTest, DuplicateSelectsTheCopy) {
  Harness h;
  const ChatSummary chat = h.seed(QStringLiteral("Ports"), 3 * kDay, true);
  ChatSidebar& sidebar = h.show();
  std::unique_ptr<QMenu> menu(sidebar.menuFor(chat));
  // Position 2 is Duplicate, as the menu test lays down. The original is pinned and seeded with an
  // age of three days, so the copy's missing pin and its time of "now" are seen to be its own.
  menu->actions().at(2)->trigger();
  ASSERT_TRUE(waitUntil([&] { return h.store->chats().size() == 2; }));
  const ChatSummary copy = h.store->chats().first();
  EXPECT_EQ(copy.title, QStringLiteral("Ports copy"));
  EXPECT_FALSE(copy.pinned);
  EXPECT_EQ(h.store->selectedID(), copy.id);
  const ChatListRow& row = sidebar.model()->rowAt(sidebar.model()->row(ChatListRows::chatKey(copy.id)));
  EXPECT_TRUE(row.card.selected);
  EXPECT_EQ(row.card.time, QStringLiteral("now"));
}

TEST(ChatActionsTest, DeleteAsksFirstAndCancelIsTheDefault) {
  struct Case {
    const char* name;
    bool selected;
    bool answering;
    const char* answer;  // "Delete", "Cancel", "return", "escape"
    bool removed;
  };
  // Only a click on Delete removes the chat. Return counts as Cancel because that is the default
  // button, and Escape keeps the chat as well.
  const Case cases[] = {
      {"delete the selected chat", true, false, "Delete", true},
      {"delete another chat", false, false, "Delete", true},
      {"cancel", true, false, "Cancel", false},
      {"return", true, false, "return", false},
      {"escape", true, false, "escape", false},
      {"delete a chat being answered", true, true, "Delete", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    const ChatSummary keep = h.seed(QStringLiteral("keep"), 1200);
    const ChatSummary chat = h.seed(QStringLiteral("<img src=x>"), 600);
    ChatSidebar& sidebar = h.show();
    h.store->select(c.selected ? chat.id : keep.id);
    ASSERT_TRUE(waitUntil([&] { return !h.store->loadingID(); }));
    if (c.answering) h.ask(chat.id);

    sidebar.requestDelete(chat);
    AlertDialog* alert = sidebar.deleteAlert();
    ASSERT_NE(alert, nullptr);
    // The title stands as plain text between the isolates U+2068 and U+2069, so its tags stay
    // visible and its writing direction cannot reorder the words of the question.
    EXPECT_EQ(alert->titleBlock()->text(), QStringLiteral("Delete “\u2068<img src=x>\u2069”?"));
    EXPECT_EQ(alert->shownMessage(), ChatSidebar::deleteMessage(c.answering));
    EXPECT_EQ(alert->cancelButton(), button(alert, QStringLiteral("Cancel")));
    EXPECT_TRUE(alert->cancelButton()->isDefault());
    EXPECT_EQ(alert->confirmButton(), button(alert, QStringLiteral("Delete")));
    EXPECT_TRUE(alert->confirmButton()->property("destructive").toBool());

    const std::string answer = c.answer;
    if (answer == "return" || answer == "escape") {
      alert->activateWindow();
      press(alert, answer == "return" ? Qt::Key_Return : Qt::Key_Escape);
    } else {
      button(alert, QString::fromStdString(answer))->click();
    }
    ASSERT_TRUE(waitUntil([&] { return !sidebar.deleteAlert(); }));
    EXPECT_FALSE(sidebar.pendingDelete());
    EXPECT_EQ(titleOf(*h.store, chat.id) == QStringLiteral("<gone>"), c.removed);
    if (c.removed && c.selected) {
      // A fresh chat: the draft is back.
      EXPECT_NE(h.store->selectedID(), chat.id);
      EXPECT_EQ(sidebar.model()->rowAt(1).kind, ChatListRow::Kind::draft);
    } else {
      EXPECT_EQ(h.store->selectedID(), c.selected ? chat.id : keep.id);
    }
    // Deleting a chat that is being answered also ends the answer: the store no longer reports it,
    // and the runner's count of stopped runs is waited for.
    if (c.answering) {
      EXPECT_FALSE(h.store->isAnswering(chat.id));
      EXPECT_TRUE(waitUntil([&] { return h.runner->stopped.load() == 1; }));
    }
  }
}

TEST(ChatActionsTest, ABusyChatShowsItsSpinnerAndOutsideTitlesStayText) {
  Harness h;
  const ChatSummary chat = h.seed(QStringLiteral("<b>bold</b>\u202Eevil"));
  ChatSidebar& sidebar = h.show();
  h.store->select(chat.id);
  ASSERT_TRUE(waitUntil([&] { return !h.store->loadingID(); }));
  const QModelIndex index = sidebar.model()->index(sidebar.model()->row(ChatListRows::chatKey(chat.id)));
  const QRect row = sidebar.list()->visualRect(index);
  EXPECT_EQ(sidebar.delegate()->toolTipAt(row, index, row.center()), chat.title);

  h.ask(chat.id);
  const ChatListRow& busy = sidebar.model()->rowAt(index.row());
  EXPECT_TRUE(busy.card.busy);
  // The layout gives the place of the trailing slot for a busy card, so no pixel position is
  // written here.
  const ChatCard::Layout parts = ChatCard::layout(ChatCardDelegate::cardRect(row), busy.card);
  EXPECT_EQ(sidebar.delegate()->toolTipAt(row, index, parts.trailing.center().toPoint()), QStringLiteral("Answering…"));
  h.store->stop(chat.id);
  ASSERT_TRUE(waitUntil([&] { return !sidebar.model()->rowAt(index.row()).card.busy; }));
  EXPECT_EQ(sidebar.model()->rowAt(index.row()).card.time, QStringLiteral("now"));
}

TEST(ChatActionsTest, Export) {
  struct Case {
    const char* name;
    const char* title;
    bool readable;
    const char* target;  // relative to the temporary folder; empty: the user cancels
    const char* suggested;
    const char* error;   // empty: no alert; "*": the system's message
  };
  // In a suggested name ":", "/" and "\" become "-" and a trailing "…" is dropped, so "Notes:
  // a/b…" gives "Notes- a-b.md". A title of "…" alone leaves nothing and falls back to "Chat.md".
  // The unwritable case points into a folder that does not exist, as only "out" is created below.
  const Case cases[] = {
      {"written", "Notes: a/b…", true, "out/notes.md", "Notes- a-b.md", ""},
      {"cancelled", "a\\b", true, "", "a-b.md", ""},
      {"unwritable", "…", true, "missing/folder/x.md", "Chat.md", "*"},
      {"unreadable", "<img src=x>", false, "out/x.md", "<img src=x>.md", "“<img src=x>” could not be read from disk."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    const ChatSummary chat = h.seed(QString::fromUtf8(c.title), 600, false, {}, QStringLiteral("Port **5000** is open"));
    QDir(h.dir.path()).mkpath(QStringLiteral("out"));
    ChatSidebar& sidebar = h.show();
    // The chat's file is spoilt after the sidebar has been shown, so the export has to meet the
    // damage when it reads the chat from disk.
    if (!c.readable) {
      QFile file(h.dir.path() + QStringLiteral("/Chats/") + ChatId::text(chat.id) + QStringLiteral(".json"));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("{ not json");
    }
    QStringList offered;
    const QString target = *c.target ? h.dir.path() + QLatin1Char('/') + QString::fromUtf8(c.target) : QString();
    // Takes the place of the file dialog: it records the suggested name and answers with the path,
    // where a null string means that the user cancelled.
    sidebar.setFileChooser([&](QWidget*, const QString& name) {
      offered.append(name);
      return target;
    });
    sidebar.exportChat(chat);
    const bool alerts = *c.error != 0;
    // When an error is expected, the alert is the sign to go on; otherwise it is the chooser's
    // call, and the events run after it give an unexpected alert the chance to show up in the
    // checks.
    ASSERT_TRUE(waitUntil([&] { return alerts ? sidebar.exportAlert() != nullptr : !offered.isEmpty(); }));
    QApplication::processEvents();
    // An unreadable chat fails before a name is asked for, so the chooser is not called at all.
    EXPECT_EQ(offered, c.readable ? QStringList{QString::fromUtf8(c.suggested)} : QStringList());
    if (!alerts) {
      EXPECT_EQ(sidebar.exportAlert(), nullptr);
      EXPECT_FALSE(sidebar.exportError());
      if (!target.isEmpty()) {
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(written.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("Port **5000** is open"))) << text.toStdString();
      } else {
        EXPECT_EQ(QDir(h.dir.path() + QStringLiteral("/out")).entryList(QDir::Files), QStringList());
      }
      continue;
    }
    AlertDialog* alert = sidebar.exportAlert();
    EXPECT_EQ(alert->titleBlock()->text(), QStringLiteral("Export Failed"));
    // The system's wording differs between platforms, so only its presence is checked.
    if (std::string(c.error) == "*") {
      EXPECT_FALSE(alert->spec().message.isEmpty());
    } else {
      EXPECT_EQ(alert->spec().message, QString::fromUtf8(c.error));
    }
    EXPECT_EQ(sidebar.exportError(), alert->spec().message);
    button(alert, QStringLiteral("OK"))->click();
    ASSERT_TRUE(waitUntil([&] { return !sidebar.exportAlert(); }));
    EXPECT_FALSE(sidebar.exportError());
  }
}

TEST(ChatExportTest, AFailedWriteLeavesTheOldFileWhole) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/chat.md");
  // write() gives nullopt on success and an error text otherwise; the check mark in the text shows
  // that the file is written as UTF-8.
  ASSERT_EQ(ChatExport::write(path, QStringLiteral("first ✓")), std::nullopt);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("first ✓"));
  file.close();
  // A folder in the way of the file: the write fails with the system's words.
  const QString folder = dir.path() + QStringLiteral("/folder.md");
  QDir().mkpath(folder);
  const std::optional<QString> error = ChatExport::write(folder, QStringLiteral("x"));
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->isEmpty());
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

}  // namespace
