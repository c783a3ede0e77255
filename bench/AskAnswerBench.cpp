// The answer views: building a transcript of long answers, and what a shown transcript adds to
// the GUI-thread share of one store refresh of a large machine.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <ctime>
#include <functional>
#include <memory>

#include "AskHostileAnswers.h"
#include "BenchApplication.h"
#include "platform/UserDefaults.h"
#include "services/MachineSnapshot.h"
#include "viewmodels/ProcessListViewModel.h"
#include "viewmodels/AskServices.h"
#include "viewmodels/AskStore.h"
#include "views/ask/AskAnswerView.h"
#include "views/ask/AskMarkdownView.h"
#include "views/ask/AskTranscript.h"

namespace {

constexpr int kAnswers = 20;

// A machine of `count` processes, every 25th listening, with CPU figures moved by `round`.
RefreshSample machine(int count, int round) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
  RefreshSample sample;
  for (int i = 0; i < count; ++i) {
    ProcessEntry e;
    e.pid = 100 + i;
    e.ppid = 1;
    e.uid = i % 5 == 0 ? 0 : 1000;
    e.user = e.uid == 0 ? QStringLiteral("root") : QStringLiteral("me");
    e.name = QStringLiteral("proc%1").arg(i % 300);
    e.path = QStringLiteral("/usr/lib/app%1/bin/%2").arg(i % 60).arg(e.name);
    e.startTime = now.addSecs(-i * 7);
    e.cpu = double((i * 7919 + round * 104729) % 1000) / 10.0;
    e.rss = quint64(i % 997 + 1) * 1048576;
    e.isAccessible = true;
    if (i % 25 == 0) {
      const quint16 port = quint16(2000 + i);
      e.listeningPorts = {{QStringLiteral("TCP"), port}};
      sample.scan.sockets[e.pid].append(SocketInfo{3, QStringLiteral("TCP"), QStringLiteral("0.0.0.0"), port,
                                                   QStringLiteral("*"), 0, QStringLiteral("LISTEN"), true});
    }
    sample.scan.processes.append(e);
  }
  return sample;
}

// About 5 KB of answer with chips, a list, a table, code and every marker kind; `salt` makes the
// text unique so it is parsed again.
QString answer(int n, int salt) {
  const int a = 100 + (n * 37) % 1900;
  const int b = 100 + (n * 53 + 11) % 1900;
  QString text = QStringLiteral("## Answer %1 (%2)\n\n").arg(n).arg(salt);
  for (int i = 0; i < 9; ++i)
    text += QStringLiteral("The process [[pid:%1]] talks to [[pid:%2]] over a local socket, which is **normal** for "
                           "this kind of service; see the `journal` and [the manual](https://example.org/m%3).\n\n")
                .arg(a + i)
                .arg(b + i)
                .arg(i);
  text += QStringLiteral("1. Check [[port:%1]]\n2. Then stop it\n3. Read the log again\n\n").arg(2000 + (n % 20) * 25);
  text += QStringLiteral("| Process | Note |\n|---|---|\n");
  for (int i = 0; i < 6; ++i) text += QStringLiteral("| [[pid:%1]] | *fine* |\n").arg(a + 20 + i);
  text += QStringLiteral("\n```\nss -ltnp | grep 2000\n```\n\n");
  text += QStringLiteral("[[processes:%1,%2,%3,%4,%5,%6,%7,%8]]\n").arg(a).arg(a + 1).arg(a + 2).arg(a + 3).arg(b).arg(b + 1).arg(b + 2).arg(b + 3);
  text += QStringLiteral("[[ports:2000,2025,2050,2075,9999]]\n[[top-cpu]]\n[[top-memory]]\n[[port-states]]\n");
  while (text.size() < 5000) text += QStringLiteral("More words about what this process does and why it is here. ");
  return text;
}

struct Bench {
  QTemporaryDir dir;
  UserDefaults defaults{QStringLiteral("bench"), dir.path()};
  std::unique_ptr<ProcessListViewModel> store;
  QString snapshot;

  explicit Bench(int processes) {
    ProcessListServices s = ProcessListServices::inert(&defaults);
    s.uid = 1000;
    s.pid = 99;
    store = std::make_unique<ProcessListViewModel>(std::move(s));
    store->setInterval(RefreshInterval::paused);
    store->applySample(machine(processes, 0));
    snapshot = MachineSnapshot::build(store->processes(), store->ports(), {}, {}, {}, {}, QDateTime::currentDateTimeUtc(),
                                      SnapshotSections{}, {}, MachineSnapshot::Owner{});
  }

