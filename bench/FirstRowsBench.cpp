// From nothing to the first process rows drawn, scanning this machine as it is: the store, the
// window and the first refresh, whose scan reads every process (bench/first-rows.sh adds load).
#include <benchmark/benchmark.h>

#include <QTableView>

#include "../tests/app/ShellFixture.h"
#include "BenchApplication.h"
#include "services/ProcessScanner.h"
#include "views/main/ContentView.h"
#include "views/main/MainWindow.h"
#include "views/processes/ProcessTableView.h"

namespace {

// Done once the table's grid has been painted with rows in it.
class RowsPainted : public QObject {
 public:
  explicit RowsPainted(ProcessTableView* table) : m_table(table) {}
  bool done = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !m_table->rows().isEmpty()) done = true;
    return false;
  }

 private:
  ProcessTableView* m_table;
};

// The machine's own process services around a fresh scan state, so every start scans as the
// first one does; settings, history and notifications stay in the temporary home.
ProcessListServices machine(const ProcessListServices& inert) {
  ProcessListServices s = ProcessListServices::live();
  s.defaults = inert.defaults;
  s.notifier = inert.notifier;
  s.loadHistory = inert.loadHistory;
  s.saveHistory = inert.saveHistory;
  s.terminateApplication = inert.terminateApplication;
  s.relaunchAsRoot = inert.relaunchAsRoot;
  s.isApplicationActive = [] { return true; };
  struct Kept {
    PSSampler::History history;
    ProcessScanner::State state;
  };
  s.scan = [kept = std::make_shared<Kept>()] {
    return ScanResult::of(ProcessScanner::scan(KernelRoot{}, kept->history, kept->state));
  };
  return s;
}

void BM_StartToFirstRows(benchmark::State& state) {
  benchApplication();
  qsizetype rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Shell home;
    *home.trayHost = false;
    AppServices services = home.services();
    services.processes = machine(services.processes);
    state.ResumeTiming();

    auto app = std::make_unique<QuorvaneApp>(services);
    ProcessTableView* table = app->window().content()->processTable();
    RowsPainted watch(table);
    table->tableView()->viewport()->installEventFilter(&watch);
    app->window().show();
    while (!watch.done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    state.PauseTiming();
    rows = table->rows().size();
    table->tableView()->viewport()->removeEventFilter(&watch);
    app.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_StartToFirstRows)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
