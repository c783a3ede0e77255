#include "platform/MemoryStats.h"

#include <QHash>
#include <QList>

#include <dirent.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Stall shares (percent of the last 10 seconds) from which the machine counts as short of
// memory: some tasks waiting gives a warning, all tasks waiting at once is critical.
constexpr double kWarningSomeAvg10 = 10.0;
constexpr double kCriticalFullAvg10 = 10.0;

// "Name:   1234 kB" lines, in bytes.
QHash<QByteArrayView, quint64> parse(QByteArrayView text) {
  QHash<QByteArrayView, quint64> values;
  qsizetype at = 0;
  while (at < text.size()) {
    qsizetype end = text.indexOf('\n', at);
    if (end < 0) end = text.size();
    const QByteArrayView line = text.sliced(at, end - at);
    at = end + 1;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    QByteArrayView number = line.sliced(colon + 1).trimmed();
    const bool kilobytes = number.endsWith(" kB");
    if (kilobytes) number.chop(3);
    quint64 value = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || ptr != number.data() + number.size()) continue;
    values.insert(line.first(colon), kilobytes ? value * 1024 : value);
  }
  return values;
}

std::optional<double> average10(QByteArrayView psi, QByteArrayView kind) {
  qsizetype at = 0;
  while (at < psi.size()) {
    qsizetype end = psi.indexOf('\n', at);
    if (end < 0) end = psi.size();
    const QByteArrayView line = psi.sliced(at, end - at);
    at = end + 1;
    if (!line.startsWith(kind) || line.size() <= kind.size() || line[kind.size()] != ' ') continue;
    const qsizetype field = line.indexOf("avg10=");
    if (field < 0) return std::nullopt;
    const char* begin = line.data() + field + 6;
    double value = 0;
    if (std::from_chars(begin, line.data() + line.size(), value).ec != std::errc()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

}  // namespace

namespace MemoryStats {

MemorySnapshot fromMeminfo(QByteArrayView meminfo) {
  const auto values = parse(meminfo);
  auto value = [&values](const char* name) { return values.value(QByteArrayView(name)); };
  MemorySnapshot snapshot;
  // How the figures of the original platform map onto Linux:
  //  - installed memory is MemTotal;
  //  - internal (anonymous) pages are the anonymous LRU lists, Active(anon) + Inactive(anon),
  //    which hold heaps, stacks, shared memory and tmpfs; Linux counts no purgeable pages,
  //    so app memory is all of them;
  //  - wired pages are what can be neither reclaimed nor swapped: Unevictable (locked pages)
  //    plus the kernel's own unreclaimable slab, stacks and page tables;
  //  - compressor pages are the zswap pool (0 without zswap);
  //  - cached files are the file-backed LRU lists, Active(file) + Inactive(file);
  //  - swap used is SwapTotal − SwapFree.
  snapshot.physical = value("MemTotal");
  snapshot.appMemory = value("Active(anon)") + value("Inactive(anon)");
  snapshot.wired = value("Unevictable") + value("SUnreclaim") + value("KernelStack") + value("PageTables");
  snapshot.compressed = value("Zswap");
  snapshot.cachedFiles = value("Active(file)") + value("Inactive(file)");
  const quint64 swapTotal = value("SwapTotal"), swapFree = value("SwapFree");
  snapshot.swapUsed = swapTotal > swapFree ? swapTotal - swapFree : 0;

  // Linux's own figures, as free(1) works them out; a kernel without MemAvailable (before 3.14)
  // counts free memory, buffers and cache as available.
  snapshot.buffersAndCache = value("Buffers") + value("Cached") + value("SReclaimable");
  snapshot.shared = value("Shmem");
  const quint64 free = value("MemFree");
  snapshot.available = values.contains(QByteArrayView("MemAvailable"))
                           ? value("MemAvailable")
                           : std::min(snapshot.physical, free + snapshot.buffersAndCache);
  snapshot.used = snapshot.physical > snapshot.available ? snapshot.physical - snapshot.available : 0;
  if (values.contains(QByteArrayView("Zswap")) && value("Zswap") > 0) snapshot.zswap = value("Zswap");
  return snapshot;
}

std::optional<quint64> zramUse(const KernelRoot& root) {
  // Listed by hand: a QDir name filter compiles a pattern on every refresh.
  QList<QByteArray> devices;
  if (DIR* block = ::opendir(root.sysPath("block").constData())) {
    while (const dirent* entry = ::readdir(block))
      if (std::strncmp(entry->d_name, "zram", 4) == 0) devices.append(QByteArray(entry->d_name));
    ::closedir(block);
  }
  std::optional<quint64> total;
  for (const QByteArray& name : std::as_const(devices)) {
    const auto size = KernelRoot::readFile(root.sysPath("block/" + name + "/disksize"), 64);
    if (!size || size->trimmed().toULongLong() == 0) continue;  // not set up
    // mm_stat: orig_data_size compr_data_size mem_used_total …
    quint64 used = 0;
    if (const auto stat = KernelRoot::readFile(root.sysPath("block/" + name + "/mm_stat"), 512)) {
      const QList<QByteArray> fields = stat->simplified().split(' ');
      if (fields.size() >= 3) used = fields.at(2).toULongLong();
    }
    total = total.value_or(0) + used;
  }
  return total;
}

MemoryPressureLevel pressureLevel(QByteArrayView psi) {
  if (average10(psi, "full").value_or(0) >= kCriticalFullAvg10) return MemoryPressureLevel::critical;
  if (average10(psi, "some").value_or(0) >= kWarningSomeAvg10) return MemoryPressureLevel::warning;
  return MemoryPressureLevel::normal;
}

MemorySnapshot sample(const KernelRoot& root) {
  MemorySnapshot snapshot;
  if (const auto meminfo = root.readProc("meminfo")) snapshot = fromMeminfo(*meminfo);
  // An empty pool is still shown while zswap is switched on.
  if (!snapshot.zswap) {
    const auto enabled = KernelRoot::readFile(root.sysPath("module/zswap/parameters/enabled"), 8);
    if (enabled && enabled->startsWith('Y')) snapshot.zswap = 0;
  }
  snapshot.zram = zramUse(root);
  // Kernels without pressure-stall information count as normal.
  if (const auto psi = root.readProc("pressure/memory")) snapshot.pressure = pressureLevel(*psi);
  return snapshot;
}

}  // namespace MemoryStats
