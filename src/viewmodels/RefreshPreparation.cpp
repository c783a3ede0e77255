/*
 * Turns a finished scan into what the store takes over: prepare() fills in the scan's entries,
 * then builds the port table, file identities and launch jobs beside them. Signatures and scripts
 * are set first, because shareTexts() compares them with the last list. Only jobs missing from the
 * basis are looked up, and the basis's dates move into the result, where each lookup adds to them.
 * Nothing here locks; the basis is taken by value and the scan is changed in place.
 */
#include "viewmodels/RefreshPreparation.h"

#include "platform/CodeSignatureReader.h"

namespace RefreshPreparation {

// Empty means not read yet, while unknown() and replacedImage() are answers. The replaced check
// comes before the path lookup, so a signature cached for that path is not given to a process
// whose file was replaced.
std::optional<SignatureInfo> signatureOf(const ProcessEntry& entry, const SignatureCache& cache,
                                         const QSet<qint32>& replacedExecutables) {
  // The image itself tells a replaced file from code that never was one.
  if (entry.image && cache.readsImages) {
    // Its maps wait for the next scan: judged then, by the code it maps.
    if (entry.image->code == 0) return std::nullopt;
    const auto it = cache.byImage.constFind(*entry.image);
    if (it == cache.byImage.cend()) return std::nullopt;
    return it->signature;
  }
  if (replacedExecutables.contains(entry.pid)) return CodeSignatureReader::replacedImage();
  // No readable executable (pid 1 to anyone but root): nothing will be read, so it is unknown now
  // rather than awaited for good.
  if (!entry.path) return SignatureInfo::unknown();
  const auto it = cache.byPath.constFind(*entry.path);
  if (it == cache.byPath.cend()) return std::nullopt;
  return it->signature;
}

void shareTexts(QList<ProcessEntry>& processes, const QList<ProcessEntry>& last) {
  // Both lists are in the scanner's order, so the same process is mostly the next one.
  QHash<qint32, qsizetype> index;
  // `next` is the place in `last` where the next match is expected. With last pids 1, 5, 9 and new
  // pids 1, 9: pid 1 matches at 0, pid 9 misses at 1, the index finds it at 2, and `next` becomes
  // 3.
  qsizetype next = 0;
  for (ProcessEntry& entry : processes) {
    qsizetype at = next < last.size() && last[next].pid == entry.pid ? next : -1;
    if (at < 0) {
      if (index.isEmpty()) {
        index.reserve(last.size());
        // Filled from the back, since insert() overwrites: for a pid listed twice the first
        // position wins. Built at the first miss only, so lists that line up never pay for it.
        for (qsizetype i = last.size() - 1; i >= 0; --i) index.insert(last[i].pid, i);
      }
      at = index.value(entry.pid, -1);
      // A new process leaves `next` alone, so the entry after it is still tried against the same
      // position.
      if (at < 0) continue;
    }
    next = at + 1;
    const ProcessEntry& before = last[at];
    if (before.startTime != entry.startTime) continue;  // another process on the pid
    // Assigning an equal value is not idle: Qt strings are implicitly shared, so the entry drops
    // its own buffer and points to the older one.
    if (entry.user == before.user) entry.user = before.user;
    if (entry.name == before.name) entry.name = before.name;
    if (entry.path == before.path) entry.path = before.path;
    if (entry.listeningPorts == before.listeningPorts) entry.listeningPorts = before.listeningPorts;
    if (entry.signature == before.signature) entry.signature = before.signature;
    if (entry.script == before.script) entry.script = before.script;
  }
}

namespace {

std::optional<LaunchJobInfo> dated(std::optional<LaunchJobInfo> job, DefinitionDates& dates,
                                   const ProcessListServices& services) {
  if (!job || job->plistPath.isEmpty() || job->modified) return job;  // a lookup that dated it knows the drop-ins
  // An absent date is stored as well, so a path that gave none is not asked about again while it
  // stays in the map.
  auto date = dates.constFind(job->plistPath);
  if (date == dates.cend())
    date = dates.insert(job->plistPath, services.modificationDate ? services.modificationDate(job->plistPath)
                                                                  : std::nullopt);
  job->modified = *date;
  return job;
}

}  // namespace

std::optional<LaunchJobInfo> resolveJob(const ProcessEntry& entry, DefinitionDates& dates,
                                        const ProcessListServices& services) {
  // The batch service is preferred even for one process, here with no control groups; a process
  // missing from its answer has no job.
  if (services.jobsForProcesses) {
    const QHash<qint32, LaunchJobInfo> found = services.jobsForProcesses({entry}, {});
    const auto it = found.constFind(entry.pid);
    return dated(it == found.cend() ? std::nullopt : std::optional<LaunchJobInfo>(*it), dates, services);
  }
  if (!services.jobForProcess) return std::nullopt;
  return dated(services.jobForProcess(entry), dates, services);
}

RefreshPrepared prepare(ScanResult& scan, RefreshBasis basis, const ProcessListServices& services) {
  RefreshPrepared out;
  out.signatureGeneration = basis.signatureGeneration;
  for (ProcessEntry& entry : scan.processes)
    entry.signature = signatureOf(entry, basis.signatures, scan.replacedExecutables);
  if (services.attachScripts) services.attachScripts(scan.processes);
  shareTexts(scan.processes, basis.processes);
  // The sockets are moved out, which leaves both of the scan's lists empty afterwards.
  out.ports = PortTable::of(scan.processes, std::exchange(scan.sockets, {}), basis.ports,
                            std::exchange(scan.hiddenSockets, {}));

  // Skips the entries that signatureOf() looks up by image, as their path plays no part there, and
  // asks once per distinct path.
  if (services.fileIdentity) {
    for (const ProcessEntry& entry : std::as_const(scan.processes))
      if (entry.path && !(entry.image && basis.signatures.readsImages) && !out.identities.contains(*entry.path))
        out.identities.insert(*entry.path, services.fileIdentity(*entry.path));
  }

  out.jobsRestart = basis.jobsRestart;
  out.jobsAt = basis.jobsAt;
  // Has to come before the job lookups, which read and extend out.dates.
  out.dates = std::move(basis.dates);
  if (services.jobsForProcesses) {
    // The new processes' units are asked about together: one pass of each manager per refresh.
    QList<ProcessEntry> fresh;
    QSet<ProcessIdentity> seen;
    for (const ProcessEntry& entry : std::as_const(scan.processes)) {
      const ProcessIdentity key = entry.identity();
      if (basis.jobs.contains(key) || seen.contains(key)) continue;
      seen.insert(key);
      fresh << entry;
    }
    // With no new process the service is not called at all.
    const QHash<qint32, LaunchJobInfo> found = fresh.isEmpty() ? QHash<qint32, LaunchJobInfo>()
                                                               : services.jobsForProcesses(fresh, scan.controlGroups);
    for (const ProcessEntry& entry : std::as_const(fresh)) {
      const auto it = found.constFind(entry.pid);
      // A process without a job gets an entry too: contains() tests the key, so "no job" counts as
      // resolved.
      out.jobs.insert(entry.identity(), dated(it == found.cend() ? std::nullopt : std::optional<LaunchJobInfo>(*it),
                                              out.dates, services));
    }
    return out;
  }
  // Without the batch service each process is asked about singly, and out.jobs itself keeps an
  // identity from being resolved twice.
  for (const ProcessEntry& entry : std::as_const(scan.processes)) {
    const ProcessIdentity key = entry.identity();
    if (basis.jobs.contains(key) || out.jobs.contains(key)) continue;
    out.jobs.insert(key, resolveJob(entry, out.dates, services));
  }
  return out;
}

}  // namespace RefreshPreparation
