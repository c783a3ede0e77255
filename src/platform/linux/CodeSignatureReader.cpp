#include "platform/CodeSignatureReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMutex>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/ElfHardening.h"
#include "platform/linux/FileVerdict.h"
#include "platform/FileIdentity.h"
#include "platform/LibProc.h"
#include "platform/OSRelease.h"
#include "platform/PackageIndex.h"
#include "platform/PackageOrigins.h"
#include "platform/StoreApp.h"

// A file's signature on Linux is its package: a file that a dpkg package installed and whose MD5
// still matches the package's record is verified, and apt's archives for the installed version say
// who packaged it (the distribution, a third party, nobody's archive); a file of no package is unsigned.
namespace CodeSignatureReader {

using namespace detail;

namespace {

// Hashes and headers by place and file identity, so each file is read once however many processes run it.
class ContentsCache {
 public:
  // A file's contents read through one root answer for that root alone.
  using Key = std::pair<Place, FileIdentity>;
  std::optional<Contents> find(const Key& id) {
    QMutexLocker locker(&m_lock);
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend()) return std::nullopt;
    return *it;
  }
  void insert(const Key& id, const Contents& contents) {
    QMutexLocker locker(&m_lock);
    if (m_entries.size() >= kLimit) m_entries.clear();  // a file identity per replaced file; rarely reached
    m_entries.insert(id, contents);
  }

 private:
  static constexpr qsizetype kLimit = 8192;
  QMutex m_lock;
  QHash<Key, Contents> m_entries;
};

ContentsCache& contentsCache() {
  // Never destroyed: a signature read on the utility pool may still run while the program exits.
  static auto* cache = new ContentsCache;
  return *cache;
}

// Hex; empty when the file could not be read to its end.
QByteArray md5Of(int fd) {
  QCryptographicHash md5(QCryptographicHash::Md5);
  std::array<char, 1 << 16> buffer;
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    if (n == 0) break;
    md5.addData(QByteArrayView(buffer.data(), n));
    offset += n;
  }
  return md5.result().toHex();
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


// Who packaged a verified file: the archives apt knows for the installed version of its package.
void classify(SignatureInfo& result, const QString& stem, const Roots& roots) {
  const auto distribution = [&] {
    return !roots.apt || *roots.apt == QLatin1String("/") ? OSRelease::distributionFullName()
                                                          : OSRelease::fullName(QFile::encodeName(
                                                                QStringLiteral("NAME=") + Distribution::of(*roots.apt).name));
  };
  result.kind = SigningKind::apple;
  result.isPlatformBinary = true;
  if (!roots.apt) {
    result.authorities = {distribution()};
    return;
  }
  const auto origins = PackageOrigins::shared(*roots.apt);
  auto installed = origins->installed(stem);
  if (!installed) installed = origins->installed(PackageIndex::packageName(stem));
  if (!installed) {
    // apt's data is unreadable or knows nothing of the package: dpkg's word alone stands.
    result.authorities = {distribution()};
    return;
  }
  if (installed->archives.isEmpty()) {
    result.kind = SigningKind::development;
    result.isPlatformBinary = false;
    return;
  }
  const Distribution own = Distribution::of(*roots.apt);
  for (const PackageOrigins::Archive& archive : std::as_const(installed->archives))
    if (own.owns(archive.origin)) {
      result.authorities = {distribution()};
      return;
    }
  const PackageOrigins::Archive& first = installed->archives.first();
  const QString who = !first.origin.isEmpty() ? first.origin
                      : !first.label.isEmpty() ? first.label
                      : !first.site.isEmpty()  ? first.site
                                               : QStringLiteral("Unnamed archive");
  result.kind = SigningKind::developerID;
  result.isPlatformBinary = false;
  result.teamID = who;
  result.authorities = {who};
}

}  // namespace

