#include <QClipboard>
#include <QGuiApplication>

#include "viewmodels/StoreFixture.h"
#include "views/kit/ProcessActionsMenu.h"

using namespace storetest;

namespace {

QAction* item(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions())
    if (action->text() == text) return action;
  return nullptr;
}

TEST(ProcessActionsMenu, EnablesByPidAndPath) {
  StoreHarness h;  // the store's own pid is 4242
  h.make();
  struct Case {
    qint32 pid;
    std::optional<QString> path;
    bool killable;
  };
  const Case cases[] = {{0, std::nullopt, false}, {1, QStringLiteral("/sbin/init"), false},
                        {4242, QStringLiteral("/usr/bin/quorvane"), false}, {4021, std::nullopt, true}};
  for (const Case& c : cases) {
    ProcessActionsMenu menu(*h.store, process(c.pid, QStringLiteral("p"), 501, c.path));
    EXPECT_EQ(item(menu, "Terminate…")->isEnabled(), c.killable) << c.pid;
    EXPECT_EQ(item(menu, "Force Quit…")->isEnabled(), c.killable) << c.pid;
    EXPECT_TRUE(item(menu, "Copy PID")->isEnabled());
    EXPECT_EQ(item(menu, "Copy Path")->isEnabled(), c.path.has_value());
    EXPECT_EQ(item(menu, "Reveal in File Manager")->isEnabled(), c.path.has_value());
  }
}

TEST(ProcessActionsMenu, ActsThroughTheStoreAndTheClipboard) {
  StoreHarness h;
  h.setScan({process(4021, QStringLiteral("helper"), 501, QStringLiteral("/opt/helper"))});
  h.make();
  ASSERT_TRUE(h.refreshNow());
  ProcessActionsMenu menu(*h.store, h.store->processes().first());
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  item(menu, "Copy PID")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("4021"));
  item(menu, "Copy Path")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/opt/helper"));
  item(menu, "Force Quit…")->trigger();
  ASSERT_TRUE(h.store->pendingKill().has_value());
  EXPECT_EQ(h.store->pendingKill()->pid, 4021);
  EXPECT_TRUE(h.store->pendingKill()->force);
  EXPECT_TRUE(h.machine->signals_.isEmpty());  // only asked, not signalled
}

}  // namespace
