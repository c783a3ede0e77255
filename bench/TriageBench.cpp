#include <benchmark/benchmark.h>

#include "services/TriageRules.h"

// The rules run after every scan and after every batch of signatures: N processes, three
// listeners each, a mix of signing kinds and a helper program running as many processes.
static void BM_TriageEvaluate(benchmark::State& state) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const SigningKind kinds[] = {SigningKind::apple, SigningKind::developerID, SigningKind::adhoc,
                               SigningKind::unsigned_, SigningKind::unknown};
  QList<ProcessEntry> processes;
  QList<PortEntry> ports;
  for (qint32 pid = 1; pid <= state.range(0); ++pid) {
    ProcessEntry p;
    p.pid = pid;
    p.name = QStringLiteral("proc%1").arg(pid % 40);
    p.path = QStringLiteral("/opt/app%1/bin/%2").arg(pid % 40).arg(p.name);
    p.user = QStringLiteral("alice");
    p.uid = pid % 7 == 0 ? 0 : 501;
    p.startTime = now.addSecs(-pid);
    p.signature = SignatureInfo{kinds[pid % 5], {}, {}, {}, pid % 2 == 0, false, {}, {}};
    processes << p;
    for (int i = 0; i < 3; ++i)
      ports << PortEntry{pid, p.name, p.uid, p.user, QStringLiteral("TCP"),
                         i == 0 ? QStringLiteral("127.0.0.1") : QStringLiteral("*"), quint16(1000 + pid * 3 + i),
                         QStringLiteral("*"), 0, QStringLiteral("LISTEN"), true};
  }
  for (auto _ : state) benchmark::DoNotOptimize(TriageRules::evaluate(processes, ports, {}, now, -1));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TriageEvaluate)->Arg(500)->Arg(2000)->Arg(8000)->Complexity();
