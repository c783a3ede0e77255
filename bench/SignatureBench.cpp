#include <benchmark/benchmark.h>

#include <QSet>

#include "platform/CodeSignatureReader.h"
#include "platform/PackageIndex.h"
#include "services/ProcessScanner.h"

namespace {

QStringList runningExecutables() {
  QSet<QString> paths;
  for (const ProcessEntry& entry : ProcessScanner::scan().processes)
    if (entry.path) paths.insert(*entry.path);
  return paths.values();
}

}  // namespace

// Building the index of this machine's package database, and what it keeps in memory.
static void BM_PackageIndexBuild(benchmark::State& state) {
  std::shared_ptr<const PackageIndex> index;
  for (auto _ : state) index = PackageIndex::build(QStringLiteral("/var/lib/dpkg"));
  state.counters["paths"] = double(index->pathCount());
  state.counters["indexKiB"] = double(index->memoryBytes()) / 1024.0;
}
BENCHMARK(BM_PackageIndexBuild)->Unit(benchmark::kMillisecond);

// The first refresh's signature batch: every running executable, nothing cached yet (one pass).
static void BM_SignaturesFirstRefresh(benchmark::State& state) {
  const QStringList paths = runningExecutables();
  for (auto _ : state)
    for (const QString& path : paths) benchmark::DoNotOptimize(CodeSignatureReader::read(path));
  state.counters["executables"] = double(paths.size());
}
BENCHMARK(BM_SignaturesFirstRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same batch again: checksums and headers come from the identity cache.
static void BM_SignaturesCached(benchmark::State& state) {
  const QStringList paths = runningExecutables();
  for (const QString& path : paths) CodeSignatureReader::read(path);
  for (auto _ : state)
    for (const QString& path : paths) benchmark::DoNotOptimize(CodeSignatureReader::read(path));
  state.counters["executables"] = double(paths.size());
}
BENCHMARK(BM_SignaturesCached)->Unit(benchmark::kMillisecond);
