#include "viewmodels/RefreshPreparation.h"

namespace RefreshPreparation {

std::optional<LaunchJobInfo> resolveJob(const ProcessEntry& entry, DefinitionDates& dates,
                                        const ProcessListServices& services) {
  if (!services.jobForProcess) return std::nullopt;
  std::optional<LaunchJobInfo> job = services.jobForProcess(entry);
  if (!job || job->plistPath.isEmpty()) return job;
  auto date = dates.constFind(job->plistPath);
  if (date == dates.cend())
    date = dates.insert(job->plistPath, services.modificationDate ? services.modificationDate(job->plistPath)
                                                                  : std::nullopt);
  job->modified = *date;
  return job;
}

RefreshPrepared prepare(ScanResult& scan, RefreshBasis basis, const ProcessListServices& services) {
  RefreshPrepared out;
  out.ports = PortTable::of(scan.processes, std::exchange(scan.sockets, {}), basis.ports);

  if (services.fileIdentity) {
    for (const ProcessEntry& entry : std::as_const(scan.processes))
      if (entry.path && !out.identities.contains(*entry.path))
        out.identities.insert(*entry.path, services.fileIdentity(*entry.path));
  }

  out.jobsRestart = basis.jobsRestart;
  out.jobsAt = basis.jobsAt;
  out.dates = std::move(basis.dates);
  for (const ProcessEntry& entry : std::as_const(scan.processes)) {
    const ProcessIdentity key = entry.identity();
    if (basis.jobs.contains(key) || out.jobs.contains(key)) continue;
    out.jobs.insert(key, resolveJob(entry, out.dates, services));
  }
  return out;
}

}  // namespace RefreshPreparation