  QWidget* transcript(int salt) const {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(24);
    for (int n = 0; n < kAnswers; ++n) {
      ChatMessage m;
      m.role = ChatMessage::Role::assistant;
      m.text = answer(n, salt);
      m.snapshot = snapshot;
      m.provider = QStringLiteral("claude");
      m.duration = 4.2;
      layout->addWidget(new AskAnswerView(m, *store, true, [] {}));
    }
    // As the Ask window shows a transcript: in a scroll area, the newest answer at the bottom.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(column);
    scroll->resize(1000, 900);
    return scroll;
  }
};

}  // namespace

// Building and laying out a transcript of 20 answers of about 5 KB each. Arg 1: every text is new
// (parsed); arg 0: the texts were seen before (parsed answers reused).
static void BM_AskTranscriptBuild(benchmark::State& state) {
  benchApplication();
  Bench bench(2000);
  const bool fresh = state.range(0) == 1;
  int salt = 0;
  for (auto _ : state) {
    std::unique_ptr<QWidget> column(bench.transcript(fresh ? ++salt : 0));
    column->show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(column.get());
    state.PauseTiming();
    column.reset();
    state.ResumeTiming();
  }
  state.counters["answers"] = kAnswers;
}
BENCHMARK(BM_AskTranscriptBuild)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The GUI-thread share of one refresh of 2,000 processes (the store stores the sample and the
// shown views catch up), without (arg 0) and with (arg 1) a transcript of 20 long answers in a
// scroll area; arg 2 updates every answer as if all were on screen. The difference is what the
// answers add to a refresh.
static void BM_AskRefreshWithTranscript(benchmark::State& state) {
  benchApplication();
  Bench bench(2000);
  QList<RefreshSample> samples;
  for (int round = 1; round <= 8; ++round) samples.append(machine(2000, round));
  std::unique_ptr<QWidget> column;
  if (state.range(0) >= 1) {
    column.reset(bench.transcript(0));
    column->show();
  }
  const QList<AskMarkdownView*> answers = column ? column->findChildren<AskMarkdownView*>() : QList<AskMarkdownView*>();
  QCoreApplication::processEvents();
  int round = 0;
  for (auto _ : state) {
    bench.store->applySample(samples[round++ % samples.size()]);
    QCoreApplication::processEvents();
    // Arg 2: as if every answer were on screen.
    if (state.range(0) == 2)
      for (AskMarkdownView* answer : answers) answer->refreshLive();
  }
  state.counters["answers"] = state.range(0) >= 1 ? kAnswers : 0;
}
BENCHMARK(BM_AskRefreshWithTranscript)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

namespace {

// A chat of kAnswers questions, each answered in about 5 KB.
QList<ChatMessage> longChat(int salt, const QString& snapshot) {
  QList<ChatMessage> messages;
  for (int n = 0; n < kAnswers; ++n) {
    ChatMessage question;
    question.id = QUuid::createUuid();
    question.role = ChatMessage::Role::user;
    question.text = QStringLiteral("What does answer %1 say?").arg(n);
    messages.append(question);
    ChatMessage m;
    m.id = QUuid::createUuid();
    m.role = ChatMessage::Role::assistant;
    m.text = answer(n, salt);
    m.snapshot = snapshot;
    m.provider = QStringLiteral("claude");
    m.duration = 4.2;
    messages.append(m);
  }
  return messages;
}

// Turns of the event loop until the transcript stands at its foot: a layout settles over several
// turns, each posting the next. Bounded, so a transcript that never gets there ends the
// benchmark with an error rather than a hang.
void standAtFoot(AskTranscript& transcript) {
  QScrollBar* bar = transcript.verticalScrollBar();
  for (int turn = 0; turn < 200 && !(bar->maximum() > 0 && transcript.isAtFoot()); ++turn)
    QCoreApplication::processEvents();
}

// The GUI thread's own time, which a busy machine does not stretch as it does the wall clock.
double threadMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

}  // namespace

// Opening a chat of 20 long answers in the Ask window's transcript (1000 x 900): the GUI thread
// from the selection to the first frame, then scrolling from the foot to the top in wheel steps
// of 60 px, each step with its frame (the step's events, then a repaint). Counters: the slowest
// scroll step in ms of wall clock and of the GUI thread's time, the steps per scroll and those
// over 16 ms, the opening in the GUI thread's time, and the rows (of 40) built for the first frame. Arg 1: every text is new (parsed); arg 0:
// the texts were seen before.
static void BM_AskTranscriptOpen(benchmark::State& state) {
  benchApplication();
  Bench bench(2000);
  const bool fresh = state.range(0) == 1;
  AskStore store(AskServices::inert(&bench.defaults));
  AskTranscript transcript(store, *bench.store, {[] { return QString(); }, [] { return QString(); }, [](const QUrl&) {}});
  transcript.resize(1000, 900);
  transcript.show();
  QCoreApplication::processEvents();
  QScrollBar* bar = transcript.verticalScrollBar();
  int salt = 0;
  double worstStep = 0;
  double worstStepThread = 0;
  double openThread = 0;
  double steps = 0;
  double longSteps = 0;
  qsizetype builtOnOpen = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QUuid id = QUuid::createUuid();
    const QList<ChatMessage> messages = longChat(fresh ? ++salt : 0, bench.snapshot);
    store.update(id, false, [&messages](QList<ChatMessage>& into) { into = messages; });
    const double openStart = threadMs();
    state.ResumeTiming();
    store.select(id);
    standAtFoot(transcript);
    transcript.viewport()->repaint();
    state.PauseTiming();
    openThread += threadMs() - openStart;
    builtOnOpen = transcript.builtRows();
    if (bar->maximum() <= 0) {
      state.SkipWithError("the transcript did not reach its foot");
      break;
    }
    while (bar->value() > 0) {
      QElapsedTimer step;
      step.start();
      const double stepStart = threadMs();
      bar->setValue(bar->value() - 60);
      QCoreApplication::processEvents();
      transcript.viewport()->repaint();
      worstStep = std::max(worstStep, step.nsecsElapsed() / 1e6);
      ++steps;
      if (step.nsecsElapsed() > 16'000'000) ++longSteps;
      worstStepThread = std::max(worstStepThread, threadMs() - stepStart);
    }
    // An empty chat, settled, so that the next opening starts from nothing.
    store.select(QUuid::createUuid());
    for (int turn = 0; turn < 200 && bar->maximum() > 0; ++turn) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["answers"] = kAnswers;
  state.counters["rows_built_on_open"] = double(builtOnOpen);
  state.counters["open_thread_ms"] = benchmark::Counter(openThread, benchmark::Counter::kAvgIterations);
  state.counters["scroll_steps"] = benchmark::Counter(steps, benchmark::Counter::kAvgIterations);
  state.counters["scroll_steps_over_16ms"] = benchmark::Counter(longSteps, benchmark::Counter::kAvgIterations);
  state.counters["worst_scroll_step_ms"] = worstStep;
  state.counters["worst_scroll_step_thread_ms"] = worstStepThread;
}
BENCHMARK(BM_AskTranscriptOpen)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

namespace {

// The process's resident memory now and at its peak since the peak was last reset, in MB.
std::pair<double, double> residentMB() {
  QFile status(QStringLiteral("/proc/self/status"));
  double now = 0, peak = 0;
  if (status.open(QIODevice::ReadOnly))
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) now = line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
      if (line.startsWith("VmHWM:")) peak = line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
  return {now, peak};
}

void resetPeakMemory() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

}  // namespace

