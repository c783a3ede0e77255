#include "platform/PackageIndex.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/KernelRoot.h"

namespace {

quint64 pathHash(QByteArrayView path) { return quint64(qHash(path, 0x51ed270b7c3f9a41ULL)); }

// Which database a folder holds (the identities of its files, so every path to the same files,
// a container's view of ours included, shares one index) and what changes whenever dpkg
// installs, removes or diverts anything.
std::pair<QByteArray, QByteArray> stamp(const QString& dpkgFolder) {
  QByteArray identity, times;
  for (const char* name : {"/info", "/status", "/diversions"}) {
    struct stat info{};
    if (::stat(QFile::encodeName(dpkgFolder + QLatin1String(name)).constData(), &info) == 0) {
      identity += QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino)) + ';';
      times += QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(info.st_mtim.tv_nsec)) +
               '/' + QByteArray::number(qint64(info.st_size)) + ';';
    } else {
      identity += "-;";
      times += "-;";
    }
  }
  return {identity, times};
}

// The root and mount namespace a folder is read through: a process's, for a path through its
// /proc/<pid>/root, else our own.
QByteArray placeOf(const QString& folder) {
  QByteArray base = "/proc/self/";
  if (folder.startsWith(QLatin1String("/proc/"))) {
    const qsizetype end = folder.indexOf(QLatin1Char('/'), 6);
    if (end > 6) base = QFile::encodeName(folder.first(end + 1));
  }
  QByteArray out;
  for (const char* name : {"root", "ns/mnt"}) {
    struct stat info{};
    if (::stat((base + name).constData(), &info) == 0)
      out += QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino)) + ';';
    else
      out += "-;";
  }
  return out;
}

template <typename F>
void eachLine(QByteArrayView text, F&& f) {
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    if (end > start) f(text.sliced(start, end - start));
    start = end + 1;
  }
}

// Versions by "name:arch" and by "name" from the status file's stanzas.
QHash<QString, QString> versions(QByteArrayView text) {
  QHash<QString, QString> out;
  QByteArray name, arch, version;
  const auto flush = [&] {
    if (!name.isEmpty() && !version.isEmpty()) {
      out.insert(QString::fromUtf8(name), QString::fromUtf8(version));
      if (!arch.isEmpty()) out.insert(QString::fromUtf8(name + ':' + arch), QString::fromUtf8(version));
    }
    name.clear();
    arch.clear();
    version.clear();
  };
  qsizetype start = 0;
  while (start <= text.size()) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    const QByteArrayView line = text.sliced(start, end - start);
    if (line.isEmpty()) flush();
    else if (line.startsWith("Package:")) name = line.sliced(8).trimmed().toByteArray();
    else if (line.startsWith("Architecture:")) arch = line.sliced(13).trimmed().toByteArray();
    else if (line.startsWith("Version:")) version = line.sliced(8).trimmed().toByteArray();
    start = end + 1;
  }
  flush();
  return out;
}

}  // namespace

PackageIndex::~PackageIndex() {
  if (m_infoFd >= 0) ::close(m_infoFd);
}

