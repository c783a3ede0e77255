/*
 * Reads from an open file's ELF headers which hardening it was built with. read() accepts regular
 * ELF files in this machine's byte order and picks the 32-bit or 64-bit layout; readClass() then
 * walks the program headers and the dynamic section they point to, and combines what it finds into
 * three answers. Counts and offsets come from the file itself, so they are bounded before use.
 */
#include "platform/ElfHardening.h"

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A file with more program headers than this is refused, whereas a longer dynamic section is only
// cut to its first kMaxDynamic entries.
constexpr size_t kMaxHeaders = 512;
constexpr size_t kMaxDynamic = 4096;

// Succeeds only when all of size was read, since pread may return less; end of file counts as
// failure. The descriptor's own position does not move.
bool readAt(int fd, void* into, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, static_cast<char*>(into) + done, size - done, offset + off_t(done));
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

template <typename Ehdr, typename Phdr, typename Dyn>
std::optional<ElfHardening> readClass(int fd, off_t fileSize) {
  Ehdr header{};
  if (!readAt(fd, &header, sizeof header, 0)) return std::nullopt;
  // The table is read straight into an array of Phdr, so the entry size in the file must be
  // exactly that of the struct.
  if (header.e_phentsize != sizeof(Phdr) || header.e_phnum > kMaxHeaders) return std::nullopt;
  if (header.e_phoff > quint64(fileSize)) return std::nullopt;
  std::vector<Phdr> programs(header.e_phnum);
  if (!programs.empty() && !readAt(fd, programs.data(), programs.size() * sizeof(Phdr), off_t(header.e_phoff)))
    return std::nullopt;

  ElfHardening result;
  bool interpreter = false, relro = false, stackSeen = false, stackExecutable = false;
  std::vector<Dyn> dynamic;
  for (const Phdr& program : programs) {
    switch (program.p_type) {
      case PT_INTERP: interpreter = true; break;
      case PT_GNU_RELRO: relro = true; break;
      case PT_GNU_STACK:
        stackSeen = true;
        stackExecutable = (program.p_flags & PF_X) != 0;
        break;
      case PT_DYNAMIC: {
        if (program.p_offset > quint64(fileSize)) break;
        // A 64-bit entry takes 16 bytes, so a segment of 496 bytes gives 31 entries.
        const size_t count = std::min<size_t>(program.p_filesz / sizeof(Dyn), kMaxDynamic);
        dynamic.resize(count);
        if (count && !readAt(fd, dynamic.data(), count * sizeof(Dyn), off_t(program.p_offset))) dynamic.clear();
        break;
      }
      default: break;
    }
  }
  bool bindNow = false, pieFlag = false;
  for (const Dyn& entry : dynamic) {
    if (entry.d_tag == DT_NULL) break;
    if (entry.d_tag == DT_BIND_NOW) bindNow = true;
    if (entry.d_tag == DT_FLAGS && (entry.d_un.d_val & DF_BIND_NOW)) bindNow = true;
    if (entry.d_tag == DT_FLAGS_1) {
      if (entry.d_un.d_val & DF_1_NOW) bindNow = true;
      if (entry.d_un.d_val & DF_1_PIE) pieFlag = true;
    }
  }
  // Shared libraries are ET_DYN too; an interpreter or the PIE flag tells a program from them, the
  // flag covering static PIE programs, which have no interpreter.
  result.positionIndependent = header.e_type == ET_DYN && (interpreter || pieFlag);
  // Without immediate binding, the part of the table filled by lazy binding has to stay writable,
  // so RELRO alone is not full.
  result.fullRelro = relro && bindNow;
  // Without a PT_GNU_STACK header the kernel gives an executable stack.
  result.nonExecutableStack = stackSeen && !stackExecutable;
  return result;
}

}  // namespace

namespace ElfHeaders {

std::optional<ElfHardening> read(int fd) {
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  unsigned char ident[EI_NIDENT]{};
  if (!readAt(fd, ident, sizeof ident, 0)) return std::nullopt;
  if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) return std::nullopt;
  const unsigned char native = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  if (ident[EI_DATA] != native) return std::nullopt;
  if (ident[EI_CLASS] == ELFCLASS64) return readClass<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(fd, info.st_size);
  if (ident[EI_CLASS] == ELFCLASS32) return readClass<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(fd, info.st_size);
  return std::nullopt;
}

}  // namespace ElfHeaders
