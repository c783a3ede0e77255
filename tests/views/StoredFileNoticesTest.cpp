/*
 * Brings about three storage troubles for real in a temporary folder and checks that the main
 * window shows one line for each. The code that meets a trouble is handed no window, and one
 * trouble arises on a worker thread, so the lines reach the bar through a model shared by the
 * whole process and the test has to wait for them. Notices and model both outlive a test, which is
 * why they are emptied before it starts and after it ends.
 */
#include <QAbstractButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <thread>

#include "platform/PrivateFiles.h"
#include "platform/StoredFileNotices.h"
#include "platform/UserDefaults.h"
#include "services/ChatArchive.h"
#include "viewmodels/StoreFixture.h"
#include "viewmodels/StoredFileNoticesModel.h"
#include "views/kit/NoticeLine.h"
#include "views/main/ContentView.h"
#include "views/main/MainWindow.h"
#include "views/main/StoredFileNoticeBar.h"

using namespace storetest;

namespace {

// Lines of earlier tests in this process are forgotten.
void forgetNotices() {
  StoredFileNotices::clear();
  // Synced after the clearing, so that the shared model takes over the empty state and not the old
  // lines.
  StoredFileNoticesModel::shared().sync();
}

bool showsLine(const StoredFileNoticeBar& bar, const QString& part) {
  for (const QString& line : bar.shown())
    if (line.contains(part)) return true;
  return false;
}

}  // namespace

// Each condition, brought about for real, is said by one line in the window, whatever thread
// found it; a line can be dismissed, and the bar takes no room without one.
TEST(StoredFileNotices, EachConditionIsSaidInTheWindow) {
  forgetNotices();
  StoreHarness h;
  h.setScan({process(10, "alpha")});
  h.make();
  h.store->setInterval(RefreshInterval::paused);
  MainWindow window(*h.store);
  window.show();
  StoredFileNoticeBar& bar = *window.content()->notices();
  EXPECT_TRUE(bar.isHidden());

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Declared outside the cases so that the first archive, and its lock, is still held when the
  // same folder is opened a second time.
  std::unique_ptr<ChatArchive> holder;
  struct Case {
    const char* name;
    std::function<void()> bring;
    QStringList said;  // parts of the one line
  };
  const Case cases[] = {
      {"a settings file that is not JSON, moved aside",
       [&] {
         QFile file(dir.path() + QStringLiteral("/broken.json"));
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         // The text stops before its closing braces, so it cannot be parsed as JSON.
         file.write("{\"version\": 1, \"values\": ");
         file.close();
         UserDefaults defaults(QStringLiteral("broken"), dir.path());
       },
       {QStringLiteral("broken.json.bad"), QStringLiteral("start afresh")}},
      {"chats in memory only while another process holds the lock",
       [&] {
         holder = ChatArchive::open(dir.path() + QStringLiteral("/Chats"), {});
         ASSERT_TRUE(holder != nullptr);
         EXPECT_TRUE(ChatArchive::open(dir.path() + QStringLiteral("/Chats"), {}) == nullptr);
       },
       {QStringLiteral("memory only"), dir.path() + QStringLiteral("/Chats")}},
      {"a folder the user made read-only, written by a worker",
       [&] {
         const QString folder = dir.path() + QStringLiteral("/kept");
         ASSERT_TRUE(PrivateFiles::ensureDirectory(folder));
         // 0500 lets the owner list and enter the folder but create nothing in it. The case gives
         // 0700 back at its end, so that it can be brought about again and the temporary folder
         // can be removed.
         ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
         std::thread([folder] { EXPECT_FALSE(PrivateFiles::writeAtomically(folder + QStringLiteral("/f.json"), "{}")); })
             .join();
         EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/f.json")));
         ::chmod(QFile::encodeName(folder).constData(), 0700);
       },
       {dir.path() + QStringLiteral("/kept"), QStringLiteral("read-only")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.bring();
    // The first part must be one that no other case's line contains, since it alone decides when
    // the wait ends.
    ASSERT_TRUE(testsupport::waitUntil([&] { return showsLine(bar, c.said.first()); }));
    for (const QString& part : c.said) EXPECT_TRUE(showsLine(bar, part)) << part.toStdString();
    EXPECT_FALSE(bar.isHidden());
  }
  EXPECT_EQ(bar.shown().size(), 3);

  // Said once: the same condition again adds no line.
  cases[2].bring();
  // Gives a second line the chance to arrive; without it the count could pass too early.
  QCoreApplication::processEvents();
  EXPECT_EQ(bar.shown().size(), 3);

  // Dismissed one by one, until the bar takes no room.
  for (int left = 3; left > 0; --left) {
    auto* line = bar.findChild<NoticeLine*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(line, nullptr);
    // A dismissed line may still be a child of the bar, only hidden, so the loop picks one that
    // can take a click.
    for (NoticeLine* l : bar.findChildren<NoticeLine*>(QString(), Qt::FindDirectChildrenOnly))
      if (!l->isHidden()) line = l;
    auto* cross = line->findChild<QAbstractButton*>(QStringLiteral("dismiss"));
    ASSERT_NE(cross, nullptr);
    QTest::mouseClick(cross, Qt::LeftButton);
    EXPECT_EQ(bar.shown().size(), left - 1);
  }
  EXPECT_TRUE(bar.isHidden());
  forgetNotices();
}
