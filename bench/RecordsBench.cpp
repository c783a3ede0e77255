/*
 * Times PortEntry::rows for one process holding 10 or 1000 established TCP sockets, and supplies
 * the main function that runs the registered benchmarks.
 */
#include <benchmark/benchmark.h>

#include "models/PortEntry.h"

// Port rows are rebuilt for every process on every refresh.
static void BM_PortRows(benchmark::State& state) {
  ProcessEntry process;
  process.pid = 812;
  process.name = QStringLiteral("server");
  QList<SocketInfo> sockets;
  // Local ports repeat every 50 sockets (i = 50 gives 8000 again) while remote ports stay
  // distinct; 40000 + i fits quint16 only up to i = 25535.
  for (int i = 0; i < state.range(0); ++i)
    sockets.append(SocketInfo{i, QStringLiteral("TCP"), QStringLiteral("10.0.0.1"), quint16(8000 + i % 50),
                              QStringLiteral("10.0.0.2"), quint16(40000 + i), QStringLiteral("ESTABLISHED"), false});
  for (auto _ : state) benchmark::DoNotOptimize(PortEntry::rows(process, sockets));
}
BENCHMARK(BM_PortRows)->Arg(10)->Arg(1000);

BENCHMARK_MAIN();
