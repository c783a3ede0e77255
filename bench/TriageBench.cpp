#include <benchmark/benchmark.h>

#include "services/TriageRules.h"

namespace {

struct World {
  QDateTime now = QDateTime::currentDateTimeUtc();
  QList<ProcessEntry> processes;
  QList<PortEntry> ports;

  // N processes, three listeners each, a mix of signing kinds and a helper program running as many
  // processes; pids from `firstPid` on.
  World(qint64 count, qint32 firstPid = 1) {
    for (qint32 pid = firstPid; pid < firstPid + count; ++pid) add(pid);
  }
  void add(qint32 pid) {
    const SigningKind kinds[] = {SigningKind::apple, SigningKind::developerID, SigningKind::adhoc,
                                 SigningKind::unsigned_, SigningKind::unknown};
    ProcessEntry p;
    p.pid = pid;
    p.name = QStringLiteral("proc%1").arg(pid % 40);
    p.path = QStringLiteral("/opt/app%1/bin/%2").arg(pid % 40).arg(p.name);
    p.user = QStringLiteral("alice");
    p.uid = pid % 7 == 0 ? 0 : 501;
    p.startTime = now.addSecs(-pid);
    p.signature = SignatureInfo{kinds[pid % 5], {}, {}, {}, pid % 2 == 0, false, {}, {}, {}, {}, {}};
    processes << p;
    for (int i = 0; i < 3; ++i)
      ports << PortEntry{pid, p.name, p.uid, p.user, QStringLiteral("TCP"),
                         i == 0 ? QStringLiteral("127.0.0.1") : QStringLiteral("*"), quint16(1000 + pid * 3 + i),
                         QStringLiteral("*"), 0, QStringLiteral("LISTEN"), true};
  }
};

}  // namespace

// The rules run after every scan and after every batch of signatures.
static void BM_TriageEvaluate(benchmark::State& state) {
  const World world(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(TriageRules::evaluate(world.processes, world.ports, {}, world.now, -1));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TriageEvaluate)->Arg(500)->Arg(2000)->Arg(8000)->Complexity();

// A refresh while a build runs: of N processes, one in twenty is new (and as many are gone); the
// rules run again only for the new ones.
static void BM_TriageEvaluateRemembered(benchmark::State& state) {
  const qint64 count = state.range(0);
  const World stable(count - count / 20);
  const World a(count / 20, 1'000'000), b(count / 20, 2'000'000);
  QList<ProcessEntry> lists[2] = {stable.processes + a.processes, stable.processes + b.processes};
  QList<PortEntry> ports[2] = {stable.ports + a.ports, stable.ports + b.ports};
  TriageRules::Memo memo;
  int turn = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TriageRules::evaluate(lists[turn], ports[turn], {}, stable.now, -1, {}, memo));
    turn ^= 1;
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_TriageEvaluateRemembered)->Arg(500)->Arg(2000)->Arg(8000)->Complexity();

