/*
 * Checks which hardening features are read from the headers of an ELF file. A Shape describes a
 * small file, build() turns it into bytes, and readBytes() stores them on disk and hands a
 * descriptor to ElfHeaders::read. The table varies one feature or so at a time, the next test
 * damages a good image, and the last reads the running test program.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/ElfHardening.h"

namespace {

// The value none leaves out the PT_GNU_STACK header altogether, which is read as an executable
// stack and so differs from writable.
enum class Stack { none, writable, executable };

// The defaults describe a position independent program with a RELRO segment and a writable stack,
// but with no request for immediate binding. RELRO is thus partial until an entry is added to
// dynamic.
struct Shape {
  Elf64_Half type = ET_DYN;
  bool interpreter = true;
  bool relro = true;
  QList<std::pair<Elf64_Sxword, Elf64_Xword>> dynamic;  // tags and values, DT_NULL added
  Stack stack = Stack::writable;
};

// A minimal 64-bit ELF file: header, program headers, then the dynamic array.
QByteArray build(const Shape& shape) {
  QList<Elf64_Phdr> programs;
  auto header = [&](Elf64_Word type, Elf64_Word flags) {
    Elf64_Phdr p{};
    p.p_type = type;
    p.p_flags = flags;
    programs.append(p);
  };
  if (shape.interpreter) header(PT_INTERP, PF_R);
  if (shape.relro) header(PT_GNU_RELRO, PF_R);
  if (shape.stack != Stack::none) header(PT_GNU_STACK, PF_R | PF_W | (shape.stack == Stack::executable ? PF_X : 0));
  // The dynamic header must be added last, because its offset and size are filled in later through
  // programs.last().
  header(PT_DYNAMIC, PF_R | PF_W);

  QList<Elf64_Dyn> entries;
  for (const auto& [tag, value] : shape.dynamic) entries.append(Elf64_Dyn{tag, {value}});
  // DT_NULL ends the array, so even a Shape without entries has a dynamic segment of 16 bytes.
  entries.append(Elf64_Dyn{DT_NULL, {0}});

  Elf64_Ehdr elf{};
  std::memcpy(elf.e_ident, ELFMAG, SELFMAG);
  elf.e_ident[EI_CLASS] = ELFCLASS64;
  elf.e_ident[EI_DATA] = ELFDATA2LSB;
  elf.e_ident[EI_VERSION] = EV_CURRENT;
  elf.e_type = shape.type;
  elf.e_machine = EM_X86_64;
  elf.e_version = EV_CURRENT;
  elf.e_phoff = sizeof(Elf64_Ehdr);
  elf.e_ehsize = sizeof(Elf64_Ehdr);
  elf.e_phentsize = sizeof(Elf64_Phdr);
  elf.e_phnum = Elf64_Half(programs.size());
  Elf64_Phdr& dynamic = programs.last();
  // The array follows the headers directly. With the default four headers it starts at 64 + 4 * 56
  // = 288, and with DT_NULL alone the file is 304 bytes long. The order of the appends below must
  // match this sum.
  dynamic.p_offset = sizeof(Elf64_Ehdr) + programs.size() * sizeof(Elf64_Phdr);
  dynamic.p_filesz = entries.size() * sizeof(Elf64_Dyn);

  QByteArray out(reinterpret_cast<const char*>(&elf), sizeof elf);
  out.append(reinterpret_cast<const char*>(programs.constData()), programs.size() * sizeof(Elf64_Phdr));
  out.append(reinterpret_cast<const char*>(entries.constData()), entries.size() * sizeof(Elf64_Dyn));
  return out;
}

std::optional<ElfHardening> readBytes(const QByteArray& bytes) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/file");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return std::nullopt;
  file.write(bytes);
  // Closing flushes QFile's buffer, without which the second descriptor could see a shorter file.
  file.close();
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  const auto result = ElfHeaders::read(fd);
  ::close(fd);
  return result;
}

TEST(ElfHardeningTest, Table) {
  // DF_1_PIE is what marks a static PIE, which has no interpreter. A shared library is also ET_DYN
  // without an interpreter, and lacks this flag.
  const auto now = std::pair<Elf64_Sxword, Elf64_Xword>{DT_FLAGS_1, DF_1_NOW | DF_1_PIE};
  struct Case {
    const char* what;
    Shape shape;
    ElfHardening expected;
  };
  // Full RELRO needs both the segment and immediate binding, which may come from DT_BIND_NOW,
  // DF_BIND_NOW or DF_1_NOW. DT_BIND_NOW has the value 0 here, so its presence alone must count.
  const Case cases[] = {
      {"fully hardened", {ET_DYN, true, true, {now}, Stack::writable}, {true, true, true}},
      {"fixed address executable", {ET_EXEC, true, true, {{DT_BIND_NOW, 0}}, Stack::writable}, {false, true, true}},
      {"partial RELRO: lazy binding", {ET_DYN, true, true, {}, Stack::writable}, {true, false, true}},
      {"binding now without a RELRO segment", {ET_DYN, true, false, {now}, Stack::writable}, {true, false, true}},
      {"DF_BIND_NOW in DT_FLAGS", {ET_DYN, true, true, {{DT_FLAGS, DF_BIND_NOW}}, Stack::writable}, {true, true, true}},
      {"executable stack", {ET_DYN, true, true, {now}, Stack::executable}, {true, true, false}},
      {"no stack header means executable", {ET_DYN, true, true, {now}, Stack::none}, {true, true, false}},
      {"shared library", {ET_DYN, false, true, {{DT_FLAGS_1, DF_1_NOW}}, Stack::writable}, {false, true, true}},
      {"static PIE", {ET_DYN, false, true, {now}, Stack::writable}, {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = readBytes(build(c.shape));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, c.expected);
    EXPECT_EQ(read->hardened(), c.expected.positionIndependent && c.expected.fullRelro && c.expected.nonExecutableStack);
    // The list of missing features must agree with the flags: empty exactly when hardened,
    // otherwise naming each absent feature.
    EXPECT_EQ(read->missing().isEmpty(), read->hardened());
    EXPECT_EQ(read->missing().contains(QStringLiteral("PIE")), !c.expected.positionIndependent);
    EXPECT_EQ(read->missing().contains(QStringLiteral("full RELRO")), !c.expected.fullRelro);
    EXPECT_EQ(read->missing().contains(QStringLiteral("non-executable stack")), !c.expected.nonExecutableStack);
  }
}

TEST(ElfHardeningTest, WhatIsNotAnElfFileOfThisMachine) {
  const QByteArray good = build({});
  QByteArray otherOrder = good;
  otherOrder[EI_DATA] = char(ELFDATA2MSB);
  QByteArray manyHeaders = good;
  // 60000 headers of 56 bytes would take 3360000 bytes in a file of 304.
  reinterpret_cast<Elf64_Ehdr*>(manyHeaders.data())->e_phnum = 60000;
  QByteArray farHeaders = good;
  reinterpret_cast<Elf64_Ehdr*>(farHeaders.data())->e_phoff = 1ULL << 40;
  // The ELF header is 64 bytes and the first program header ends at 120, so 40 bytes cut the
  // former and 100 bytes cut the latter.
  const QByteArray cases[] = {QByteArray("#!/bin/sh\necho hi\n"), QByteArray(), good.first(40), good.first(100),
                              otherOrder, manyHeaders, farHeaders};
  for (const QByteArray& bytes : cases) EXPECT_FALSE(readBytes(bytes).has_value()) << bytes.size();

  // A dynamic array cut short reads as no dynamic entries rather than failing.
  const auto cut = readBytes(good.first(good.size() - 8));
  ASSERT_TRUE(cut.has_value());
  // With no entries there is no request for immediate binding, so the RELRO segment alone does not
  // make it full.
  EXPECT_FALSE(cut->fullRelro);
}

TEST(ElfHardeningTest, ThisTestProgramIsPositionIndependent) {
  const int fd = ::open(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(), O_RDONLY | O_CLOEXEC);
  const auto read = ElfHeaders::read(fd);
  ::close(fd);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->positionIndependent);  // Debian's compiler builds PIE by default
  EXPECT_TRUE(read->nonExecutableStack);
}

}  // namespace
