#include "platform/PackageOrigins.h"

#include <QFile>
#include <QMutex>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include <apt-pkg/aptconfiguration.h>
#include <apt-pkg/cachefile.h>
#include <apt-pkg/configuration.h>
#include <apt-pkg/error.h>
#include <apt-pkg/init.h>
#include <apt-pkg/pkgcache.h>
#include <apt-pkg/pkgsystem.h>

#include "platform/KernelRoot.h"
#include "platform/OSRelease.h"
#include "platform/RegularFile.h"

namespace {

QString under(const QString& root, const char* path);

// libapt asks dpkg for the foreign architectures by forking from whatever thread reads, and runs
// allocating code in the child before exec: a child of a multithreaded process can block there
// for good (an allocator lock held by another thread at the fork), with the reader waiting on it
// without a limit. dpkg's own list is read instead, so libapt never forks.
void setArchitectures(const QString& root) {
  std::vector<std::string> archs{_config->Find("APT::Architecture")};
  // Never blocking on a FIFO standing there.
  const RegularFile::FollowedRead list = RegularFile::readFollowingLinks(
      QFile::encodeName(under(root.isEmpty() ? QStringLiteral("/") : root, "/var/lib/dpkg/arch")), 64 * 1024);
  if (list.bytes) {
    for (const QByteArray& line : list.bytes->split('\n')) {
      const std::string arch = line.trimmed().toStdString();
      if (!arch.empty() && std::find(archs.begin(), archs.end(), arch) == archs.end()) archs.push_back(arch);
    }
  }
  _config->Clear("APT::Architectures");
  for (const std::string& arch : archs) _config->Set("APT::Architectures::", arch);
}

// libapt-pkg keeps its configuration, system and errors in globals: one reader at a time. At exit
// the lock is taken for good before libapt's own static objects go, so a read still running on a
// pool thread finishes first and none starts after.
void holdAtExit();

QMutex& aptLock() {
  static auto* lock = [] {
    auto* created = new QMutex;
    // libapt's own lazily made objects are made first, so the hold below runs before they go.
    _config->Clear();
    if (pkgInitConfig(*_config) && pkgInitSystem(*_config, _system)) {
      setArchitectures(QString());
      APT::Configuration::getLanguages();
      APT::Configuration::getArchitectures();
      APT::Configuration::getCompressionTypes();
      APT::Configuration::getBuildProfiles();
    }
    _error->Discard();
    std::atexit(holdAtExit);
    return created;
  }();
  return *lock;
}

void holdAtExit() {
  static std::atomic_flag held;
  if (!held.test_and_set()) aptLock().lock();
}

QString text(const char* value) { return value ? QString::fromUtf8(value) : QString(); }

QString under(const QString& root, const char* path) {
  QString base = root;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + QLatin1String(path);
}

// What changes whenever apt's view of the installed versions can: the dpkg status, the fetched
// lists and the sources. Also names the data, so two paths to the same files share one reading.
QByteArray originsStamp(const QString& root) {
  QByteArray out;
  for (const char* path : {"/var/lib/dpkg/status", "/var/lib/apt/lists", "/etc/apt/sources.list",
                           "/etc/apt/sources.list.d", "/etc/apt/preferences.d"}) {
    struct stat info{};
    if (::stat(QFile::encodeName(under(root, path)).constData(), &info) == 0)
      out += QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino)) + '@' +
             QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(info.st_mtim.tv_nsec)) +
             '/' + QByteArray::number(qint64(info.st_size)) + ';';
    else
      out += "-;";
  }
  return out;
}

QString aptErrors() {
  QStringList messages;
  while (!_error->empty()) {
    std::string message;
    _error->PopMessage(message);
    if (!message.empty()) messages.append(QString::fromStdString(message));
  }
  return messages.join(QStringLiteral("; "));
}

}  // namespace

