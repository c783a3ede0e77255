#include "services/LaunchOriginResolver.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QVariant>

#include "platform/HomeFolder.h"
#include "platform/PropertyList.h"

namespace {

// A path that does not resolve (it no longer exists) is compared as it stands.
QString resolvingSymlinks(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? path : canonical;
}

std::optional<QString> text(const QVariantMap& map, const QString& key) {
  const auto it = map.constFind(key);
  if (it == map.cend() || it->typeId() != QMetaType::QString) return std::nullopt;
  return it->toString();
}

std::optional<QString> firstArgument(const QVariantMap& map) {
  const auto it = map.constFind(QStringLiteral("ProgramArguments"));
  if (it == map.cend() || it->typeId() != QMetaType::QVariantList) return std::nullopt;
  const QVariantList list = it->toList();
  if (list.isEmpty()) return std::nullopt;
  for (const auto& item : list)
    if (item.typeId() != QMetaType::QString) return std::nullopt;
  return list.first().toString();
}

}  // namespace

LaunchOriginResolver::LaunchOriginResolver(LaunchdFolders folders, Clock clock)
    : m_folders(std::move(folders)), m_clock(std::move(clock)) {}

LaunchOriginResolver& LaunchOriginResolver::shared() {
  static LaunchOriginResolver resolver(LaunchdFolders::forHome(realHomeDirectory()));
  return resolver;
}

std::optional<LaunchOriginResolver::JobRef> LaunchOriginResolver::job(const QString& executable) {
  const QString resolved = resolvingSymlinks(executable);
  const QList<Job> jobs = currentJobs();
  for (const auto& job : jobs)
    if (job.program == resolved) return JobRef{job.label, job.plistPath};
  for (const auto& job : jobs)
    if (job.bundleProgram && resolved.endsWith(QLatin1Char('/') + *job.bundleProgram))
      return JobRef{job.label, job.plistPath};
  return std::nullopt;
}

QList<LaunchOriginResolver::Job> LaunchOriginResolver::currentJobs() {
  // Held across the reload, so two callers never load at once and both see one list.
  QMutexLocker locker(&m_lock);
  const auto now = m_clock();
  // A load time in the future (a clock that went back) counts as fresh.
  if (m_loadedAt && now - *m_loadedAt < kMaxAge) return m_jobs;
  m_jobs = loadJobs();
  m_loadedAt = now;
  return m_jobs;
}

QList<LaunchOriginResolver::Job> LaunchOriginResolver::loadJobs() const {
  QList<Job> jobs;
  for (const QString& folder : m_folders.all()) {
    const QDir dir(folder);
    if (!dir.exists()) continue;
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
    for (const QString& name : names) {
      if (!name.endsWith(QLatin1String(".plist"))) continue;
      const QString plistPath = folder + QLatin1Char('/') + name;
      const auto value = PropertyList::readFile(plistPath);
      if (!value || value->typeId() != QMetaType::QVariantMap) continue;
      const QVariantMap map = value->toMap();

      Job job;
      job.label = text(map, QStringLiteral("Label")).value_or(name.chopped(6));
      job.plistPath = plistPath;
      job.program = text(map, QStringLiteral("Program"));
      if (!job.program) job.program = firstArgument(map);
      if (job.program) job.program = resolvingSymlinks(*job.program);
      job.bundleProgram = text(map, QStringLiteral("BundleProgram"));
      if (job.program || job.bundleProgram) jobs.append(std::move(job));
    }
  }
  return jobs;
}
