// The maps of a process read as the kernel writes them, hostile names included.
#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include "platform/ProcessMaps.h"

namespace {

// One maps text and what it should yield; paths and deleted run in parallel, one entry for each
// code file.
struct MapsCase {
  const char* name;
  QByteArray maps;
  QStringList paths;  // of the code files, in order
  QList<bool> deleted;
};

class ProcessMapsTest : public ::testing::TestWithParam<MapsCase> {};

// Both lists are compared whole, so an extra, missing or reordered file fails as well as a wrong
// name.
TEST_P(ProcessMapsTest, FindsTheExecutableFiles) {
  const MapsCase& c = GetParam();
  const QList<ProcessMaps::CodeFile> files = ProcessMaps::parse(c.maps);
  QStringList paths;
  QList<bool> deleted;
  for (const ProcessMaps::CodeFile& file : files) {
    paths << file.path;
    deleted << file.deleted;
  }
  EXPECT_EQ(paths, c.paths);
  EXPECT_EQ(deleted, c.deleted);
}

// A line counts if it is executable and names a file, so of the two sleep lines only the r-xp one
// does. The deleted mark is cut only at the end of a name. \012 is the kernel's octal form of a
// line break, while another backslash stays as it is. The malformed lines break the range, the
// device and the inode in turn, and /ok after them shows that parsing goes on.
INSTANTIATE_TEST_SUITE_P(
    Lines, ProcessMapsTest,
    ::testing::Values(
        MapsCase{"program_and_loader",
                 "55d0-55d1 r--p 00000000 fe:00 248056 /usr/bin/sleep\n"
                 "55d1-55d2 r-xp 00001000 fe:00 248056 /usr/bin/sleep\n"
                 "7f00-7f01 r-xp 00001000 fe:00 332383 /usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2\n",
                 {"/usr/bin/sleep", "/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2"},
                 {false, false}},
        MapsCase{"specials_and_anonymous_are_no_files",
                 "7f00-7f01 r-xp 00000000 00:00 0 [vdso]\n"
                 "7f02-7f03 rwxp 00000000 00:00 0 \n"
                 "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]\n",
                 {},
                 {}},
        MapsCase{"data_mappings_are_not_code",
                 "7f00-7f01 rw-p 00000000 fe:00 12 /home/u/data.bin\n", {}, {}},
        MapsCase{"deleted_file", "7f00-7f01 r-xp 00000000 fe:00 12 /tmp/x/prog (deleted)\n", {"/tmp/x/prog"}, {true}},
        MapsCase{"line_break_in_a_name", "7f00-7f01 r-xp 00000000 fe:00 12 /tmp/a\\012b.so\n", {"/tmp/a\nb.so"}, {false}},
        MapsCase{"spaces_in_a_name", "7f00-7f01 r-xp 00000000 fe:00 12 /tmp/a  b (deleted) c.so\n",
                 {"/tmp/a  b (deleted) c.so"}, {false}},
        MapsCase{"a_backslash_stays", "7f00-7f01 r-xp 00000000 fe:00 12 /tmp/a\\b.so\n", {"/tmp/a\\b.so"}, {false}},
        MapsCase{"malformed_lines_are_passed_over",
                 "garbage\n7f00 r-xp 0 fe:00 12 /x\n7f00-7f01 r-xp 0 zz:00 12 /y\n7f00-7f01 r-xp 0 fe:00 -1 /z\n"
                 "7f00-7f01 r-xp 00000000 fe:00 13 /ok\n",
                 {"/ok"},
                 {false}},
        MapsCase{"no_final_line_break", "7f00-7f01 r-xp 00000000 fe:00 13 /ok", {"/ok"}, {false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessMapsTest, TheDeviceIsTheKernelsEncoding) {
  const auto files = ProcessMaps::parse("7f00-7f01 r-xp 00000000 103:05 77 /usr/bin/x\n");
  ASSERT_EQ(files.size(), 1);
  // Both halves of the device are hexadecimal, so 103:05 is major 259 and minor 5; makedev joins
  // them in the form stat reports. The inode is decimal, the address hexadecimal again.
  EXPECT_EQ(files[0].device, quint64(makedev(0x103, 0x05)));
  EXPECT_EQ(files[0].inode, 77u);
  EXPECT_EQ(files[0].start, 0x7f00u);
}

// Thousands of mappings of a few files: each file once, the fingerprint independent of order.
TEST(ProcessMapsTest, ThousandsOfMappingsAreAFewFiles) {
  QByteArray maps, reversed;
  QList<QByteArray> lines;
  // Range i runs from 0x10000 + 2i to one above it, so no two ranges touch. Inode and name both
  // follow i % 7, which makes the 20000 lines seven files with inodes 100 to 106.
  for (int i = 0; i < 20000; ++i)
    lines << QByteArray::number(0x10000 + i * 2, 16) + '-' + QByteArray::number(0x10001 + i * 2, 16) +
                 " r-xp 00000000 fe:00 " + QByteArray::number(100 + i % 7) + " /usr/lib/lib" +
                 QByteArray::number(i % 7) + ".so\n";
  for (const QByteArray& line : lines) maps += line;
  // Read backwards, the seven files are met in a different order.
  for (qsizetype i = lines.size() - 1; i >= 0; --i) reversed += lines[i];
  const auto files = ProcessMaps::parse(maps);
  EXPECT_EQ(files.size(), 7);
  EXPECT_EQ(ProcessMaps::fingerprint(files), ProcessMaps::fingerprint(ProcessMaps::parse(reversed)));
  // Six of the seven files must give another value; a constant would pass the comparison above.
  EXPECT_NE(ProcessMaps::fingerprint(files), ProcessMaps::fingerprint(files.mid(1)));
  // Having no code files is a valid result, so its fingerprint must stay distinct from
  // kUnreadable.
  EXPECT_GT(ProcessMaps::fingerprint({}), ProcessMaps::kUnreadable);
}

TEST(ProcessMapsTest, LoadersAreKnownByName) {
  // The last part of the path decides, whatever the folder: it begins with "ld-" or "ld." and
  // contains ".so". In the second list libld-x.so fails on its beginning and ld-linux on the
  // missing ".so".
  for (const char* loader : {"/lib64/ld-linux-x86-64.so.2", "/lib/ld-musl-x86_64.so.1", "/usr/lib/ld-2.31.so", "/lib/ld.so.1"})
    EXPECT_TRUE(ProcessMaps::isLoaderName(QString::fromLatin1(loader))) << loader;
  for (const char* other : {"/usr/bin/ld", "/usr/lib/libld-x.so", "/usr/bin/sleep", "/home/u/ld-linux"})
    EXPECT_FALSE(ProcessMaps::isLoaderName(QString::fromLatin1(other))) << other;
}

}  // namespace
