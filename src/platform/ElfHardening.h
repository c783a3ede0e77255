#pragma once

#include <QStringList>

#include <optional>

// The hardening an ELF executable was linked with, read from its program headers and dynamic
// section: the Linux counterpart of a hardened runtime.
struct ElfHardening {
  bool positionIndependent = false;  // ET_DYN with an interpreter, or DF_1_PIE
  bool fullRelro = false;            // PT_GNU_RELRO and immediate binding
  bool nonExecutableStack = false;   // PT_GNU_STACK without PF_X

  bool hardened() const { return positionIndependent && fullRelro && nonExecutableStack; }
  // The protections it lacks, by their usual names, in the order above.
  QStringList missing() const {
    QStringList out;
    if (!positionIndependent) out.append(QStringLiteral("PIE"));
    if (!fullRelro) out.append(QStringLiteral("full RELRO"));
    if (!nonExecutableStack) out.append(QStringLiteral("non-executable stack"));
    return out;
  }
  bool operator==(const ElfHardening&) const = default;
};

namespace ElfHeaders {

// Reads an open file; absent when it is not an ELF file of this machine's byte order or is cut short.
std::optional<ElfHardening> read(int fd);

}  // namespace ElfHeaders
