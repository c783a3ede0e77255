#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include "services/LaunchItemScanner.h"

namespace {

QByteArray agentXml(const QByteArray& label, const QByteArray& padding = {}) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key><string>" + label +
         "</string><key>Program</key><string>/bin/true</string><key>Pad</key><string>" + padding +
         "</string></dict></plist>\n";
}

bool writeNative(const QByteArray& path, const QByteArray& bytes) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
  ::close(fd);
  return ok;
}

TEST(LaunchItemScannerHostileTest, EveryRegularListIsListedWhateverItsNameOrSize) {
  QTemporaryDir dir;
  const QString agents = dir.filePath(QStringLiteral("LaunchAgents"));
  ASSERT_TRUE(QDir().mkpath(agents));
  const QByteArray folder = QFile::encodeName(agents);
  ASSERT_TRUE(writeNative(folder + "/caf\xe9-latin1.plist", agentXml("com.example.latin1")));
  ASSERT_TRUE(writeNative(folder + "/com.example.big.plist", agentXml("com.example.big", QByteArray(1536 * 1024, 'x'))));
  ASSERT_TRUE(writeNative(folder + "/com.example.small.plist", agentXml("com.example.small")));

  LaunchItemScanner::Environment env;
  env.folders.userAgents = agents;
  const auto saved = LaunchItemScanner::environment();
  LaunchItemScanner::setEnvironment(env);
  QList<LaunchItem> items = LaunchItemScanner::definitions();
  LaunchItemScanner::setEnvironment(saved);

  std::sort(items.begin(), items.end(), [](const LaunchItem& a, const LaunchItem& b) { return a.label < b.label; });
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0].label, QStringLiteral("com.example.big"));  // from the file name
  EXPECT_TRUE(items[0].tooLargeToRead);
  EXPECT_FALSE(items[0].program.has_value());
  EXPECT_EQ(items[1].label, QStringLiteral("com.example.latin1"));  // read by the name's bytes
  EXPECT_EQ(items[1].program, QStringLiteral("/bin/true"));
  EXPECT_FALSE(items[1].tooLargeToRead);
  EXPECT_EQ(items[2].label, QStringLiteral("com.example.small"));

  const LaunchItemScanner::RawPlist big = LaunchItemScanner::rawPlistText(items[0].plistPath);
  EXPECT_FALSE(big.text.has_value());
  EXPECT_TRUE(big.tooLarge);
  // The name that is not UTF-8 is opened by its bytes; its shown text names no file.
  EXPECT_EQ(items[1].nativePlistPath(), folder + "/caf\xe9-latin1.plist");
  const LaunchItemScanner::RawPlist latin1 = LaunchItemScanner::rawPlistText(items[1].nativePlistPath());
  ASSERT_TRUE(latin1.text.has_value());
  EXPECT_TRUE(latin1.text->contains(QStringLiteral("com.example.latin1")));
  EXPECT_FALSE(LaunchItemScanner::rawPlistText(items[1].plistPath).text.has_value());
  const LaunchItemScanner::RawPlist small = LaunchItemScanner::rawPlistText(items[2].plistPath);
  ASSERT_TRUE(small.text.has_value());
  EXPECT_FALSE(small.tooLarge);
}

}  // namespace
