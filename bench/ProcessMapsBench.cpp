#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include "platform/LibProc.h"
#include "platform/ProcessMaps.h"

// Reading and parsing the maps of every process this user may read: the read a process costs
// once, at its second sight (and again when it starts listening).
static void BM_ReadMaps(benchmark::State& state) {
  const QList<qint32> pids = LibProc::pids();
  qint64 files = 0, read = 0;
  for (auto _ : state) {
    files = read = 0;
    for (const qint32 pid : pids) {
      const int folder = ::open(QByteArray("/proc/" + QByteArray::number(pid)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (folder < 0) continue;
      if (const auto code = ProcessMaps::read(folder)) {
        files += code->size();
        ++read;
        benchmark::DoNotOptimize(ProcessMaps::fingerprint(*code));
      }
      ::close(folder);
    }
  }
  state.counters["processes"] = double(read);
  state.counters["codeFiles"] = double(files);
}
BENCHMARK(BM_ReadMaps)->Unit(benchmark::kMillisecond);
