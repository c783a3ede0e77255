#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/LaunchItemScanner.h"

namespace {

bool writeNative(const QByteArray& path, const QByteArray& bytes) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
  ::close(fd);
  return ok;
}

QByteArray unit(const QByteArray& program, const QByteArray& padding = {}) {
  return "[Service]\nExecStart=" + program + "\n# " + padding + "\n";
}

TEST(LaunchItemScannerHostileTest, OddFilesAreListedReadOrLeftAsForAnyDefinition) {
  QTemporaryDir dir;
  const QString units = dir.filePath(QStringLiteral("units"));
  const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkpath(units));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  const QByteArray folder = QFile::encodeName(units);
  ASSERT_TRUE(writeNative(folder + "/caf\xe9-latin1.service", unit("/bin/latin1")));
  ASSERT_TRUE(writeNative(folder + "/big.service", unit("/bin/big", QByteArray(1536 * 1024, 'x'))));
  ASSERT_TRUE(writeNative(folder + "/has space.service", unit("/bin/space")));
  ASSERT_TRUE(writeNative(folder + "/markup.service", unit("'<b>bold</b>' \xe2\x80\xae\"rtl\" \xff\xfe")));
  ASSERT_EQ(::mkfifo((folder + "/fifo.service").constData(), 0644), 0);
  ASSERT_TRUE(writeNative(QFile::encodeName(elsewhere) + "/linked.service", unit("/bin/linked")));
  ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/linked.service"), units + QStringLiteral("/linked.service")));
  ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/gone.service"), units + QStringLiteral("/gone.service")));

  LaunchItemScanner::Environment env;
  env.folders.folders = {{units, LaunchItemKind::agent, LaunchItemScope::user, false}};
  env.systemctl = testsupport::fixture(QStringLiteral("tools/systemctl"));
  QTemporaryDir log;
  qputenv("FAKE_SYSTEMCTL_LOG", log.filePath(QStringLiteral("calls")).toUtf8());
  const auto saved = LaunchItemScanner::environment();
  LaunchItemScanner::setEnvironment(env);
  const QList<LaunchItem> items = LaunchItemScanner::definitions();
  LaunchItemScanner::liveState(items);
  LaunchItemScanner::setEnvironment(saved);
  qunsetenv("FAKE_SYSTEMCTL_LOG");

  QStringList labels;
  for (const LaunchItem& item : items) labels << item.label;
  // The FIFO and the dangling link cannot be read and are left out; the rest are listed.
  ASSERT_EQ(labels, (QStringList{QStringLiteral("big.service"), QStringLiteral("caf\uFFFD-latin1.service"),
                                 QStringLiteral("has space.service"), QStringLiteral("linked.service"),
                                 QStringLiteral("markup.service")}));
  EXPECT_TRUE(items[0].tooLargeToRead);
  EXPECT_FALSE(items[0].program.has_value());
  EXPECT_EQ(items[1].program, QStringLiteral("/bin/latin1"));  // read by the name's bytes
  EXPECT_EQ(items[1].nativePlistPath(), folder + "/caf\xe9-latin1.service");
  EXPECT_EQ(items[3].program, QStringLiteral("/bin/linked"));  // a link under its own name is read through
  EXPECT_EQ(items[4].program, QStringLiteral("<b>bold</b>"));
  EXPECT_EQ(items[4].arguments.value(1), QStringLiteral("\u202Ertl"));

  const LaunchItemScanner::RawPlist big = LaunchItemScanner::rawPlistText(items[0].plistPath);
  EXPECT_FALSE(big.text.has_value());
  EXPECT_TRUE(big.tooLarge);
  const auto latin1 = LaunchItemScanner::rawPlistText(items[1].nativePlistPath());
  ASSERT_TRUE(latin1.text.has_value());
  EXPECT_TRUE(latin1.text->contains(QStringLiteral("/bin/latin1")));
  EXPECT_FALSE(LaunchItemScanner::rawPlistText(items[1].plistPath).text.has_value());  // the lossy name names no file
  EXPECT_FALSE(LaunchItemScanner::rawPlistText(items[3].plistPath).text.has_value());  // links are refused

  // Names systemd would refuse are not asked for, so they cannot fail the whole query.
  QFile calls(log.filePath(QStringLiteral("calls")));
  ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
  const QString made = QString::fromUtf8(calls.readAll());
  EXPECT_TRUE(made.contains(QStringLiteral("[big.service][linked.service][markup.service]\n"))) << made.toStdString();
  EXPECT_FALSE(made.contains(QStringLiteral("space")));
  EXPECT_FALSE(made.contains(QStringLiteral("latin1")));
}

}  // namespace
