/*
 * Times what one search costs over a synthetic machine: each iteration parses the query text again
 * and tests every process and port row against it. The data set is built on first use and then
 * shared read-only by the registered queries, so building it stays outside the timed loops. The
 * rows follow fixed modulo patterns, which gives each run the same matches to find.
 */
#include <benchmark/benchmark.h>

#include "models/SearchQuery.h"

namespace {

struct Machine {
  QList<ProcessEntry> processes;
  QList<PortEntry> ports;
  SearchContext context;
};

// 5,000 processes and 20,000 port rows, like a busy workstation.
const Machine& machine() {
  // The lambda runs once, on the first call; later calls return the same object, so references to
  // it stay valid between benchmarks.
  static const Machine m = [] {
    Machine m;
    m.context.home = QStringLiteral("/home/alice");
    const QStringList names{QStringLiteral("Code Helper"), QStringLiteral("node"), QStringLiteral("postgres"),
                            QStringLiteral("python3"), QStringLiteral("zsh")};
    for (qint32 i = 0; i < 5000; ++i) {
      ProcessEntry p;
      p.pid = 100 + i;
      p.uid = i % 3 == 0 ? 0 : 501;
      p.user = p.uid == 0 ? QStringLiteral("root") : QStringLiteral("alice");
      p.name = names[i % names.size()] + QString::number(i);
      p.path = QStringLiteral("/usr/local/lib/app%1/bin/").arg(i % 97) + p.name;
      // Only multiples of 10 listen, so the ports run from 3000 to 3390 in steps of 10. Port 3000
      // belongs to the 13 processes where i is 0, 400, and so on up to 4800.
      if (i % 10 == 0) p.listeningPorts = {{QStringLiteral("TCP"), quint16(3000 + i % 400)}};
      p.signature = SignatureInfo{i % 7 == 0 ? SigningKind::adhoc : SigningKind::developerID, {}, {}, {}, false,
                                  false, {}, {}, {}, {}, {}};
      m.processes.append(p);
      m.context.byPid.insert(p.pid, p);
    }
    for (qint32 i = 0; i < 20000; ++i) {
      // Each process owns four rows: process 0 gets rows 0, 5000, 10000 and 15000. As 5000 divides
      // by both 4 and 5, the rows of one process share their protocol and local address.
      const ProcessEntry& owner = m.processes[i % m.processes.size()];
      m.ports.append(PortEntry{owner.pid, owner.name, owner.uid, owner.user,
                               i % 4 == 0 ? QStringLiteral("UDP") : QStringLiteral("TCP"),
                               i % 5 == 0 ? QStringLiteral("127.0.0.1") : QStringLiteral("192.168.1.20"),
                               quint16(40000 + i % 20000), QStringLiteral("17.253.144.10"), 443,
                               QStringLiteral("ESTABLISHED"), false});
      // Rows not bound to loopback mark their owner as exposed, which comes to 4,000 of the 5,000
      // processes.
      if (i % 5 != 0) m.context.exposedPids.insert(owner.pid);
    }
    return m;
  }();
  return m;
}

// One keystroke: parse the text and filter both lists with it.
void BM_SearchKeystroke(benchmark::State& state, const char* text) {
  const Machine& m = machine();
  const QString query = QString::fromUtf8(text);
  for (auto _ : state) {
    const SearchQuery q = SearchQuery::parse(query);
    // Summing the results gives the loop a value to hand to DoNotOptimize, so the filtering cannot
    // be dropped as unused.
    int shown = 0;
    for (const ProcessEntry& p : m.processes) shown += q.passes(p, m.context);
    for (const PortEntry& r : m.ports) shown += q.passes(r, m.context);
    benchmark::DoNotOptimize(shown);
  }
  // Counts 25,000 rows per iteration, so the report also shows rows filtered per second.
  state.SetItemsProcessed(state.iterations() * (m.processes.size() + m.ports.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_SearchKeystroke, plainWord, "helper")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystroke, fourTerms, "name:node -user:root port:3000 sig:signed")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystroke, pathAndExposure, "path:~/Downloads exposed:yes proto:tcp")
    ->Unit(benchmark::kMillisecond);
