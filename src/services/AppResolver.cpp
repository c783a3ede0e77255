#include "services/AppResolver.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/DesktopEntry.h"
#include "platform/KernelRoot.h"
#include "platform/RegularFile.h"

namespace {
constexpr qint64 kMaxCgroupBytes = 64 << 10;
constexpr qint64 kMaxEntryBytes = 256 << 10;
}  // namespace

AppResolver::AppResolver(QString procRoot, QStringList applicationFolders)
    : m_procRoot(std::move(procRoot)), m_folders(std::move(applicationFolders)) {}

AppResolver& AppResolver::shared() {
  static AppResolver resolver;
  return resolver;
}

QStringList AppResolver::defaultFolders() {
  QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
  for (const QString& extra :
       {QDir::homePath() + QStringLiteral("/.local/share/flatpak/exports/share/applications"),
        QStringLiteral("/var/lib/flatpak/exports/share/applications"), QStringLiteral("/var/lib/snapd/desktop/applications")})
    if (!folders.contains(extra)) folders.append(extra);
  return folders;
}

AppResolver::Entry AppResolver::entry(const QString& id) {
  QMutexLocker locker(&m_lock);
  if (const auto it = m_entries.constFind(id); it != m_entries.cend()) return *it;
  Entry found;
  // An id becomes a file name only as one plain component.
  if (!id.contains(QLatin1Char('/')) && id != QLatin1String(".") && id != QLatin1String("..")) {
    for (const QString& folder : m_folders) {
      const QString file = folder + QLatin1Char('/') + id + QStringLiteral(".desktop");
      const auto read = RegularFile::readFollowingLinks(QFile::encodeName(file), kMaxEntryBytes);
      if (!read.bytes) continue;
      const QHash<QString, QString> keys = DesktopEntry::readMainGroup(*read.bytes);
      found.name = keys.value(QStringLiteral("Name")).trimmed();
      found.icon = keys.value(QStringLiteral("Icon")).trimmed();
      found.file = file;
      break;
    }
  }
  m_entries.insert(id, found);
  return found;
}

QString AppResolver::entryFile(const QString& id) { return entry(id).file; }

std::optional<AppRef> AppResolver::of(const std::optional<QString>& controlGroup, const std::optional<QString>& path) {
  if (controlGroup) {
    if (const auto id = AppIdentity::idOfControlGroup(*controlGroup)) {
      const Entry found = entry(*id);
      return AppRef{QStringLiteral("app:") + *id, found.name.isEmpty() ? *id : found.name, found.icon};
    }
  }
  if (path) {
    if (const auto folder = AppIdentity::applicationFolder(*path))
      return AppRef{QStringLiteral("folder:") + *folder, AppIdentity::folderTitle(*folder), QString()};
  }
  return std::nullopt;
}

std::optional<AppRef> AppResolver::of(const ProcessEntry& process) {
  std::optional<QString> group;
  if (process.pid > 0) {
    const auto bytes = KernelRoot::readFile(
        QFile::encodeName(m_procRoot + QLatin1Char('/') + QString::number(process.pid) + QStringLiteral("/cgroup")),
        kMaxCgroupBytes);
    if (bytes) group = QString::fromUtf8(*bytes);
  }
  return of(group, process.path);
}