namespace detail {

OpenFile::OpenFile(int fd, const struct stat& info, const Place& place)
    : m_fd(fd), m_place(place), m_identity(FileIdentity::of(info)) {
  if (const auto cached = contentsCache().find({m_place, m_identity})) {
    m_contents = *cached;
  } else {
    m_contents.elf = ElfHeaders::read(fd);
    contentsCache().insert({m_place, m_identity}, m_contents);
  }
}

const QByteArray& OpenFile::md5() {
  if (m_contents.md5.isEmpty() && !m_hashed) {
    m_contents.md5 = md5Of(m_fd);
    m_hashed = true;
    if (!m_contents.md5.isEmpty()) contentsCache().insert({m_place, m_identity}, m_contents);
  }
  return m_contents.md5;
}

void harden(SignatureInfo& result, const std::optional<ElfHardening>& elf) {
  result.hardenedRuntime = elf && elf->hardened();
  result.missingProtections = elf ? elf->missing() : QStringList();
}

// The verdict of the database for a file whose contents were read, by the name the database uses.
SignatureInfo verdict(OpenFile& file, const QString& inside, const PackageIndex& index, const Roots& roots) {
  SignatureInfo result;
  harden(result, file.elf());
  std::optional<PackageIndex::Claim> differing, unverifiable;
  for (const QByteArray& candidate : aliases(QFile::encodeName(inside))) {
    for (const PackageIndex::Claim& claim : index.claims(candidate)) {
      const auto recorded = index.recordedMd5(claim);
      if (recorded && file.md5().isEmpty()) return SignatureInfo::unknown();  // unreadable: nothing to compare
      if (recorded && *recorded == file.md5()) {
        result.identifier = PackageIndex::packageName(claim.stem);
        result.packageVersion = index.version(claim.stem);
        classify(result, claim.stem, roots);
        return result;
      }
      if (recorded) {
        if (!differing) differing = claim;
      } else if (!unverifiable && index.listed(claim)) {
        unverifiable = claim;
      }
    }
  }
  if (differing) {
    result.kind = SigningKind::unknown;
    result.identifier = PackageIndex::packageName(differing->stem);
    result.packageVersion = index.version(differing->stem);
    result.error = QStringLiteral("The file differs from the one its package %1 installed.").arg(*result.identifier);
    return result;
  }
  if (unverifiable) {
    // Owned, but the package recorded no checksum for it: nothing to verify against.
    result.kind = SigningKind::unknown;
    result.identifier = PackageIndex::packageName(unverifiable->stem);
    result.packageVersion = index.version(unverifiable->stem);
    return result;
  }
  result.kind = SigningKind::unsigned_;
  return result;
}

// This program's own root and mount namespace, which a process sharing both sees files as we do.
const Place& ownPlace() {
  static const Place place = [] {
    Place p;
    struct stat info{};
    if (::stat("/proc/self/root", &info) == 0) p = {quint64(info.st_dev), quint64(info.st_ino), 0};
    if (::stat("/proc/self/ns/mnt", &info) == 0) p.mountNamespace = quint64(info.st_ino);
    return p;
  }();
  return place;
}

// Code that has never been a file in a folder: a memfd, or an unnamed (O_TMPFILE) file of a memory
// file system. A file deleted after its start was on disk once and keeps the replaced verdict.
bool runsFromMemory(int fd, const QString& link) {
  struct stat info{};
  struct statfs fs{};
  if (::fstat(fd, &info) != 0 || info.st_nlink != 0 || ::fstatfs(fd, &fs) != 0) return false;
  const bool memoryFs = fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC || fs.f_type == HUGETLBFS_MAGIC;
  if (!memoryFs) return false;
  if (link.startsWith(QLatin1String("/memfd:"))) return true;
  const QString leaf = link.mid(link.lastIndexOf(QLatin1Char('/')) + 1);
  return leaf == QLatin1Char('#') + QString::number(quint64(info.st_ino));
}

bool vouches(const SignatureInfo& info) {
  return !info.error && (info.kind == SigningKind::apple || info.kind == SigningKind::developerID ||
                         info.kind == SigningKind::development || info.kind == SigningKind::appStore);
}

SignatureInfo failed(const QString& reason) {
  SignatureInfo info;
  info.error = reason;
  return info;
}

}  // namespace detail

SignatureInfo replacedImage() {
  return failed(QStringLiteral("The running executable was replaced or deleted after it started."));
}

SignatureInfo memoryImage() {
  return failed(QStringLiteral("The running code lives in memory only: no file on disk holds it."));
}

SignatureInfo unreadableRoot() {
  return failed(QStringLiteral("runs in a container whose packages cannot be read"));
}

SignatureInfo notItsCode() {
  return failed(QStringLiteral("the file it names is not the code it runs"));
}

SignatureInfo userMadeNamespace() {
  return failed(QStringLiteral("runs in a namespace its own user set up; its packages cannot be vouched for"));
}

bool unvouched(const SignatureInfo& info) {
  if (info.kind != SigningKind::unknown || !info.error) return false;
  return *info.error == *notItsCode().error || *info.error == *userMadeNamespace().error ||
         (info.code && !info.code->foreignCode.isEmpty());
}

SignatureInfo read(const QString& path) { return read(path, Roots{}); }

namespace {
SignatureInfo readFile(const QString& path, const Roots& roots, const std::optional<FileIdentity>& expected);
}  // namespace

SignatureInfo read(const QString& path, const Roots& roots) { return readFile(path, roots, std::nullopt); }

SignatureInfo read(const QString& path, const Roots& roots, const FileIdentity& expected) {
  return readFile(path, roots, expected);
}

namespace {

SignatureInfo readFile(const QString& path, const Roots& roots, const std::optional<FileIdentity>& expected) {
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
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (expected && FileIdentity::of(info) != *expected)) {
    ::close(fd);
    return SignatureInfo::unknown();
  }
  OpenFile file(fd, info, ownPlace());
  SignatureInfo result = verdict(file, inside, *index, roots);
  ::close(fd);
  return result;
}

}  // namespace

}  // namespace CodeSignatureReader
