/*
 * Times runs of a fixture tool through ProcessRunner, and the search for installed tools with the
 * reading of their versions. The two run benchmarks pick the fixture's behaviour through
 * FAKE_TOOL_MODE, which belongs to the whole process, so each sets it before its loop and unsets
 * it afterwards to keep it out of the next benchmark. A run with an unexpected outcome is reported
 * as an error.
 */
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include "platform/CancelSignal.h"
#include "services/AskCommand.h"
#include "services/AskRunner.h"
#include "services/AskTools.h"

namespace {

QString fakeTool() { return QStringLiteral(QUORVANE_FIXTURES "/ask/bin/claude"); }

double peakRssMegabytes() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes, so 204800 becomes 200.0. It is a high-water mark that
  // never falls, and RUSAGE_SELF leaves child processes out.
  return double(usage.ru_maxrss) / 1024.0;
}

// From the start of a run to the trimmed answer of about 1 KB.
void BM_AskRunOneKilobyteAnswer(benchmark::State& state) {
  qputenv("FAKE_TOOL_MODE", "answer");
  QTemporaryDir folder;
  ProcessRunner runner;
  const QString input = QStringLiteral("SNAPSHOT\n").repeated(200) + QStringLiteral("QUESTION\nwhat runs?");
  for (auto _ : state) {
    CancelSignal cancel;
    const AskRunResult result = runner.run(fakeTool(), {}, folder.path(), input, 30, cancel);
    if (!result.ok() || result.output.size() < 900) state.SkipWithError("no answer");
    benchmark::DoNotOptimize(result);
  }
  qunsetenv("FAKE_TOOL_MODE");
}
BENCHMARK(BM_AskRunOneKilobyteAnswer)->Unit(benchmark::kMillisecond);

// A tool that writes 50 MB: the run ends at the 4 MiB cap. Run it alone for a clean peak.
void BM_AskRunCappedFiftyMegabytes(benchmark::State& state) {
  qputenv("FAKE_TOOL_MODE", "huge");
  QTemporaryDir folder;
  ProcessRunner runner;
  const double before = peakRssMegabytes();
  for (auto _ : state) {
    CancelSignal cancel;
    const AskRunResult result = runner.run(fakeTool(), {}, folder.path(), QStringLiteral("q"), 30, cancel);
    // Here the error is the expected outcome: a run that succeeds, or fails in another way, did
    // not measure the cap.
    if (!result.error || result.error->kind != AskRunnerError::Kind::outputTooLong)
      state.SkipWithError("not capped");
  }
  state.counters["peak_rss_mb"] = peakRssMegabytes();
  // Growth shows only above the earlier peak: with 200 MB before and a run reaching 150, this is
  // 0.
  state.counters["peak_rss_growth_mb"] = peakRssMegabytes() - before;
  qunsetenv("FAKE_TOOL_MODE");
}
BENCHMARK(BM_AskRunCappedFiftyMegabytes)->Unit(benchmark::kMillisecond);

// Finding both tools in a search folder and reading both versions, as a detection does.
void BM_AskDetectBothTools(benchmark::State& state) {
  QTemporaryDir home;
  const QString bin = home.filePath(QStringLiteral(".local/bin"));
  QDir().mkpath(bin);
  // Both names link to the same fixture, so the search finds two tools without either being
  // installed.
  for (const char* name : {"claude", "codex"}) QFile::link(fakeTool(), bin + QLatin1Char('/') + QLatin1String(name));
  AskTools::Context context{AskCommand::searchDirectories(home.path()), QStringLiteral("/bin/sh"), 5000, std::nullopt, std::nullopt};
  for (auto _ : state) {
    int versions = 0;
    for (AskBackend tool : allAskBackends()) {
      const auto found = AskTools::find(tool, std::nullopt, true, context);
      if (found && AskTools::readVersion(found->path, context)) ++versions;
    }
    if (versions != 2) state.SkipWithError("tools not detected");
  }
}
BENCHMARK(BM_AskDetectBothTools)->Unit(benchmark::kMillisecond);

}  // namespace
