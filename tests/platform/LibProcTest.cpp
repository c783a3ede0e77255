/*
 * Checks how process facts are read from the text files and links of /proc. The first tests give
 * the parsers literal text, so the odd cases can be seen beside their results. The later ones go
 * through a KernelRoot that points at a folder laid out like the real tree, first a fixture and
 * then one written by the test. Throughout, a fact that cannot be read must stay distinct from one
 * that is zero or empty.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include "platform/LibProc.h"
#include "support/TestSupport.h"

namespace {
KernelRoot canned() { return KernelRoot::canned(testsupport::fixture("kernel")); }
// Pads a line with more fields, so that a bad line is not refused merely for being short.
const char* kTail = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
}  // namespace

// A process name may itself hold spaces and parentheses, so the name runs from the first opening
// parenthesis to the last closing one. In "4242 (we ) (ird) R 812" that gives the name "we ) (ird"
// and the parent 812; splitting at spaces would shift every later field.
TEST(LibProc, StatIsReadAfterTheLastParenthesis) {
  struct Case {
    QByteArray line;
    const char* comm;
    qint32 ppid;
    quint64 utime, startTicks, rss;
  };
  const Case cases[] = {
      {"812 (cupsd) S 1 812 812 0 -1 4194560 100 0 0 0 250 50 0 0 20 -5 3 0 5000 10000000 512\n", "cupsd", 1, 250,
       5000, 512},
      {"4242 (we ) (ird) R 812 1 1 0 -1 0 0 0 0 0 9000 1000 0 0 20 0 8 0 10000 50000 2048", "we ) (ird", 812, 9000,
       10000, 2048},
      {"7 (a b) S 2 0 0 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 3 0 -1", "a b", 2, 1, 3, 0},  // negative rss is none
      {"9 () S 1 0 0 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 3 0 4", "", 1, 1, 3, 4},
  };
  for (const Case& c : cases) {
    const auto stat = LibProc::parseStat(c.line);
    ASSERT_TRUE(stat.has_value()) << c.line.constData();
    EXPECT_EQ(stat->comm, QString::fromUtf8(c.comm));
    EXPECT_EQ(stat->ppid, c.ppid);
    EXPECT_EQ(stat->utime, c.utime);
    EXPECT_EQ(stat->startTicks, c.startTicks);
    EXPECT_EQ(stat->rssPages, c.rss);
  }
  // Refused are a line with too few fields, one without parentheses, an empty one, and one whose
  // pid is not a number.
  for (const QByteArray& bad : {QByteArray("812 (cupsd) S 1 812"), QByteArray("812 cupsd S 1"), QByteArray(""),
                                QByteArray("x (a) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21") + kTail})
    EXPECT_FALSE(LibProc::parseStat(bad).has_value()) << bad.constData();
}

// Either sign is enough: the flag bit 2097152 in the seventh value after the name, or parent pid
// 2. For example 2097216 is 2097152 + 64 and has the bit, while 4194368 lacks it and counts
// through its parent alone.
TEST(LibProc, KernelThreads) {
  struct Case {
    QByteArray line;
    bool kernelThread;
  };
  const Case cases[] = {
      {"2 (kthreadd) S 0 0 0 0 -1 2129984", true},            // PF_KTHREAD set
      {"57 (kworker/u8:1) I 2 0 0 0 -1 69238880", true},      // and a child of kthreadd
      {"58 (odd) I 2 0 0 0 -1 4194368", true},                // a child of kthreadd without the flag
      {"9 (ktrace) S 0 0 0 0 -1 2097216", true},              // the flag alone
      {"1 (systemd) S 0 1 1 0 -1 4194560", false},
      {"812 (kworker) S 1 812 812 0 -1 4194560", false},      // a kernel thread's name is not enough
  };
  for (const Case& c : cases) {
    // The rows stop at the flags, and the 15 values added here carry the line on to the resident
    // size, the last field parseStat is checked for.
    const auto stat = LibProc::parseStat(c.line + " 0 0 0 0 250 50 0 0 20 0 1 0 5 0 0");
    ASSERT_TRUE(stat.has_value()) << c.line.constData();
    EXPECT_EQ(stat->isKernelThread(), c.kernelThread) << c.line.constData();
  }
}

TEST(LibProc, EffectiveUidIsTheSecondNumber) {
  // The numbers are the real, effective, saved and file system ids. An effective id of 0 is root
  // and must not be confused with a missing line.
  EXPECT_EQ(LibProc::parseEffectiveUid("Name:\tx\nUid:\t1000\t0\t1000\t1000\nGid:\t1\n"), 0u);
  EXPECT_EQ(LibProc::parseEffectiveUid("Name:\tx\nUid:\t1000\t1001\t1000\t1000"), 1001u);
  EXPECT_FALSE(LibProc::parseEffectiveUid("Name:\tx\nGid:\t1\t2\n").has_value());
  // One number gives the real id alone, which must not stand in for the effective one.
  EXPECT_FALSE(LibProc::parseEffectiveUid("Name:\tx\nUid:\t1000\n").has_value());
}

TEST(LibProc, ReadsACannedProcessTree) {
  const KernelRoot root = canned();
  EXPECT_EQ(LibProc::pids(root), (QList<qint32>{1, 2, 3, 7, 812, 4242, 5000, 5001}));

  const auto fds = LibProc::fileDescriptors(812, root);
  ASSERT_TRUE(fds.has_value());
  // Descriptors 3 and 8 share socket 1001 and both are listed. The last value is the socket's
  // inode, and is 0 for the other kinds.
  const QList<FdInfo> expected{{0, FdKind::vnode, 0},       {3, FdKind::socket, 1001}, {4, FdKind::socket, 1002},
                               {5, FdKind::socket, 1003},  {6, FdKind::socket, 1004}, {7, FdKind::other, 0},
                               {8, FdKind::socket, 1001}};
  EXPECT_EQ(*fds, expected);
  // A process whose descriptors cannot be read gives no value, not an empty list.
  EXPECT_FALSE(LibProc::fileDescriptors(4242, root).has_value());
  EXPECT_EQ(LibProc::vnodePath(812, 0, root), QStringLiteral("/dev/null"));
  EXPECT_FALSE(LibProc::vnodePath(812, 3, root).has_value());

  const auto deleted = LibProc::executablePath(812, root);
  ASSERT_TRUE(deleted.has_value());
  // The path comes back without any deletion mark; that state is reported in the flag beside it.
  EXPECT_EQ(deleted->path, QStringLiteral("/usr/sbin/cupsd"));
  EXPECT_TRUE(deleted->deleted);
  EXPECT_FALSE(LibProc::executablePath(4242, root)->deleted);
  EXPECT_FALSE(LibProc::executablePath(5000, root).has_value());

  EXPECT_EQ(LibProc::firstArgument(812, root), QStringLiteral("/usr/sbin/cupsd"));
  // Process 5000 has an empty first argument and no readable stat, yet it still exists, as 5002
  // does not.
  EXPECT_EQ(LibProc::firstArgument(5000, root), QString());
  EXPECT_FALSE(LibProc::stat(5000, root).has_value());
  EXPECT_TRUE(LibProc::exists(5000, root));
  EXPECT_FALSE(LibProc::exists(5002, root));
}

// A file longer than the first read's room is read to its end, not cut where a read came back
// full; a short read ends it.
TEST(LibProc, FilesLongerThanOneReadAreReadWhole) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::filesystem::path folder = dir.path().toStdString() + "/proc/9";
  std::filesystem::create_directories(folder);
  const KernelRoot root = KernelRoot::canned(dir.path());
  // The lengths lie just below, at and just above 4096, and then far beyond it, where a read that
  // comes back full must be followed by another.
  for (const size_t length : {size_t(10), size_t(4095), size_t(4096), size_t(4097), size_t(70000)}) {
    const std::string argument(length, 'a');
    // Arguments end in a zero byte, so the first must stop before "--flag". Each stream is a
    // temporary that closes at the end of its statement, so the text is on disk before it is read.
    std::ofstream(folder / "cmdline", std::ios::trunc | std::ios::binary) << argument << '\0' << "--flag" << '\0';
    // The long filler line pushes Uid towards the end of the file, where a cut read would lose it.
    std::ofstream(folder / "status", std::ios::trunc) << "Name:\tx\n" << std::string(length, '#') << "\nUid:\t1\t2\t3\t4\n";
    EXPECT_EQ(LibProc::firstArgument(9, root), QString::fromStdString(argument)) << length;
    EXPECT_EQ(LibProc::effectiveUid(9, root), 2u) << length;
  }
}
