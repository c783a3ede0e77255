/*
 * Tests the process context menu against a store built by StoreHarness: which actions are enabled
 * for an entry, and what triggering them changes. The first test builds one menu per table row
 * from hand-made entries. The second takes its entry from a refreshed scan, then checks the
 * clipboard and the store's pending kill request.
 */
#include <QClipboard>
#include <QGuiApplication>

#include <sys/stat.h>

#include "viewmodels/StoreFixture.h"
#include "views/kit/ProcessActionsMenu.h"

using namespace storetest;

namespace {

// Finds an action by its exact text, ellipsis included, and returns null when none matches. The
// tests dereference the result at once, so a relabelled action needs the same change in their
// calls.
QAction* item(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions())
    if (action->text() == text) return action;
  return nullptr;
}

// Reveal is offered for a path that leads to the process's image only (RevealablePath).
TEST(ProcessActionsMenu, EnablesByPidAndPath) {
  StoreHarness h;  // the store's own pid is 4242
  h.make();
  const QString file = h.dir.filePath(QStringLiteral("program"));
  QFile made(file);
  ASSERT_TRUE(made.open(QIODevice::WriteOnly));
  made.close();
  struct stat info{};
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
  // Device and inode come from the real file, so this identity matches what the path leads to.
  const ImageIdentity image{quint64(info.st_dev), quint64(info.st_ino), 0, 0, 0};
  ImageIdentity another = image;
  ++another.inode;
  struct Case {
    qint32 pid;
    std::optional<QString> path;
    std::optional<ImageIdentity> image;
    bool killable;
    bool revealable;
  };
  // Pids 0, 1 and the store's own 4242 cannot be killed. Reveal needs a path whose file matches
  // the entry's identity: it is off for another inode, for a memfd path and for a file that was
  // never created.
  const Case cases[] = {{0, std::nullopt, std::nullopt, false, false},
                        {1, file, image, false, true},
                        {4242, file, another, false, false},
                        {4021, std::nullopt, std::nullopt, true, false},
                        {4022, QStringLiteral("/memfd:demo"), image, true, false},
                        {4023, h.dir.filePath(QStringLiteral("gone")), std::nullopt, true, false}};
  for (const Case& c : cases) {
    ProcessEntry entry = process(c.pid, QStringLiteral("p"), 501, c.path);
    entry.image = c.image;
    ProcessActionsMenu menu(*h.store, entry);
    EXPECT_EQ(item(menu, "Terminate…")->isEnabled(), c.killable) << c.pid;
    EXPECT_EQ(item(menu, "Force Quit…")->isEnabled(), c.killable) << c.pid;
    EXPECT_TRUE(item(menu, "Copy PID")->isEnabled());
    EXPECT_EQ(item(menu, "Copy Path")->isEnabled(), c.path.has_value());
    EXPECT_EQ(item(menu, "Reveal in File Manager")->isEnabled(), c.revealable) << c.pid;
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
