// quorvane-probe load: CPU, memory and disk snapshots, the rates over one second.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include "ProbeCommand.h"
#include "platform/CPUStats.h"
#include "platform/DiskStats.h"
#include "platform/LibProc.h"
#include "platform/MemoryStats.h"
#include "services/Format.h"

namespace {

// The switch has no default, so a compiler that checks enum switches can point here when a level
// is added. A value outside the three cases leaves the switch and gives a null string, which
// prints as nothing in the text form and as "" in the JSON.
QString pressureName(MemoryPressureLevel level) {
  switch (level) {
    case MemoryPressureLevel::normal: return QStringLiteral("normal");
    case MemoryPressureLevel::warning: return QStringLiteral("warning");
    case MemoryPressureLevel::critical: return QStringLiteral("critical");
  }
  return {};
}

// Gives 2 when the arguments are refused, before anything is sampled, and 0 once the figures are
// printed.
int run(const QStringList& args) {
  const ProbeOptions options = parseProbeOptions(args);
  // The shared parser accepts --repeat for every command, so a count other than 1 has to be turned
  // down here; "--repeat 1" passes unnoticed. The parser's own error is shown in preference to the
  // general message.
  if (!options.error.isEmpty() || !options.positional.isEmpty() || options.repeat != 1) {
    probeErr(QStringLiteral("load: %1\n").arg(options.error.isEmpty() ? QStringLiteral("only --json is accepted")
                                                                      : options.error));
    return 2;
  }
  const QList<qint32> pids = LibProc::pids();
  // The results of this call and the next are dropped: they are the starting points for the
  // samples after the sleep. Without them there would be no one-second span for the rates to
  // cover.
  CPUStats::sample(pids);
  DiskStats::sample();
  QThread::sleep(1);
  // The pids are listed anew, so that processes started during the second are counted and those
  // that ended are not asked for.
  const CPUSnapshot cpu = CPUStats::sample(LibProc::pids());
  // Memory is sampled once, since its figures are amounts and not rates.
  const MemorySnapshot memory = MemoryStats::sample();
  const DiskSnapshot disk = DiskStats::sample();

  if (!options.json) {
    // Each arg() call fills the lowest-numbered places still open, so the order of the chain must
    // follow the numbers: the single calls take %1 to %7, the call with seven strings takes %8 to
    // %14, and the disk figures take the rest. A new figure in the middle means renumbering what
    // follows. A load average missing from the list prints as 0, because value() gives a default
    // past the end.
    probeOut(QStringLiteral("cpu     user %1%  system %2%  idle %3%  load %4 %5 %6  threads %7\n"
                            "memory  physical %8  app %9  wired %10  compressed %11  cached %12  swap %13  "
                            "pressure %14\n"
                            "disk    %15 reads/s  %16 writes/s  %17 read  %18 written\n")
                 .arg(cpu.user, 0, 'f', 1).arg(cpu.system, 0, 'f', 1).arg(cpu.idle, 0, 'f', 1)
                 .arg(cpu.loadAverage.value(0)).arg(cpu.loadAverage.value(1)).arg(cpu.loadAverage.value(2))
                 .arg(cpu.threads)
                 .arg(Format::bytes(memory.physical), Format::bytes(memory.appMemory), Format::bytes(memory.wired),
                      Format::bytes(memory.compressed), Format::bytes(memory.cachedFiles),
                      Format::bytes(memory.swapUsed), pressureName(memory.pressure))
                 .arg(disk.readsPerSecond, 0, 'f', 1).arg(disk.writesPerSecond, 0, 'f', 1)
                 .arg(Format::bytesPerSecond(disk.bytesReadPerSecond), Format::bytesPerSecond(disk.bytesWrittenPerSecond))
                 .toUtf8());
    return 0;
  }
  QJsonArray load;
  // The array has as many entries as the list, so a missing load average is absent here where the
  // text form shows 0.
  for (double value : cpu.loadAverage) load.append(value);
  // The casts to double keep whole byte counts exact up to 2^53, about 9 * 10^15. This form also
  // carries what the text leaves out: the disk totals and whether the thread count is partial.
  const QJsonObject root{
      {QStringLiteral("cpu"), QJsonObject{{QStringLiteral("user"), cpu.user},
                                          {QStringLiteral("system"), cpu.system},
                                          {QStringLiteral("idle"), cpu.idle},
                                          {QStringLiteral("loadAverage"), load},
                                          {QStringLiteral("threads"), cpu.threads},
                                          {QStringLiteral("threadsArePartial"), cpu.threadsArePartial}}},
      {QStringLiteral("memory"), QJsonObject{{QStringLiteral("physical"), double(memory.physical)},
                                             {QStringLiteral("appMemory"), double(memory.appMemory)},
                                             {QStringLiteral("wired"), double(memory.wired)},
                                             {QStringLiteral("compressed"), double(memory.compressed)},
                                             {QStringLiteral("cachedFiles"), double(memory.cachedFiles)},
                                             {QStringLiteral("swapUsed"), double(memory.swapUsed)},
                                             {QStringLiteral("pressure"), pressureName(memory.pressure)}}},
      {QStringLiteral("disk"), QJsonObject{{QStringLiteral("reads"), double(disk.reads)},
                                           {QStringLiteral("writes"), double(disk.writes)},
                                           {QStringLiteral("bytesRead"), double(disk.bytesRead)},
                                           {QStringLiteral("bytesWritten"), double(disk.bytesWritten)},
                                           {QStringLiteral("readsPerSecond"), disk.readsPerSecond},
                                           {QStringLiteral("writesPerSecond"), disk.writesPerSecond},
                                           {QStringLiteral("bytesReadPerSecond"), disk.bytesReadPerSecond},
                                           {QStringLiteral("bytesWrittenPerSecond"), disk.bytesWrittenPerSecond}}},
  };
  probeOut(QJsonDocument(root).toJson(QJsonDocument::Indented));
  return 0;
}

// Constructed before main runs, which puts the command in the registry that main looks names up
// in. The name must be unique, as a second registration under it would replace the first.
const ProbeRegistration registration({QStringLiteral("load"), QStringLiteral("[--json]"), run});

}  // namespace
