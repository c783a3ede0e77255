#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "platform/CPUStats.h"
#include "platform/DiskStats.h"
#include "platform/MemoryStats.h"
#include "support/TestSupport.h"

namespace {
KernelRoot cannedKernel() { return KernelRoot::canned(testsupport::fixture("kernel")); }
}  // namespace

TEST(CPUStats, LoadFromTickDifferences) {
  // The fixture's "cpu" line: user 1000, nice 200, system 300, idle 5000, iowait 100, irq 10, softirq 20.
  const CPUStats::Ticks now{1000, 330, 5100, 200};
  EXPECT_EQ(CPUStats::parseTicks("cpu  1000 200 300 5000 100 10 20 0 0 0\ncpu0 1 2 3 4\n"), now);
  EXPECT_FALSE(CPUStats::parseTicks("intr 1 2 3\n").has_value());

  struct Case {
    std::optional<CPUStats::Ticks> previous;
    double user, system, idle;
    bool measured;  // the shares are figures, not the placeholders of a sample without a difference
  };
  const Case cases[] = {
      {std::nullopt, 0, 0, 100, false},                 // first sample
      {now, 0, 0, 100, false},                          // nothing advanced
      {CPUStats::Ticks{1000, 330, 5000, 200}, 0, 0, 100, true},  // only idle advanced
      {CPUStats::Ticks{900, 230, 5000, 100}, 50, 25, 25, true},
      {CPUStats::Ticks{1000, 330, 5200, 200}, 0, 0, 100, false},   // idle went backwards: clamped, nothing left
      {CPUStats::Ticks{800, 330, 5200, 200}, 100, 0, 0, true},     // idle went backwards beside real user time
  };
  const KernelRoot root = cannedKernel();
  for (const Case& c : cases) {
    CPUStats::State state{c.previous};
    const CPUSnapshot snapshot = CPUStats::sample({1, 812, 4242, 5000, 5001}, root, state);
    EXPECT_DOUBLE_EQ(snapshot.user, c.user);
    EXPECT_DOUBLE_EQ(snapshot.system, c.system);
    EXPECT_DOUBLE_EQ(snapshot.idle, c.idle);
    EXPECT_EQ(snapshot.sharesMeasured, c.measured);
    EXPECT_EQ(state.previousTicks, now);
    EXPECT_EQ(snapshot.loadAverage, (QList<double>{0.5, 0.4, 0.3}));
    EXPECT_EQ(snapshot.threads, 1 + 3 + 8 + 1);  // 5000 has no stat
    EXPECT_FALSE(snapshot.threadsArePartial);  // stat is readable to anyone: nothing is left out
  }
}

TEST(CPUStats, UnreadableCountersKeepThePreviousReading) {
  QTemporaryDir empty;
  const CPUStats::Ticks before{1, 2, 3, 4};
  CPUStats::State state{before};
  const CPUSnapshot snapshot = CPUStats::sample({}, KernelRoot::canned(empty.path()), state);
  EXPECT_EQ(snapshot, CPUSnapshot{});
  EXPECT_EQ(state.previousTicks, before);
}

TEST(MemoryStats, MeminfoMapping) {
  constexpr quint64 k = 1024;
  MemorySnapshot expected;
  expected.physical = 16000000 * k;
  expected.appMemory = (2500000 + 500000) * k;
  expected.wired = (20000 + 40000 + 8000 + 12000) * k;
  expected.compressed = 30000 * k;
  expected.cachedFiles = (1500000 + 1500000) * k;
  expected.swapUsed = 500000 * k;
  expected.available = 12000000 * k;
  expected.used = (16000000 - 12000000) * k;
  expected.buffersAndCache = (100000 + 3000000 + 60000) * k;
  expected.shared = 100000 * k;
  expected.zswap = 30000 * k;
  EXPECT_EQ(MemoryStats::sample(cannedKernel()), expected);

  QTemporaryDir empty;
  EXPECT_EQ(MemoryStats::sample(KernelRoot::canned(empty.path())), MemorySnapshot{});
  EXPECT_EQ(MemoryStats::fromMeminfo("SwapTotal: 10 kB\nSwapFree: 20 kB\nnonsense\n").swapUsed, 0u);
}