// The hostile answer of the arguments: its shape, then its size in KB (shapes 0-10) or its count
// of parts (shapes from 11).
static QString hostileText(const benchmark::State& state) {
  const int shape = int(state.range(0));
  return hostileAnswer(shape, shape >= 11 ? state.range(1) : state.range(1) * 1024);
}

// One hostile answer (the shapes of AskHostileAnswers.h) drawn as the transcript draws it: made
// in turns of the event loop in a shown scroll area (1000 x 900), each turn with its frame. The
// counters are the longest single hold of the GUI thread (its own time: the parse and first
// step, or one turn with its layout and paint), the turns, the longest hold after a jump of the
// scroll bar once it is made, the growth of resident memory at its peak, and the GUI thread's
// whole time until it is made and with the jumps. Args: the shape, the size in KB.
static void BM_AskHostileView(benchmark::State& state) {
  benchApplication();
  Bench bench(200);
  const QString text = hostileText(state);
  double worst = 0;
  double worstJump = 0;
  double turns = 0;
  double grown = 0;
  double made = 0;
  double total = 0;
  for (auto _ : state) {
    QCoreApplication::processEvents();
    resetPeakMemory();
    const double before = residentMB().first;
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.resize(1000, 900);
    scroll.show();
    QCoreApplication::processEvents();
    const double begun = threadMs();
    double start = begun;
    auto* view = new AskMarkdownView(text, *bench.store, bench.snapshot, {}, AskMarkdownView::Making::inTurns);
    scroll.setWidget(view);
    for (bool done = false; !done;) {
      if (view->isReading()) {
        // Read on a worker: the GUI thread only waits for its result, as the event loop does.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        worst = std::max(worst, threadMs() - start);
        start = threadMs();
        continue;
      }
      done = view->makeMore(QDeadlineTimer(AskTranscript::kTurnMs));
      QCoreApplication::processEvents();
      scroll.viewport()->repaint();
      worst = std::max(worst, threadMs() - start);
      ++turns;
      start = threadMs();
    }
    made = threadMs() - begun;
    // Then read on: a jump to the middle and one to the end, each with the turns that follow it.
    for (const int eighths : {4, 8}) {
      QScrollBar* bar = scroll.verticalScrollBar();
      start = threadMs();
      bar->setValue(bar->maximum() / 8 * eighths);
      for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
        scroll.viewport()->repaint();
        worstJump = std::max(worstJump, threadMs() - start);
        start = threadMs();
      }
    }
    total = threadMs() - begun;
    grown = std::max(grown, residentMB().second - before);
  }
  state.counters["worst_hold_ms"] = worst;
  state.counters["made_cpu_ms"] = made;
  state.counters["total_cpu_ms"] = total;
  state.counters["jump_hold_ms"] = worstJump;
  state.counters["turns"] = turns;
  state.counters["peak_growth_mb"] = grown;
  state.SetLabel(std::to_string(text.size()) + " chars");
}
BENCHMARK(BM_AskHostileView)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1024, 4096}})->Unit(benchmark::kMillisecond)->Iterations(1);
// Many small parts: code blocks, tables, headings, and one letter's marks.
BENCHMARK(BM_AskHostileView)
    ->Args({11, 2000})->Args({11, 10000})->Args({12, 5000})->Args({13, 300000})->Args({14, 1500000})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// The same hostile answer in the Ask window's transcript (1000 x 900), after its question: opened
