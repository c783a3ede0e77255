/*
 * Builds a folder of unit files with awkward names, contents and file types, runs the scanner over
 * it, then checks the list of definitions, the raw text of chosen items and the names handed to
 * the fake systemctl. The scanner's environment is process-wide, so the test swaps in its own and
 * puts the saved one back before it checks the results. Expected rows are matched to items by
 * index, so the order of the list is tested too.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/LaunchItemScanner.h"

namespace {

// The path is taken as bytes because some names here are not valid UTF-8. A failed open or a short
// write returns false, so the ASSERT_TRUE around a call stops the test before it scans a
// half-built folder.
bool writeNative(const QByteArray& path, const QByteArray& bytes) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
  ::close(fd);
  return ok;
}

// The padding lands in a comment line, so it changes the size of the file but not the unit it
// defines.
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
  // A lone 0xe9 byte is not valid UTF-8, so the decoded label shows U+FFFD in its place.
  ASSERT_TRUE(writeNative(folder + "/caf\xe9-latin1.service", unit("/bin/latin1")));
  ASSERT_TRUE(writeNative(folder + "/big.service", unit("/bin/big", QByteArray(1536 * 1024, 'x'))));
  ASSERT_TRUE(writeNative(folder + "/has space.service", unit("/bin/space")));
  // The single quotes hold the markup together as the first word. The next word starts with the
  // bytes of U+202E, and its double quotes are dropped in parsing.
  ASSERT_TRUE(writeNative(folder + "/markup.service", unit("'<b>bold</b>' \xe2\x80\xae\"rtl\" \xff\xfe")));
  ASSERT_EQ(::mkfifo((folder + "/fifo.service").constData(), 0644), 0);
  ASSERT_TRUE(writeNative(QFile::encodeName(elsewhere) + "/linked.service", unit("/bin/linked")));
  ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/linked.service"), units + QStringLiteral("/linked.service")));
  ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/gone.service"), units + QStringLiteral("/gone.service")));
  // The FIFO lies outside the scanned folder, so the scanner must look at the link's target to
  // learn what it is.
  ASSERT_EQ(::mkfifo((QFile::encodeName(elsewhere) + "/piped.service").constData(), 0644), 0);
  ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/piped.service"), units + QStringLiteral("/piped.service")));
  // No permission: only an account that is not root is refused.
  ASSERT_TRUE(writeNative(folder + "/secret.service", unit("/bin/secret")));
  ASSERT_EQ(::chmod((folder + "/secret.service").constData(), 0), 0);
  const bool root = ::geteuid() == 0;

  LaunchItemScanner::Environment env;
  env.folders.folders = {{units, LaunchItemKind::agent, LaunchItemScope::user, false}};
  env.systemctl = testsupport::fixture(QStringLiteral("tools/systemctl"));
  QTemporaryDir log;
  qputenv("FAKE_SYSTEMCTL_LOG", log.filePath(QStringLiteral("calls")).toUtf8());
  const auto saved = LaunchItemScanner::environment();
  LaunchItemScanner::setEnvironment(env);
  const QList<LaunchItem> items = LaunchItemScanner::definitions();
  // The returned state is dropped: the call is made for the log it leaves. The items stay
  // unmerged, so their state texts say that no manager answered.
  LaunchItemScanner::liveState(items);
  // Done before the next ASSERT, since a failed one returns from the test and would leave this
  // environment to later tests.
  LaunchItemScanner::setEnvironment(saved);
  qunsetenv("FAKE_SYSTEMCTL_LOG");

  // Every file is listed; one that cannot be read says why, and a FIFO is never opened (the scan would block).
  struct Case {
    const char* label;
    const char* unreadable;
    const char* state;
  };
  const QList<Case> cases{
      {"big.service", "", "too large"},
      {"caf\uFFFD-latin1.service", "", "static, state unknown: no service manager answered"},
      {"fifo.service", "a FIFO", "unreadable (a FIFO)"},
      {"gone.service", "a dangling link", "unreadable (a dangling link)"},
      {"has space.service", "", "static, state unknown: no service manager answered"},
      {"linked.service", "", "linked, state unknown: no service manager answered"},
      {"markup.service", "", "static, state unknown: no service manager answered"},
      {"piped.service", "a FIFO", "unreadable (a FIFO)"},
      {"secret.service", root ? "" : "permission denied",
       root ? "static, state unknown: no service manager answered" : "unreadable (permission denied)"},
  };
  // The loop below indexes items by the rows of the table, so a different size must stop the test
  // here.
  ASSERT_EQ(items.size(), cases.size());
  for (qsizetype i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_EQ(items[i].label, QString::fromUtf8(cases[i].label));
    EXPECT_EQ(items[i].unreadable, QString::fromUtf8(cases[i].unreadable));
    EXPECT_EQ(items[i].stateText(), QString::fromUtf8(cases[i].state));
  }
  EXPECT_TRUE(items[0].tooLargeToRead);
  EXPECT_FALSE(items[0].program.has_value());
  EXPECT_EQ(items[1].program, QStringLiteral("/bin/latin1"));  // read by the name's bytes
  EXPECT_EQ(items[1].nativePlistPath(), folder + "/caf\xe9-latin1.service");
  EXPECT_EQ(items[5].program, QStringLiteral("/bin/linked"));  // a link under its own name is read through
  EXPECT_EQ(items[6].program, QStringLiteral("<b>bold</b>"));
  EXPECT_EQ(items[6].arguments.value(1), QStringLiteral("\u202Ertl"));

  const LaunchItemScanner::RawPlist big = LaunchItemScanner::rawPlistText(items[0].plistPath);
  EXPECT_FALSE(big.text.has_value());
  EXPECT_TRUE(big.tooLarge);
  const auto latin1 = LaunchItemScanner::rawPlistText(items[1].nativePlistPath());
  ASSERT_TRUE(latin1.text.has_value());
  EXPECT_TRUE(latin1.text->contains(QStringLiteral("/bin/latin1")));
  EXPECT_FALSE(LaunchItemScanner::rawPlistText(items[1].plistPath).text.has_value());  // the lossy name names no file
  // The same link gave its program to definitions() above: listing follows links, raw text does
  // not.
  EXPECT_FALSE(LaunchItemScanner::rawPlistText(items[5].plistPath).text.has_value());  // links are refused
  EXPECT_FALSE(LaunchItemScanner::rawPlistText(items[2].plistPath).text.has_value());  // so are FIFOs

  // Names systemd would refuse are not asked for, so they cannot fail the whole query.
  QFile calls(log.filePath(QStringLiteral("calls")));
  ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
  const QString made = QString::fromUtf8(calls.readAll());
  // Unreadable files are still asked for, as their names are valid; the names with a space or a
  // non-ASCII character drop out.
  EXPECT_TRUE(made.contains(
      QStringLiteral("[big.service][fifo.service][gone.service][linked.service][markup.service][piped.service][secret.service]\n")))
      << made.toStdString();
  EXPECT_FALSE(made.contains(QStringLiteral("space")));
  EXPECT_FALSE(made.contains(QStringLiteral("latin1")));
}

}  // namespace