// Zswap and zram are named only where the kernel has them; an old kernel without MemAvailable
// counts free memory, buffers and cache as available.
TEST(MemoryStats, LinuxFiguresAndTheOptionalPools) {
  constexpr quint64 k = 1024;
  const MemorySnapshot old = MemoryStats::fromMeminfo(
      "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 200 kB\nSReclaimable: 25 kB\nShmem: 7 kB\n");
  EXPECT_EQ(old.available, 375 * k);
  EXPECT_EQ(old.used, 625 * k);
  EXPECT_EQ(old.buffersAndCache, 275 * k);
  EXPECT_EQ(old.shared, 7 * k);
  EXPECT_FALSE(old.zswap.has_value());
  EXPECT_FALSE(MemoryStats::fromMeminfo("MemTotal: 10 kB\nZswap: 0 kB\n").zswap.has_value());
  // MemAvailable above MemTotal (a hostile or odd text) uses nothing rather than wrapping.
  EXPECT_EQ(MemoryStats::fromMeminfo("MemTotal: 10 kB\nMemAvailable: 20 kB\n").used, 0u);

  QTemporaryDir dir;
  auto write = [&](const QString& relative, const QByteArray& text) {
    QDir().mkpath(QFileInfo(dir.filePath(relative)).absolutePath());
    QFile file(dir.filePath(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  };
  write(QStringLiteral("proc/meminfo"), "MemTotal: 1000 kB\nMemAvailable: 600 kB\nZswap: 0 kB\n");
  const KernelRoot root = KernelRoot::canned(dir.path());
  MemorySnapshot none = MemoryStats::sample(root);
  EXPECT_FALSE(none.zswap.has_value());
  EXPECT_FALSE(none.zram.has_value());

  write(QStringLiteral("sys/module/zswap/parameters/enabled"), "Y\n");
  write(QStringLiteral("sys/block/zram0/disksize"), "4294967296\n");
  write(QStringLiteral("sys/block/zram0/mm_stat"), "  1000  400  8192  0  8192  0  0  0  0\n");
  write(QStringLiteral("sys/block/zram1/disksize"), "0\n");  // present but not set up
  write(QStringLiteral("sys/block/zram1/mm_stat"), "1 1 99999 0 0 0 0 0 0\n");
  write(QStringLiteral("sys/block/zram2/disksize"), "1048576\n");
  write(QStringLiteral("sys/block/zram2/mm_stat"), "garbage\n");  // counted as nothing
  const MemorySnapshot pools = MemoryStats::sample(root);
  EXPECT_EQ(pools.zswap, std::optional<quint64>(0));
  EXPECT_EQ(pools.zram, std::optional<quint64>(8192));
}

TEST(MemoryStats, PressureLevels) {
  const std::pair<const char*, MemoryPressureLevel> cases[] = {
      {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
       MemoryPressureLevel::normal},
      {"some avg10=15.20 avg60=3.00 avg300=1.00 total=9\nfull avg10=2.00 avg60=0.00 avg300=0.00 total=1\n",
       MemoryPressureLevel::warning},
      {"some avg10=60.00 avg60=3.00 avg300=1.00 total=9\nfull avg10=25.00 avg60=0.00 avg300=0.00 total=1\n",
       MemoryPressureLevel::critical},
      {"garbage", MemoryPressureLevel::normal},
      {"", MemoryPressureLevel::normal},
  };
  for (const auto& [text, level] : cases) EXPECT_EQ(MemoryStats::pressureLevel(text), level) << text;

  EXPECT_EQ(toRaw(MemoryPressureLevel::critical), 4);
  EXPECT_EQ(fromRaw<MemoryPressureLevel>(2), MemoryPressureLevel::warning);
  EXPECT_FALSE(fromRaw<MemoryPressureLevel>(3).has_value());
}

TEST(DiskStats, WholeDisksOnlyAndClampedRates) {
  using namespace std::chrono_literals;
  const KernelRoot root = cannedKernel();
  // vda and nvme0n1 have a device folder; loop0, the partition vda1 and sda do not.
  DiskSnapshot totals;
  totals.reads = 1000 + 100;
  totals.writes = 400 + 50;
  totals.bytesRead = (20000 + 4000) * 512;
  totals.bytesWritten = (8000 + 1000) * 512;
  EXPECT_EQ(DiskStats::totals(root), totals);

  const std::chrono::steady_clock::time_point t0{};
  DiskStats::State state;
  EXPECT_EQ(DiskStats::sample(root, state, t0), totals);  // first sample: zero rates

  DiskSnapshot earlier = totals;
  earlier.reads -= 100;
  earlier.bytesWritten -= 4096;
  earlier.writes += 50;  // fell since: a disk went away
  state.previous = std::make_pair(earlier, t0);
  const DiskSnapshot later = DiskStats::sample(root, state, t0 + 2s);
  EXPECT_DOUBLE_EQ(later.readsPerSecond, 50);
  EXPECT_DOUBLE_EQ(later.bytesWrittenPerSecond, 2048);
  EXPECT_DOUBLE_EQ(later.writesPerSecond, 0);
  EXPECT_DOUBLE_EQ(later.bytesReadPerSecond, 0);
  EXPECT_TRUE(later.ratesMeasured);

  state.previous = std::make_pair(earlier, t0 + 2s);
  EXPECT_EQ(DiskStats::sample(root, state, t0 + 2s), totals);  // same instant: zero rates
  EXPECT_EQ(state.previous->first, totals);
  EXPECT_EQ(state.previous->second, t0 + 2s);

  QTemporaryDir empty;
  EXPECT_EQ(DiskStats::totals(KernelRoot::canned(empty.path())), DiskSnapshot{});
}

// Whether a device is a whole disk is asked of /sys once while it stays listed, and again when it
// comes back after leaving the list.
TEST(DiskStats, WholeDiskAnswersLastWhileTheDeviceIsListed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  namespace fs = std::filesystem;
  const fs::path copy = dir.path().toStdString();
  testsupport::copyFixture("kernel", dir.path());
  const KernelRoot root = KernelRoot::canned(dir.path());
  std::ifstream in(copy / "proc/diskstats");
  const std::string listed(std::istreambuf_iterator<char>(in), {});
  const std::string sda = "   8       0 sda 7 0 56 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
  ASSERT_NE(listed.find(sda), std::string::npos);
  std::string withoutSda = listed;
  withoutSda.erase(withoutSda.find(sda), sda.size());
  const auto list = [&](const std::string& text) { std::ofstream(copy / "proc/diskstats") << text; };

  DiskStats::State state;
  const quint64 before = DiskStats::sample(root, state, {}).reads;
  fs::create_directories(copy / "sys/block/sda/device");  // sda is a whole disk from now on
  EXPECT_EQ(DiskStats::sample(root, state, {}).reads, before);
  list(withoutSda);
  EXPECT_EQ(DiskStats::sample(root, state, {}).reads, before);
  list(listed);
  EXPECT_EQ(DiskStats::sample(root, state, {}).reads, before + 7);
}