// at the foot, made in the transcript's own turns of the event loop until complete, then paged
// to its top a viewport at a time. Counters: the longest single pass of the event loop (the GUI
// thread's own time, with a repaint), the passes, the growth of resident memory at its peak, and
// the GUI thread's whole time until the answer is made and then to page to its top. Args: the
// shape, the size in KB.
static void BM_AskHostileTranscript(benchmark::State& state) {
  benchApplication();
  Bench bench(200);
  const QString text = hostileText(state);
  double worst = 0;
  double passes = 0;
  double grown = 0;
  double madeMs = 0;
  double pagedMs = 0;
  for (auto _ : state) {
    QCoreApplication::processEvents();
    resetPeakMemory();
    const double before = residentMB().first;
    AskStore store(AskServices::inert(&bench.defaults));
    AskTranscript transcript(store, *bench.store, {[] { return QString(); }, [] { return QString(); }, [](const QUrl&) {}});
    transcript.resize(1000, 900);
    transcript.show();
    QCoreApplication::processEvents();
    ChatMessage question;
    question.id = QUuid::createUuid();
    question.role = ChatMessage::Role::user;
    question.text = QStringLiteral("What runs here?");
    ChatMessage answer;
    answer.id = QUuid::createUuid();
    answer.role = ChatMessage::Role::assistant;
    answer.text = text;
    answer.snapshot = bench.snapshot;
    answer.provider = QStringLiteral("claude");
    const QUuid id = QUuid::createUuid();
    store.update(id, false, [&](QList<ChatMessage>& into) { into = {question, answer}; });
    // A pass of the event loop: waiting for a worker's reading is not the GUI thread's time; a
    // beat wakes the loop should nothing else.
    QTimer beat;
    beat.start(100);
    const auto pass = [&](std::function<void()> step) {
      const double start = threadMs();
      step();
      transcript.viewport()->repaint();
      worst = std::max(worst, threadMs() - start);
      ++passes;
    };
    const double begun = threadMs();
    pass([&] { store.select(id); });
    const auto made = [&] {
      auto* row = qobject_cast<AskAnswerView*>(transcript.rows().value(1));
      return row && row->isComplete();
    };
    for (int turn = 0; turn < 1'000'000 && !made(); ++turn)
      pass([] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
    const double madeAt = threadMs();
    madeMs = madeAt - begun;
    QScrollBar* bar = transcript.verticalScrollBar();
    while (bar->value() > 0) {
      pass([&] { bar->setValue(bar->value() - transcript.viewport()->height()); });
      for (int turn = 0; turn < 5; ++turn) pass([] { QCoreApplication::processEvents(); });
    }
    pagedMs = threadMs() - madeAt;
    grown = std::max(grown, residentMB().second - before);
    if (!made()) state.SkipWithError("the answer was not made");
  }
  state.counters["worst_hold_ms"] = worst;
  state.counters["passes"] = passes;
  state.counters["made_cpu_ms"] = madeMs;
  state.counters["paged_cpu_ms"] = pagedMs;
  state.counters["peak_growth_mb"] = grown;
  state.SetLabel(std::to_string(text.size()) + " chars");
}
BENCHMARK(BM_AskHostileTranscript)->ArgsProduct({{0, 5, 6, 9}, {4096}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AskHostileTranscript)
    ->Args({11, 2000})->Args({11, 10000})->Args({12, 5000})->Args({13, 300000})->Args({14, 1500000})
    ->Unit(benchmark::kMillisecond)->Iterations(1);
