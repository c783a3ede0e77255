#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "services/BlockingDropIns.h"

namespace {

TEST(BlockingDropIns, EveryFolderSystemdReadsForAUnit) {
  EXPECT_EQ(BlockingDropIns::folderNames(QStringLiteral("a-b@x-y.service")),
            (QStringList{"a-b@x-y.service.d", "a-b@.service.d", "a-.service.d", "a-@x-y.service.d", "a-@.service.d",
                         "service.d"}));
  EXPECT_EQ(BlockingDropIns::folderNames(QStringLiteral("plain.timer")), (QStringList{"plain.timer.d", "timer.d"}));
  EXPECT_TRUE(BlockingDropIns::folderNames(QStringLiteral("noType")).isEmpty());
}

// A FIFO among the drop-ins would block whoever reads it; it is found from the listing alone (a
// reader that opened it would hang this test).
TEST(BlockingDropIns, AFifoOrSocketAmongTheDropInsIsFound) {
  QTemporaryDir dir;
  const QString user = dir.filePath(QStringLiteral("user"));
  const QString other = dir.filePath(QStringLiteral("system"));
  ASSERT_TRUE(QDir().mkpath(user + QStringLiteral("/plain.service.d")));
  ASSERT_TRUE(QDir().mkpath(user + QStringLiteral("/service.d")));
  ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/plain.service.d")));
  QFile conf(user + QStringLiteral("/plain.service.d/a.conf"));
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.close();
  const QList<LaunchFolder> folders{{user, LaunchItemKind::agent}, {other, LaunchItemKind::daemon}};
  EXPECT_EQ(BlockingDropIns::blockingEntry(QStringLiteral("plain.service"), folders, LaunchItemKind::agent), std::nullopt);

  // In the machine's folder: not the user manager's concern.
  const QString machineFifo = other + QStringLiteral("/plain.service.d/fifo.conf");
  ASSERT_EQ(::mkfifo(QFile::encodeName(machineFifo).constData(), 0600), 0);
  EXPECT_EQ(BlockingDropIns::blockingEntry(QStringLiteral("plain.service"), folders, LaunchItemKind::agent), std::nullopt);
  EXPECT_EQ(BlockingDropIns::blockingEntry(QStringLiteral("plain.service"), folders, LaunchItemKind::daemon), machineFifo);

  // In the type-wide folder every service is concerned; a link to a FIFO counts as one.
  const QString fifo = dir.filePath(QStringLiteral("elsewhere"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(fifo, user + QStringLiteral("/service.d/linked.conf")));
  const auto found = BlockingDropIns::blockingEntry(QStringLiteral("other.service"), folders, LaunchItemKind::agent);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, user + QStringLiteral("/service.d/linked.conf"));
  EXPECT_TRUE(BlockingDropIns::refusal(*found).startsWith(*found));
}

}  // namespace