std::shared_ptr<const PackageIndex> PackageIndex::build(const QString& dpkgFolder) {
  auto index = std::make_shared<PackageIndex>();
  index->m_info = dpkgFolder + QStringLiteral("/info/");
  if (dpkgFolder.startsWith(QLatin1String("/proc/"))) {
    // Another process's root: the index outlives the process, so its files are read through a
    // folder held open rather than through the process's path.
    index->m_infoFd = ::open(QFile::encodeName(index->m_info).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (index->m_infoFd < 0) return index;
  }
  const QStringList lists = QDir(index->m_info).entryList({QStringLiteral("*.list")}, QDir::Files, QDir::Name);
  for (const QString& file : lists) {
    const auto text = KernelRoot::readFile(QFile::encodeName(index->m_info + file));
    if (!text) continue;
    const quint32 stem = quint32(index->m_stems.size());
    index->m_stems.append(file.chopped(5));
    eachLine(*text, [&](QByteArrayView line) { index->m_hashes.emplace_back(pathHash(line), stem); });
  }
  std::sort(index->m_hashes.begin(), index->m_hashes.end());
  index->m_hashes.erase(std::unique(index->m_hashes.begin(), index->m_hashes.end()), index->m_hashes.end());
  index->m_hashes.shrink_to_fit();

  if (const auto text = KernelRoot::readFile(QFile::encodeName(dpkgFolder + QStringLiteral("/diversions")))) {
    QList<QByteArray> lines;
    eachLine(*text, [&](QByteArrayView line) { lines.append(line.toByteArray()); });
    for (qsizetype i = 0; i + 2 < lines.size(); i += 3) {
      const QString by = QString::fromUtf8(lines[i + 2]);
      index->m_divertedTo.insert(lines[i + 1], {lines[i], by});
      index->m_divertedFrom.insert(lines[i], by);
    }
  }
  if (const auto text = KernelRoot::readFile(QFile::encodeName(dpkgFolder + QStringLiteral("/status"))))
    index->m_versions = versions(*text);
  return index;
}

std::shared_ptr<const PackageIndex> PackageIndex::shared(const QString& dpkgFolder) {
  struct Built {
    QByteArray stamp;
    std::shared_ptr<const PackageIndex> index;
  };
  // Never destroyed: a signature read on the utility pool may still run while the program exits.
  static auto* lock = new QMutex;
  static auto* built = new QHash<QByteArray, Built>;
  const auto [files, now] = stamp(dpkgFolder);
  // Read through one root and mount namespace, an index answers for them alone: another root may
  // show other files at the same names as the very same folders.
  const QByteArray identity = placeOf(dpkgFolder) + '|' + files;
  QMutexLocker locker(lock);
  auto it = built->find(identity);
  if (it != built->end() && it->stamp == now) return it->index;
  if (built->size() >= 16) built->clear();  // an index per container root; rarely reached
  Built fresh{now, build(dpkgFolder)};
  built->insert(identity, fresh);
  return fresh.index;
}

bool PackageIndex::sameFiles(const QString& first, const QString& second) {
  const QByteArray a = stamp(first).first;
  return a == stamp(second).first && !a.contains('-');
}

size_t PackageIndex::memoryBytes() const {
  size_t bytes = m_hashes.capacity() * sizeof(m_hashes[0]);
  for (const QString& stem : m_stems) bytes += sizeof(QString) + size_t(stem.capacity()) * 2;
  return bytes;
}

QList<quint32> PackageIndex::owners(const QByteArray& path) const {
  QList<quint32> result;
  const quint64 hash = pathHash(path);
  auto it = std::lower_bound(m_hashes.begin(), m_hashes.end(), std::pair<quint64, quint32>{hash, 0});
  for (; it != m_hashes.end() && it->first == hash; ++it) result.append(it->second);
  return result;
}

QList<PackageIndex::Claim> PackageIndex::claims(const QByteArray& path) const {
  QList<Claim> result;
  if (const auto to = m_divertedTo.constFind(path); to != m_divertedTo.cend()) {
    // A file moved aside for another package: it is the original path's file of any other owner.
    for (const quint32 owner : owners(to->first))
      if (packageName(m_stems[owner]) != to->second) result.append({m_stems[owner], to->first});
    return result;
  }
  const auto from = m_divertedFrom.constFind(path);
  for (const quint32 owner : owners(path)) {
    // A diverted path holds only the diverting package's file.
    if (from != m_divertedFrom.cend() && packageName(m_stems[owner]) != *from) continue;
    result.append({m_stems[owner], path});
  }
  return result;
}

std::optional<QByteArray> PackageIndex::readInfo(const QString& name) const {
  if (m_infoFd < 0) return KernelRoot::readFile(QFile::encodeName(m_info + name));
  return KernelRoot::readFile("/proc/self/fd/" + QByteArray::number(m_infoFd) + '/' + QFile::encodeName(name));
}

std::optional<QByteArray> PackageIndex::recordedMd5(const Claim& claim) const {
  const auto text = readInfo(claim.stem + QStringLiteral(".md5sums"));
  if (!text) return std::nullopt;
  // "<32 hex>  <path without its leading slash>"
  const QByteArrayView wanted = QByteArrayView(claim.recordedPath).sliced(claim.recordedPath.startsWith('/') ? 1 : 0);
  std::optional<QByteArray> found;
  eachLine(*text, [&](QByteArrayView line) {
    if (found || line.size() < 34 || line[32] != ' ') return;
    qsizetype at = 33;
    while (at < line.size() && line[at] == ' ') ++at;
    if (line.sliced(at) == wanted) found = line.first(32).toByteArray().toLower();
  });
  return found;
}

bool PackageIndex::listed(const Claim& claim) const {
  const auto text = readInfo(claim.stem + QStringLiteral(".list"));
  if (!text) return false;
  bool found = false;
  eachLine(*text, [&](QByteArrayView line) { found = found || line == QByteArrayView(claim.recordedPath); });
  return found;
}

std::optional<QString> PackageIndex::version(const QString& stem) const {
  auto it = m_versions.constFind(stem);
  if (it == m_versions.cend()) it = m_versions.constFind(packageName(stem));
  if (it == m_versions.cend()) return std::nullopt;
  return *it;
}

QString PackageIndex::packageName(const QString& stem) {
  const qsizetype colon = stem.indexOf(QLatin1Char(':'));
  return colon < 0 ? stem : stem.first(colon);
}