std::shared_ptr<const PackageOrigins> PackageOrigins::read(const QString& root) {
  auto origins = std::make_shared<PackageOrigins>();
  const QString base = root.isEmpty() ? QStringLiteral("/") : root;
  QMutexLocker locker(&aptLock());
  _error->Discard();
  _config->Clear();
  // Everything under the root, and no cache file written: the cache is built in memory.
  _config->Set("Dir", QFile::encodeName(base).toStdString());
  _config->Set("Dir::State::status", QFile::encodeName(under(base, "/var/lib/dpkg/status")).toStdString());
  _config->Set("Dir::Cache::pkgcache", "");
  _config->Set("Dir::Cache::srcpkgcache", "");
  if (!pkgInitConfig(*_config) || !pkgInitSystem(*_config, _system)) {
    origins->m_error = aptErrors();
    return origins;
  }
  setArchitectures(base);
  pkgCacheFile file;
  pkgCache* cache = file.GetPkgCache();
  if (!cache) {
    origins->m_error = aptErrors();
    if (origins->m_error->isEmpty()) origins->m_error = QStringLiteral("apt's package cache could not be built");
    return origins;
  }
  for (pkgCache::PkgIterator package = cache->PkgBegin(); !package.end(); ++package) {
    const pkgCache::VerIterator version = package.CurrentVer();
    if (version.end()) continue;
    Installed installed;
    installed.version = text(version.VerStr());
    const auto archivesOf = [&installed](const pkgCache::VerIterator& of) {
      for (pkgCache::VerFileIterator entry = of.FileList(); !entry.end(); ++entry) {
        const pkgCache::PkgFileIterator list = entry.File();
        if (list.Flagged(pkgCache::Flag::NotSource)) continue;  // the dpkg status itself
        Archive archive{text(list.Origin()), text(list.Label()), text(list.Archive()), text(list.Site())};
        if (!installed.archives.contains(archive)) installed.archives.append(archive);
      }
    };
    archivesOf(version);
    // An archive keeps only its newest version: one that moved on since still carries the package.
    if (installed.archives.isEmpty()) {
      for (pkgCache::VerIterator other = package.VersionList(); !other.end(); ++other)
        if (other != version) archivesOf(other);
      installed.superseded = !installed.archives.isEmpty();
    }
    const QString name = text(package.Name());
    const QString arch = text(package.Arch());
    origins->m_installed.insert(name + QLatin1Char(':') + arch, installed);
    // The bare name for the native (or only) architecture, as dpkg names its info files.
    if (!origins->m_installed.contains(name) || arch == text(package.Cache()->NativeArch()) ||
        arch == QLatin1String("all"))
      origins->m_installed.insert(name, installed);
  }
  _error->Discard();
  // Anything libapt made lazily during this read goes after the hold too.
  std::atexit(holdAtExit);
  return origins;
}

std::shared_ptr<const PackageOrigins> PackageOrigins::shared(const QString& root) {
  struct Built {
    QByteArray stamp;
    std::shared_ptr<const PackageOrigins> origins;
  };
  // Never destroyed: a signature read on the utility pool may still run while the program exits.
  static auto* lock = new QMutex;
  static auto* built = new QHash<QByteArray, Built>;
  const QByteArray now = originsStamp(root.isEmpty() ? QStringLiteral("/") : root);
  // The files' identities name the data; their times say whether it changed.
  QByteArray key;
  for (const QByteArray& part : now.split(';')) key += part.left(part.indexOf('@')) + ';';
  QMutexLocker locker(lock);
  if (const auto it = built->constFind(key); it != built->cend() && it->stamp == now) return it->origins;
  if (built->size() >= 16) built->clear();  // a reading per container root; rarely reached
  Built fresh{now, read(root)};
  built->insert(key, fresh);
  return fresh.origins;
}

std::optional<PackageOrigins::Installed> PackageOrigins::installed(const QString& stem) const {
  const auto it = m_installed.constFind(stem);
  if (it == m_installed.cend()) return std::nullopt;
  return *it;
}

Distribution Distribution::of(const QString& root) {
  std::optional<QByteArray> release;
  const QString base = root == QLatin1String("/") ? QString() : root;
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"})
    if ((release = KernelRoot::readFile(QFile::encodeName(under(base, path)), 64 * 1024))) break;
  Distribution out;
  if (!release) return out;
  out.id = OSRelease::field(*release, "ID").value_or(QString());
  out.name = OSRelease::field(*release, "NAME").value_or(QString());
  out.idLike = OSRelease::field(*release, "ID_LIKE").value_or(QString()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  return out;
}

bool Distribution::owns(const QString& origin) const {
  if (origin.isEmpty()) return false;
  const auto same = [&](const QString& other) { return !other.isEmpty() && origin.compare(other, Qt::CaseInsensitive) == 0; };
  if (same(id) || same(name) || same(OSRelease::shortName(QFile::encodeName(QStringLiteral("NAME=") + name))))
    return true;
  for (const QString& like : idLike)
    if (same(like)) return true;
  return false;
}
