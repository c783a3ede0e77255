#include <benchmark/benchmark.h>

#include "AskHostileAnswers.h"
#include "models/AskMarkup.h"
#include "models/InlineMarkdown.h"
#include "services/MachineSnapshot.h"

namespace {

// Lines repeated up to the size.
QString repeated(qsizetype size, const QString& line, const QString& head = {}) {
  QString text = head;
  while (text.size() < size) text += line + QLatin1Char('\n');
  return text;
}

// The shapes at about `size` characters; the table and the blank lines scale with it.
QString answer(int shape, qsizetype size) {
  const int scale = int(size / (100 * 1024));
  switch (shape) {
    case 0: return repeated(size, QStringLiteral("Plain prose of an answer that goes on for a while, no markup here."));
    case 1: return repeated(size, QStringLiteral("Process [[pid:4242]] and [[port:8080]] and [[top-cpu]] keep busy."));
    case 2: {  // a 2,000-row table
      QString text = QStringLiteral("| pid | name | cpu |\n|---|---|---|\n");
      for (int i = 0; i < 2000 * scale; ++i) text += QStringLiteral("| %1 | process-name-%1 | %2.5 |\n").arg(10000 + i).arg(i % 97);
      return repeated(size, QStringLiteral("| tail | row |"), text);
    }
    case 3: return repeated(size, QStringLiteral("|x"));  // about 34,000 "|" lines that never form a table
    case 4: {  // a list, then 50,000 blank lines
      QString text;
      for (int i = 0; text.size() < size - 50000 * scale; ++i) text += QStringLiteral("- item %1\n").arg(i);
      text += QString(50000 * scale, QLatin1Char('\n'));
      return text + QStringLiteral("after\n");
    }
  }
  return {};
}

void BM_AskBlocks(benchmark::State& state) {
  const QString text = answer(int(state.range(0)), state.range(1) * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(AskMarkup::blocks(text));
  state.SetBytesProcessed(state.iterations() * text.size());
  state.SetLabel(std::to_string(text.size()) + " chars");
}
// Shape: 0 plain paragraphs, 1 a marker on every line, 2 a 2,000-row table, 3 non-table "|" lines,
// 4 a list and 50,000 blank lines; at 100 KB, and at 200 KB to show the time grows linearly.
BENCHMARK(BM_AskBlocks)->ArgsProduct({{0, 1, 2, 3, 4}, {100, 200}})->Unit(benchmark::kMillisecond);

// The block parse, the inline reading and the chat-list preview of one hostile answer; each
// must stay linear (the 4 MB row about four times the 1 MB row).
void BM_AskHostile(benchmark::State& state) {
  const QString text = hostileAnswer(int(state.range(0)), state.range(1) * 1024);
  for (auto _ : state) {
    benchmark::DoNotOptimize(AskMarkup::blocks(text));
    benchmark::DoNotOptimize(InlineMarkdown::read(text));
    benchmark::DoNotOptimize(AskMarkup::preview(text, 200));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
  state.SetLabel(std::to_string(text.size()) + " chars");
}
BENCHMARK(BM_AskHostile)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {1024, 4096}})->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MachineSnapshotBuild(benchmark::State& state) {
  QList<ProcessEntry> processes;
  QList<PortEntry> ports;
  QList<Finding> findings;
  QList<LaunchItem> items;
  const QDateTime start = QDateTime::fromString(QStringLiteral("2025-03-14T07:00:00Z"), Qt::ISODate);
  for (int i = 0; i < 2000; ++i) {
    ProcessEntry p;
    p.pid = 100 + i;
    p.ppid = 1;
    p.user = i % 3 ? QStringLiteral("alice") : QStringLiteral("root");
    p.name = QStringLiteral("process-%1").arg(i);
    p.path = QStringLiteral("/home/alice/.local/lib/app%1/bin/process-%2").arg(i % 50).arg(i);
    p.startTime = start.addSecs(i);
    if (i % 9) p.cpu = (i * 37 % 1000) / 10.0;
    if (i % 11) p.rss = quint64(i * 7919 % 4096) * 1024 * 1024;
    p.signature = SignatureInfo{SigningKind::developerID, {}, QStringLiteral("TEAM%1").arg(i % 20), {}, false, false, {}, {}, {}, {}, {}};
    processes.append(p);
  }
  for (int i = 0; i < 8000; ++i) {
    const ProcessEntry& owner = processes[i % processes.size()];
    ports.append(PortEntry{owner.pid, owner.name, 0, owner.user, QStringLiteral("TCP"), QStringLiteral("0.0.0.0"),
                           quint16(1000 + i), QStringLiteral("10.0.0.2"), 443,
                           i % 40 ? QStringLiteral("ESTABLISHED") : QStringLiteral("LISTEN"), i % 40 == 0});
  }
  for (int i = 0; i < 300; ++i) {
    Finding f;
    f.rule = allFindingRules().at(i % allFindingRules().size());
    f.processName = QStringLiteral("process-%1").arg(i);
    f.subtitle = QStringLiteral("Listens on 0.0.0.0:%1 | detail").arg(1000 + i);
    findings.append(f);
  }
  for (int i = 0; i < 400; ++i) {
    LaunchItem item;
    item.label = QStringLiteral("org.example.job%1").arg(i * 7 % 400);
    item.program = QStringLiteral("/usr/libexec/job%1").arg(i);
    item.isLoaded = i % 2;
    items.append(item);
  }
  const MachineSnapshot::Owner owner{QStringLiteral("/home/alice"), QStringLiteral("alice")};
  const SnapshotSections all{true, true, true, true};
  for (auto _ : state)
    benchmark::DoNotOptimize(MachineSnapshot::build(processes, ports, findings, CPUSnapshot{}, MemorySnapshot{},
                                                    DiskSnapshot{}, start, all, items, owner));
}
BENCHMARK(BM_MachineSnapshotBuild)->Unit(benchmark::kMillisecond);

}  // namespace
