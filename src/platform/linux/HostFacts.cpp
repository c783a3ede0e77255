/*
 * Answers questions about the host and its accounts, asking the system anew on each call. Facts
 * kept in files pass through small(), which picks the reader by path, and then through firstLine()
 * and id128() where one checked value is wanted; the others come from libc calls. A fact that
 * can't be had is nullopt, except that osReleaseField() gives an empty string and groupName() the
 * number itself.
 */
#include "platform/HostFacts.h"

#include <QHash>

#include <grp.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <vector>

#include "platform/KernelRoot.h"
#include "platform/OSRelease.h"
#include "platform/RegularFile.h"

namespace HostFacts {

namespace {

// Files under /etc are read only when regular (never a FIFO an account could leave there); /proc ones as the kernel's.
std::optional<QByteArray> small(const char* path) {
  if (QByteArrayView(path).startsWith("/proc/")) return KernelRoot::readFile(path, 4096);
  return RegularFile::readFollowingLinks(path, 65536).bytes;
}

std::optional<QString> firstLine(const char* path) {
  const auto bytes = small(path);
  if (!bytes) return std::nullopt;
  // Without a newline the whole text is the line. An empty or blank first line counts as no value,
  // even when later lines hold text.
  const QString text = QString::fromUtf8(bytes->left(bytes->indexOf('\n') < 0 ? bytes->size() : bytes->indexOf('\n'))).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// A 128-bit id as systemd prints it: 32 lower-case hex digits, dashes dropped.
std::optional<QString> id128(const char* path) {
  auto text = firstLine(path);
  if (!text) return std::nullopt;
  // boot_id has the dashed form of 36 characters; less its 4 dashes it is the 32 checked below.
  // machine-id has no dashes and passes unchanged.
  text->remove(QLatin1Char('-'));
  if (text->size() != 32) return std::nullopt;
  for (const QChar c : *text)
    if (!c.isDigit() && (c < QLatin1Char('a') || c > QLatin1Char('f'))) return std::nullopt;
  return text;
}

}  // namespace

std::optional<QString> hostName() {
  char name[256] = {};
  // The last byte stays zero, so a name cut at 255 bytes is still terminated.
  if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return std::nullopt;
  return QString::fromUtf8(name);
}

std::optional<QString> shortHostName() {
  const auto name = hostName();
  if (!name) return std::nullopt;
  // "web1.example.org" gives "web1"; a name without a dot comes back whole.
  return name->section(QLatin1Char('.'), 0, 0);
}

std::optional<QString> prettyHostName() {
  if (const auto info = small("/etc/machine-info"))
    if (const auto pretty = OSRelease::field(*info, "PRETTY_HOSTNAME"); pretty && !pretty->isEmpty()) return pretty;
  return shortHostName();
}

std::optional<QString> machineId() { return id128("/etc/machine-id"); }
std::optional<QString> bootId() { return id128("/proc/sys/kernel/random/boot_id"); }

std::optional<QString> kernelRelease() {
  utsname names{};
  if (::uname(&names) != 0) return std::nullopt;
  return QString::fromUtf8(names.release);
}

std::optional<QString> architecture() {
  utsname names{};
  if (::uname(&names) != 0) return std::nullopt;
  const QString machine = QString::fromUtf8(names.machine);
  // Maps the kernel's machine names to systemd's, so "x86_64" becomes "x86-64" and "i686" becomes
  // "x86". Built once, at the first call.
  static const QHash<QString, QString> kNames{
      {QStringLiteral("x86_64"), QStringLiteral("x86-64")},   {QStringLiteral("i386"), QStringLiteral("x86")},
      {QStringLiteral("i486"), QStringLiteral("x86")},        {QStringLiteral("i586"), QStringLiteral("x86")},
      {QStringLiteral("i686"), QStringLiteral("x86")},        {QStringLiteral("aarch64"), QStringLiteral("arm64")},
      {QStringLiteral("aarch64_be"), QStringLiteral("arm64-be")}, {QStringLiteral("ppc64le"), QStringLiteral("ppc64-le")},
      {QStringLiteral("ppc64"), QStringLiteral("ppc64")},     {QStringLiteral("ppc"), QStringLiteral("ppc")},
      {QStringLiteral("s390x"), QStringLiteral("s390x")},     {QStringLiteral("s390"), QStringLiteral("s390")},
      {QStringLiteral("riscv64"), QStringLiteral("riscv64")}, {QStringLiteral("riscv32"), QStringLiteral("riscv32")},
      {QStringLiteral("loongarch64"), QStringLiteral("loongarch64")}, {QStringLiteral("ia64"), QStringLiteral("ia64")},
      {QStringLiteral("parisc64"), QStringLiteral("parisc64")}, {QStringLiteral("sparc64"), QStringLiteral("sparc64")},
      {QStringLiteral("alpha"), QStringLiteral("alpha")},     {QStringLiteral("m68k"), QStringLiteral("m68k")},
  };
  if (const auto it = kNames.constFind(machine); it != kNames.cend()) return *it;
  // 32-bit ARM names carry a version and a byte order: "armv7l" gives "arm", "armv7b" gives
  // "arm-be". The 64-bit names begin with "aarch64" and were settled by the table.
  if (machine.startsWith(QLatin1String("armv8")) || machine.startsWith(QLatin1String("armv7")) ||
      machine.startsWith(QLatin1String("armv6")) || machine.startsWith(QLatin1String("arm")))
    return machine.endsWith(QLatin1Char('b')) ? QStringLiteral("arm-be") : QStringLiteral("arm");
  // Must come before the "mips" test, which "mips64el" would match too and lose its 64.
  if (machine.startsWith(QLatin1String("mips64"))) return machine.endsWith(QLatin1String("el")) ? QStringLiteral("mips64-le") : QStringLiteral("mips64");
  if (machine.startsWith(QLatin1String("mips"))) return machine.endsWith(QLatin1String("el")) ? QStringLiteral("mips-le") : QStringLiteral("mips");
  // A name with no mapping is passed on as the kernel gives it.
  return machine.isEmpty() ? std::nullopt : std::optional<QString>(machine);
}

QString osReleaseField(const char* key) {
  // The first file that can be read decides: a key it lacks gives an empty string, and the second
  // file is not asked.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"})
    if (const auto text = small(path)) return OSRelease::field(*text, key).value_or(QString());
  return {};
}

QString groupName(quint32 gid) {
  group entry{};
  group* result = nullptr;
  std::vector<char> buffer(16384);
  // A gid without an entry returns 0 with a null result, so both are checked. gr_name points into
  // buffer and has to be converted before the return.
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->gr_name)
    return QString::fromUtf8(result->gr_name);
  return QString::number(gid);
}

std::optional<QString> loginShell(quint32 uid) {
  passwd entry{};
  passwd* result = nullptr;
  std::vector<char> buffer(16384);
  // An empty shell field counts as no shell; no default is put in its place.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_shell &&
      result->pw_shell[0])
    return QString::fromUtf8(result->pw_shell);
  return std::nullopt;
}

}  // namespace HostFacts
