#include <benchmark/benchmark.h>

#include "platform/CPUStats.h"
#include "platform/DiskStats.h"
#include "platform/LibProc.h"
#include "platform/MemoryStats.h"
#include "platform/SocketReader.h"
#include "services/ProcessScanner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

// The first step of every refresh, on this machine, with the user names already cached and the
// previous scan's per-process state kept (what a refresh every second does). Arg 1: every scan is
// the full walk of every ten seconds, which passes over the descriptor tables of processes that
// did not run and whose descriptor count held.
static void BM_WarmScan(benchmark::State& state) {
  PSSampler::History history;
  qint64 clockMs = 0;
  ProcessScanner::State kept([&clockMs] { return clockMs; });
  ProcessScanner::scan(KernelRoot{}, history, kept);
  const qint64 step = state.range(0) == 1 ? ProcessScanner::State::kFullWalkMs : 1000;
  qsizetype processes = 0, walks = 0;
  for (auto _ : state) {
    clockMs += step;
    const auto result = ProcessScanner::scan(KernelRoot{}, history, kept);
    processes = result.processes.size();
    walks = kept.lastWalks();
    benchmark::DoNotOptimize(result);
  }
  state.counters["processes"] = double(processes);
  state.counters["walks"] = double(walks);
}
BENCHMARK(BM_WarmScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A warm scan that finds Arg(0) processes it has not seen (each a sleeping /bin/sleep started
// between scans, as a build starts short compilers), then the same scan with them gone: the cost
// that each process new to a refresh adds, against the processes that stayed.
static void BM_NewProcesses(benchmark::State& state) {
  PSSampler::History history;
  qint64 clockMs = 0;
  ProcessScanner::State kept([&clockMs] { return clockMs; });
  ProcessScanner::scan(KernelRoot{}, history, kept);
  const auto count = qsizetype(state.range(0));
  std::vector<pid_t> children;
  children.reserve(size_t(count));
  qsizetype processes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The next scan is not a full walk: those come every ten seconds.
    clockMs += 1000;
    ProcessScanner::scan(KernelRoot{}, history, kept);
    clockMs += 1000;
    char program[] = "/bin/sleep";
    char seconds[] = "30";
    char* argv[] = {program, seconds, nullptr};
    for (qsizetype i = 0; i < count; ++i) {
      pid_t pid = 0;
      if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0) children.push_back(pid);
    }
    // Past their start, asleep, as most processes of a build are when a refresh finds them.
    ::usleep(100'000);
    state.ResumeTiming();
    const auto result = ProcessScanner::scan(KernelRoot{}, history, kept);
    processes = result.processes.size();
    benchmark::DoNotOptimize(result);
    state.PauseTiming();
    for (const pid_t pid : children) ::kill(pid, SIGKILL);
    for (const pid_t pid : children) ::waitpid(pid, nullptr, 0);
    children.clear();
    state.ResumeTiming();
  }
  state.counters["processes"] = double(processes);
  state.counters["new"] = double(count);
}
BENCHMARK(BM_NewProcesses)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

// A scan that keeps nothing: every file of every process read (the first refresh).
static void BM_FullScan(benchmark::State& state) {
  PSSampler::History history;
  ProcessScanner::scan(KernelRoot{}, history);
  qsizetype processes = 0;
  for (auto _ : state) {
    const auto result = ProcessScanner::scan(KernelRoot{}, history);
    processes = result.processes.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["processes"] = double(processes);
}
BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond);

// The one socket dump of a scan.
static void BM_SocketTable(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SocketReader::table());
}
BENCHMARK(BM_SocketTable)->Unit(benchmark::kMicrosecond);

static void BM_CPUStats(benchmark::State& state) {
  const QList<qint32> pids = LibProc::pids();
  CPUStats::State previous;
  for (auto _ : state) benchmark::DoNotOptimize(CPUStats::sample(pids, KernelRoot{}, previous));
}
BENCHMARK(BM_CPUStats)->Unit(benchmark::kMicrosecond);

static void BM_MemoryStats(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MemoryStats::sample());
}
BENCHMARK(BM_MemoryStats)->Unit(benchmark::kMicrosecond);

static void BM_DiskStats(benchmark::State& state) {
  DiskStats::State previous;
  for (auto _ : state)
    benchmark::DoNotOptimize(DiskStats::sample(KernelRoot{}, previous, std::chrono::steady_clock::now()));
}
BENCHMARK(BM_DiskStats)->Unit(benchmark::kMicrosecond);
