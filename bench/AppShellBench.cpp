// The application shell: from nothing to the first drawn main window, without and with a former
// data folder of many chats to import; and quitting while a tool is still answering.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "../tests/app/ShellFixture.h"
#include "../tests/support/ProcessGroupScan.h"
#include "BenchApplication.h"
#include "viewmodels/AskStore.h"
#include "views/main/ContentView.h"
#include "views/main/MainWindow.h"

namespace {

struct BenchHome : Shell {
  // A former data folder with `count` chats of one exchange each.
  void formerChats(int count) { chats(QStringLiteral("share/Nivalo/Chats"), count); }

  // `count` chats of one exchange each in `folder`, with their index.
  void chats(const QString& folder, int count) {
    ChatArchive archive(path(folder), [](const QString&) {});
    QList<ChatSummary> index;
    for (int i = 0; i < count; ++i) {
      ChatSummary summary;
      summary.id = QUuid::createUuid();
      summary.title = QStringLiteral("Former chat %1").arg(i);
      summary.preview = QStringLiteral("Port 22 is sshd, listening on every address.");
      summary.questionCount = 1;
      summary.createdAt = summary.updatedAt = ChatDate::now();
      index.append(summary);
      ChatMessage question{QUuid::createUuid(), ChatMessage::Role::user, summary.title, ChatDate::now(), {}, {}, {}, {}};
      ChatMessage answer{QUuid::createUuid(), ChatMessage::Role::assistant, QString(600, QLatin1Char('a')),
                         ChatDate::now(), QString(4000, QLatin1Char('s')), ChatDate::now(), QStringLiteral("Claude"), 3.5};
      archive.save(summary, {question, answer}, i + 1 == count ? index : QList<ChatSummary>{});
    }
  }

  // What a start leaves behind, so the next one starts as the first did.
  void forgetStart() {
    app.reset();
    defaults.reset();
    QDir(path(QStringLiteral("share/Quorvane"))).removeRecursively();
    QDir(path(QStringLiteral("config"))).removeRecursively();
  }
};

// Counts the paints of a widget.
class PaintWatch : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

// A window made and shown for HOME, returned once its content was first drawn.
std::unique_ptr<QuorvaneApp> startUntilDrawn(BenchHome& home) {
  auto app = std::make_unique<QuorvaneApp>(home.services());
  PaintWatch watch;
  app->window().content()->installEventFilter(&watch);
  app->window().show();
  while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  app->window().content()->removeEventFilter(&watch);
  return app;
}

void BM_StartToFirstDrawnWindow(benchmark::State& state) {
  benchApplication();
  BenchHome home;
  *home.trayHost = false;
  if (state.range(0) > 0) home.formerChats(int(state.range(0)));
  qsizetype chats = 0;
  for (auto _ : state) {
    auto app = startUntilDrawn(home);

    // Closing down and cleaning up are not part of the start.
    state.PauseTiming();
    chats = app->ask().chats().size();
    app.reset();
    home.forgetStart();
    state.ResumeTiming();
  }
  state.counters["chats"] = double(chats);
}
BENCHMARK(BM_StartToFirstDrawnWindow)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A start whose chat folder holds `count` chats and no index (lost, or never written): timed to
// the first drawn window, which must not wait for the index to be made again from the chat
// files. Counters: the chats, and the wall clock until the sidebar lists them all.
void BM_StartWithoutChatIndex(benchmark::State& state) {
  benchApplication();
  BenchHome home;
  *home.trayHost = false;
  const int count = int(state.range(0));
  home.chats(QStringLiteral("share/Quorvane/Chats"), count);
  const QString index = home.path(QStringLiteral("share/Quorvane/Chats/index.json"));
  double listedMs = 0;
  qsizetype chats = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(index);
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    auto app = startUntilDrawn(home);

    state.PauseTiming();
    while (app->ask().chats().size() < count && clock.elapsed() < 120'000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    listedMs = double(clock.elapsed());
    chats = app->ask().chats().size();
    app.reset();
    home.defaults.reset();
    QDir(home.path(QStringLiteral("config"))).removeRecursively();
    state.ResumeTiming();
  }
  state.counters["chats"] = double(chats);
  state.counters["listed_ms"] = listedMs;
  if (chats < count) state.SkipWithError("the chats were not listed");
}
BENCHMARK(BM_StartWithoutChatIndex)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QuitWithToolRunning(benchmark::State& state) {
  benchApplication();
  const char* mode = state.range(0) == 0 ? "sleep" : "ignore-term";
  for (auto _ : state) {
    state.PauseTiming();
    BenchHome home;
    *home.trayHost = false;
    home.realRunner = true;
    home.preset({{QStringLiteral("AskBackend"), QStringLiteral("claude")},
                 {QStringLiteral("AskCustomPath.claude"), QStringLiteral(QUORVANE_FIXTURES "/ask/bin/claude")},
                 {QStringLiteral("AskConsentGranted"), true},
                 {QStringLiteral("AskConsentVendor"), QStringLiteral("Anthropic")}});
    auto app = std::make_unique<QuorvaneApp>(home.services());
    QTemporaryDir record;
    qputenv("FAKE_TOOL_MODE", mode);
    qputenv("FAKE_TOOL_RECORD", record.path().toUtf8());
    const QUuid chat = QUuid::createUuid();
    app->ask().select(chat);
    app->ask().send(QStringLiteral("Why is the fan loud?"), [] { return QStringLiteral("snapshot"); }, chat);
    const QString pidFile = record.path() + QStringLiteral("/pid");
    while (QFileInfo(pidFile).size() == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(50);  // let the tool reach its wait
    qunsetenv("FAKE_TOOL_MODE");
    qunsetenv("FAKE_TOOL_RECORD");
    QFile f(pidFile);
    f.open(QIODevice::ReadOnly);
    const qint64 pid = f.readAll().trimmed().toLongLong();
    state.ResumeTiming();

    // Quit to exit: the shutdown, the stores and windows going away, and the tool's group gone.
    const bool complete = app->shutdown();
    app.reset();
    while (!runningGroupMembers(pid).isEmpty()) QThread::usleep(200);

    state.PauseTiming();
    if (!complete) state.SkipWithError("the shutdown ran out of time");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_QuitWithToolRunning)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
