#include <benchmark/benchmark.h>

#include <QSet>

#include "services/ProcessScanner.h"
#include "viewmodels/ProcessListServices.h"
#include "viewmodels/RefreshPreparation.h"

namespace {

// 2,000 processes made of this machine's own, repeated under other pids, with the signatures of
// their images (or, without images, of their paths) already cached: a refresh in the steady state.
struct Machine {
  ScanResult scan;
  SignatureCache cache;
};

Machine machine(int count, bool byImage) {
  QList<ProcessEntry> live;
  for (const ProcessEntry& entry : ProcessScanner::scan().processes)
    if (entry.path && entry.image) live.append(entry);
  Machine out;
  out.cache.readsImages = byImage;
  if (live.isEmpty()) return out;
  for (int i = 0; i < count; ++i) {
    ProcessEntry entry = live[i % live.size()];
    entry.pid = 100'000 + i;
    if (!byImage) entry.image.reset();
    out.scan.processes.append(entry);
    SignatureInfo signature;
    signature.kind = SigningKind::apple;
    if (byImage)
      out.cache.byImage.insert(*entry.image, CachedSignature{signature, std::nullopt, 0});
    else
      out.cache.byPath.insert(*entry.path, CachedSignature{signature, FileIdentity::of(*entry.path), 0});
  }
  return out;
}

}  // namespace

// The signature share of one refresh at 2,000 processes: each process's cached verdict set, and
// the per-path check that a file was not replaced since (only processes without a readable image
// need it). Argument 1: by image, as the store keeps them; 0: by path, as it kept them before.
static void BM_SignaturePassPerRefresh(benchmark::State& state) {
  const bool byImage = state.range(1) != 0;
  const Machine m = machine(int(state.range(0)), byImage);
  ProcessListServices services = ProcessListServices::live();
  services.jobForProcess = nullptr;
  services.jobsForProcesses = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    ScanResult scan = m.scan;
    RefreshBasis basis;
    basis.signatures = m.cache;
    state.ResumeTiming();
    RefreshPrepared prepared = RefreshPreparation::prepare(scan, std::move(basis), services);
    // The store's check after the refresh: every process with a verdict, or a file to stat.
    qsizetype missing = 0;
    for (const ProcessEntry& entry : std::as_const(scan.processes))
      if (!entry.signature) ++missing;
    for (auto it = prepared.identities.cbegin(); it != prepared.identities.cend(); ++it)
      if (m.cache.byPath.value(it.key()).identity != it.value()) ++missing;
    benchmark::DoNotOptimize(missing);
  }
  state.counters["processes"] = double(m.scan.processes.size());
}
BENCHMARK(BM_SignaturePassPerRefresh)->Args({2000, 0})->Args({2000, 1})->Unit(benchmark::kMicrosecond);
