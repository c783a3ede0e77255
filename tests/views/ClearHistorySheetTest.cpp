/*
 * Seeds an archive with pinned and unpinned chats, opens the sheet that clears history on a store
 * made from it, and checks what the sheet says and what is gone afterwards. Where a test builds
 * the sheet itself, the order is seed, make the store, build the sheet, then act. Sheet and test
 * share that store, so deletions and pin changes show on both sides. The last test lets the
 * sidebar open the sheet.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "views/ChatSidebarFixture.h"
#include "views/ask/ClearHistorySheet.h"

using namespace sidebartest;
using testsupport::waitUntil;

namespace {

// Sorted so that comparisons don't depend on the order the store lists its chats in; expected
// lists must be ascending too.
QStringList titles(const AskStore& store) {
  QStringList out;
  for (const ChatSummary& chat : store.chats()) out.append(chat.title);
  out.sort();
  return out;
}

TEST(ClearHistorySheetTest, CountsTextsAndWhatIsDeleted) {
  const struct {
    const char* name;
    int unpinned, pinned;
    const char* message;
    const char* box;  // empty: no checkbox
    bool enabled;
    // Null where there is no box to tick, which drops the ticked pass: the five rows make seven
    // runs, two each for the first two.
    const char* tickedMessage;
  } cases[] = {
      {"five, two pinned", 3, 2, "3 chats are deleted from this computer. This can't be undone.", "Also delete 2 pinned chats",
       true, "5 chats are deleted from this computer. This can't be undone."},
      {"one pinned", 0, 1, "Only pinned chats are saved, and they are kept.", "Also delete the pinned chat", false,
       "1 chat is deleted from this computer. This can't be undone."},
      {"two unpinned", 2, 0, "2 chats are deleted from this computer. This can't be undone.", "", true, nullptr},
      {"one unpinned", 1, 0, "1 chat is deleted from this computer. This can't be undone.", "", true, nullptr},
      {"none", 0, 0, "Only pinned chats are saved, and they are kept.", "", false, nullptr},
  };
  for (const auto& c : cases) {
    for (const bool tick : {false, true}) {
      if (tick && !c.tickedMessage) continue;
      SCOPED_TRACE(std::string(c.name) + (tick ? ", ticked" : ""));
      Harness h;
      for (int i = 0; i < c.unpinned; ++i) h.seed(QStringLiteral("u%1").arg(i), 600 + i);
      for (int i = 0; i < c.pinned; ++i) h.seed(QStringLiteral("p%1").arg(i), 900 + i, true);
      AskStore& store = h.makeStore();
      ClearHistorySheet sheet(store);
      sheet.show();
      EXPECT_FALSE(sheet.includePinned());
      EXPECT_EQ(sheet.messageLabel()->text(), QString::fromUtf8(c.message));
      EXPECT_EQ(sheet.messageLabel()->textFormat(), Qt::PlainText);
      // Asked after show(), because a child of a hidden window is not visible. An empty box text
      // starts with the character 0, so no box is expected.
      EXPECT_EQ(sheet.pinnedBox()->isVisible(), *c.box != 0);
      if (*c.box) {
        EXPECT_EQ(sheet.pinnedBox()->text(), QString::fromUtf8(c.box));
      }
      EXPECT_EQ(sheet.clearButton()->isEnabled(), c.enabled);
      if (tick) {
        sheet.pinnedBox()->setChecked(true);
        EXPECT_EQ(sheet.messageLabel()->text(), QString::fromUtf8(c.tickedMessage));
        EXPECT_TRUE(sheet.clearButton()->isEnabled());
      }
      // The unticked runs of "one pinned" and "none" end here: a disabled button ignores click(),
      // so there is no outcome to check.
      if (!sheet.clearButton()->isEnabled()) continue;
      sheet.clearButton()->click();
      EXPECT_EQ(sheet.result(), QDialog::Accepted);
      QStringList left;
      if (!tick)
        for (int i = 0; i < c.pinned; ++i) left.append(QStringLiteral("p%1").arg(i));
      EXPECT_EQ(titles(store), left);
      // Gone from the archive too.
      h.archive->flush();
      EXPECT_EQ(h.archive->loadIndex().size(), left.size());
    }
  }
}

TEST(ClearHistorySheetTest, EscapeCancelAndReturnDeleteNothing) {
  for (const char* how : {"escape", "cancel", "return"}) {
    SCOPED_TRACE(how);
    Harness h;
    h.seed(QStringLiteral("a"));
    h.seed(QStringLiteral("b"));
    AskStore& store = h.makeStore();
    ClearHistorySheet sheet(store);
    sheet.show();
    sheet.activateWindow();
    if (std::string(how) == "cancel") {
      sheet.cancelButton()->click();
    } else {
      press(&sheet, std::string(how) == "escape" ? Qt::Key_Escape : Qt::Key_Return);
    }
    // Rejected is 0, which a dialog also reports before it has finished, so the visibility check
    // below is what proves that the key or button closed it.
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(titles(store), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  }
}

TEST(ClearHistorySheetTest, ARunningQuestionIsStoppedAndPinnedChatsStay) {
  Harness h;
  const ChatSummary running = h.seed(QStringLiteral("running"));
  h.seed(QStringLiteral("idle"));
  h.seed(QStringLiteral("kept"), 600, true);
  AskStore& store = h.makeStore();
  store.select(running.id);
  // Selecting starts a load, so the question is asked only once no chat is loading any more.
  ASSERT_TRUE(waitUntil([&] { return !store.loadingID(); }));
  h.ask(running.id);
  ASSERT_TRUE(store.isAnswering(running.id));

  ClearHistorySheet sheet(store);
  sheet.clearButton()->click();
  EXPECT_EQ(titles(store), QStringList{QStringLiteral("kept")});
  EXPECT_FALSE(store.isAnswering(running.id));
  // The store must stop reporting the answer at once, while the runner's count is polled because
  // it may rise later; exactly one stop is expected.
  EXPECT_TRUE(waitUntil([&] { return h.runner->stopped.load() == 1; }));
  // The removed selection gives way to a fresh chat.
  EXPECT_NE(store.selectedID(), running.id);
}

TEST(ClearHistorySheetTest, TheCountsFollowTheStoreWhileOpen) {
  Harness h;
  const ChatSummary a = h.seed(QStringLiteral("a"));
  h.seed(QStringLiteral("b"));
  AskStore& store = h.makeStore();
  ClearHistorySheet sheet(store);
  sheet.show();
  EXPECT_FALSE(sheet.pinnedBox()->isVisible());
  // Two unpinned chats become one of each. The texts are read without running the event loop, so
  // the sheet has to update within this call.
  store.togglePin(a.id);
  EXPECT_EQ(sheet.messageLabel()->text(), QStringLiteral("1 chat is deleted from this computer. This can't be undone."));
  EXPECT_TRUE(sheet.pinnedBox()->isVisible());
  EXPECT_EQ(sheet.pinnedBox()->text(), QStringLiteral("Also delete the pinned chat"));
  // Removing the pinned chat hides the box but leaves the message as it was, since b is still the
  // one unpinned chat.
  store.remove({a.id});
  EXPECT_FALSE(sheet.pinnedBox()->isVisible());
  EXPECT_EQ(sheet.messageLabel()->text(), QStringLiteral("1 chat is deleted from this computer. This can't be undone."));
}

TEST(ClearHistorySheetTest, TheSidebarsSheetStartsClearEachTime) {
  Harness h;
  h.seed(QStringLiteral("a"), 600, true);
  h.seed(QStringLiteral("b"));
  ChatSidebar& sidebar = h.show();
  sidebar.clearHistoryButton()->click();
  ASSERT_NE(sidebar.clearSheet(), nullptr);
  sidebar.clearSheet()->pinnedBox()->setChecked(true);
  sidebar.clearSheet()->cancelButton()->click();
  // The sidebar may let go of the sheet later than the click; without the wait, the next checks
  // could meet the old, ticked sheet.
  ASSERT_TRUE(waitUntil([&] { return sidebar.clearSheet() == nullptr; }));
  sidebar.clearHistoryButton()->click();
  ASSERT_NE(sidebar.clearSheet(), nullptr);
  EXPECT_FALSE(sidebar.clearSheet()->includePinned());
  sidebar.clearSheet()->clearButton()->click();
  ASSERT_TRUE(waitUntil([&] { return sidebar.clearSheet() == nullptr; }));
  EXPECT_EQ(titles(*h.store), QStringList{QStringLiteral("a")});
}

}  // namespace
