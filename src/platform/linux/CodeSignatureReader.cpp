#include "platform/CodeSignatureReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>

#include "platform/ElfHardening.h"
#include "platform/FileIdentity.h"
#include "platform/LibProc.h"
#include "platform/OSRelease.h"
#include "platform/PackageIndex.h"

// A file's signature on Linux is its package: a file that a dpkg package installed and whose MD5
// still matches the package's record is the system vendor's; a file of no package is unsigned.
namespace CodeSignatureReader {

namespace {

struct Contents {
  QByteArray md5;  // hex; empty when the file could not be read to its end
  std::optional<ElfHardening> elf;
};

// Hashes and headers by file identity, so each file is read once however many processes run it.
class ContentsCache {
 public:
  std::optional<Contents> find(const FileIdentity& id) {
    QMutexLocker locker(&m_lock);
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend()) return std::nullopt;
    return *it;
  }
  void insert(const FileIdentity& id, const Contents& contents) {
    QMutexLocker locker(&m_lock);
    if (m_entries.size() >= kLimit) m_entries.clear();  // a file identity per replaced file; rarely reached
    m_entries.insert(id, contents);
  }

 private:
  static constexpr qsizetype kLimit = 8192;
  QMutex m_lock;
  QHash<FileIdentity, Contents> m_entries;
};

ContentsCache& contentsCache() {
  // Never destroyed: a signature read on the utility pool may still run while the program exits.
  static auto* cache = new ContentsCache;
  return *cache;
}

Contents readContents(int fd) {
  Contents contents;
  QCryptographicHash md5(QCryptographicHash::Md5);
  std::array<char, 1 << 16> buffer;
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return contents;
    }
    if (n == 0) break;
    md5.addData(QByteArrayView(buffer.data(), n));
    offset += n;
  }
  contents.md5 = md5.result().toHex();
  contents.elf = ElfHeaders::read(fd);
  return contents;
}

std::optional<QString> canonical(const QString& path) {
  std::array<char, PATH_MAX> resolved;
  if (!::realpath(QFile::encodeName(path).constData(), resolved.data())) return std::nullopt;
  return QFile::decodeName(resolved.data());
}

// The path and the names merged /usr gives it, in the order the database is most likely to use.
QList<QByteArray> aliases(const QByteArray& path) {
  static const std::array<std::pair<QByteArrayView, QByteArrayView>, 6> pairs{{{"/usr/bin/", "/bin/"},
                                                                               {"/usr/sbin/", "/sbin/"},
                                                                               {"/usr/lib/", "/lib/"},
                                                                               {"/usr/lib32/", "/lib32/"},
                                                                               {"/usr/lib64/", "/lib64/"},
                                                                               {"/usr/libx32/", "/libx32/"}}};
  QList<QByteArray> out{path};
  for (const auto& [merged, legacy] : pairs) {
    if (path.startsWith(merged)) out.append(legacy.toByteArray() + path.sliced(merged.size()));
    else if (path.startsWith(legacy)) out.append(merged.toByteArray() + path.sliced(legacy.size()));
  }
  return out;
}

}  // namespace

SignatureInfo replacedImage() {
  SignatureInfo info;
  info.error = QStringLiteral("The running executable was replaced or deleted after it started.");
  return info;
}

SignatureInfo read(const QString& path) { return read(path, Roots{}); }

SignatureInfo read(const QString& path, const Roots& roots) {
  if (!path.startsWith(QLatin1Char('/'))) return SignatureInfo::unknown();
  const auto index = PackageIndex::shared(roots.packages);
  if (!index || index->isEmpty()) return SignatureInfo::unknown();

  // Through every link, then back to the name the database uses under the files root.
  const auto resolved = canonical(roots.files + path);
  if (!resolved) return SignatureInfo::unknown();
  QString inside = *resolved;
  if (!roots.files.isEmpty()) {
    const auto base = canonical(roots.files);
    if (!base || !inside.startsWith(*base + QLatin1Char('/'))) return SignatureInfo::unknown();
    inside = inside.sliced(base->size());
  }

  const int fd = ::open(QFile::encodeName(*resolved).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return SignatureInfo::unknown();
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return SignatureInfo::unknown();
  }
  const FileIdentity identity = FileIdentity::of(info);
  std::optional<Contents> contents = contentsCache().find(identity);
  if (!contents) {
    contents = readContents(fd);
    if (!contents->md5.isEmpty()) contentsCache().insert(identity, *contents);
  }
  ::close(fd);
  if (contents->md5.isEmpty()) return SignatureInfo::unknown();

  SignatureInfo result;
  result.hardenedRuntime = contents->elf && contents->elf->hardened();
  std::optional<PackageIndex::Claim> differing, unverifiable;
  for (const QByteArray& candidate : aliases(QFile::encodeName(inside))) {
    for (const PackageIndex::Claim& claim : index->claims(candidate)) {
      const auto recorded = index->recordedMd5(claim);
      if (recorded && *recorded == contents->md5) {
        result.kind = SigningKind::apple;
        result.identifier = PackageIndex::packageName(claim.stem);
        result.packageVersion = index->version(claim.stem);
        result.authorities = {OSRelease::distributionFullName()};
        result.isPlatformBinary = true;
        return result;
      }
      if (recorded) {
        if (!differing) differing = claim;
      } else if (!unverifiable && index->listed(claim)) {
        unverifiable = claim;
      }
    }
  }
  if (differing) {
    result.kind = SigningKind::unknown;
    result.identifier = PackageIndex::packageName(differing->stem);
    result.packageVersion = index->version(differing->stem);
    result.error = QStringLiteral("The file differs from the one its package %1 installed.").arg(*result.identifier);
    return result;
  }
  if (unverifiable) {
    // Owned, but the package recorded no checksum for it: nothing to verify against.
    result.kind = SigningKind::unknown;
    result.identifier = PackageIndex::packageName(unverifiable->stem);
    result.packageVersion = index->version(unverifiable->stem);
    return result;
  }
  result.kind = SigningKind::unsigned_;
  return result;
}

SignatureInfo read(qint32 pid, const std::optional<QString>& path) { return read(pid, path, Roots{}); }

SignatureInfo read(qint32 pid, const std::optional<QString>& path, const Roots& roots) {
  const KernelRoot kernel{roots.proc, QString(), roots.proc == QLatin1String("/proc")};
  // The running code is /proc/<pid>/exe; the given path serves only when that cannot be read.
  const auto image = pid > 0 ? LibProc::executablePath(pid, kernel) : std::nullopt;
  if (!image) return path ? read(*path, roots) : SignatureInfo::unknown();
  if (image->deleted) return replacedImage();
  // The file at the path, as the process sees it (its own root), must still be the running image.
  struct stat running{}, named{};
  const QByteArray base = kernel.procPath(QByteArray::number(pid));
  if (::stat((base + "/exe").constData(), &running) == 0 &&
      ::stat((base + "/root" + QFile::encodeName(image->path)).constData(), &named) == 0 &&
      (running.st_dev != named.st_dev || running.st_ino != named.st_ino))
    return replacedImage();
  return read(image->path, roots);
}

}  // namespace CodeSignatureReader
