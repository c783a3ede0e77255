#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "services/ChatArchive.h"

namespace {

ChatSummary benchSummary(int n) {
  return ChatSummary{QUuid::createUuid(), QStringLiteral("Which process listens on port %1?").arg(n),
                     QStringLiteral("sshd listens on all addresses; it belongs to the system and is signed by the vendor."),
                     QStringLiteral("Claude"), 3, ChatDate{800000000.0 + n * 61.25}, ChatDate{800000000.5 + n * 97.125}, n % 17 == 0};
}

// A chat of about `bytes` bytes on disk: question, answer with its snapshot, in turns.
QList<ChatMessage> benchTurns(qsizetype bytes) {
  QList<ChatMessage> turns;
  const QString snapshot = QStringLiteral("PID | NAME | USER | CPU | MEM | PATH\n").repeated(1) +
                           QStringLiteral("1234 | sshd | root | 0.1 | 5.2 MB | /usr/sbin/sshd\n").repeated(40);
  qsizetype size = 0;
  for (int i = 0; size < bytes; ++i) {
    const QString text = i % 2 ? QStringLiteral("The answer names [[pid:1234]] and explains it in words. ").repeated(8)
                               : QStringLiteral("Why does this port stay open?");
    ChatMessage m{QUuid::createUuid(), i % 2 ? ChatMessage::Role::assistant : ChatMessage::Role::user, text,
                  ChatDate{800000000.0 + i}, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    if (i % 2) {
      m.snapshot = snapshot;
      m.snapshotDate = ChatDate{800000000.0 + i - 0.5};
      m.provider = QStringLiteral("claude");
      m.duration = 4.25;
    }
    size += text.size() + (m.snapshot ? m.snapshot->size() : 0) + 200;
    turns.append(m);
  }
  return turns;
}

struct Folder {
  QTemporaryDir temp;
  std::unique_ptr<ChatArchive> archive;
};

// 1,000 summaries in the index, each with a small chat file so none is dropped.
Folder& indexFolder() {
  static Folder* folder = [] {
    auto* f = new Folder;
    f->archive = std::make_unique<ChatArchive>(f->temp.path(), LogSink{});
    QList<ChatSummary> index;
    for (int i = 0; i < 1000; ++i) index.append(benchSummary(i));
    for (const ChatSummary& s : index) f->archive->save(s, benchTurns(1), {});
    f->archive->update({}, index);
    f->archive->flush();
    return f;
  }();
  return *folder;
}

// 1,000 chats of about 60 KB each.
Folder& searchFolder() {
  static Folder* folder = [] {
    auto* f = new Folder;
    f->archive = std::make_unique<ChatArchive>(f->temp.path(), LogSink{});
    const QList<ChatMessage> turns = benchTurns(60 * 1024);
    QList<ChatSummary> index;
    for (int i = 0; i < 1000; ++i) index.append(benchSummary(i));
    for (const ChatSummary& s : index) f->archive->save(s, turns, {});
    f->archive->update({}, index);
    f->archive->flush();
    return f;
  }();
  return *folder;
}

// 10,000 small chats and no index.
Folder& unindexedFolder() {
  static Folder* folder = [] {
    auto* f = new Folder;
    f->archive = std::make_unique<ChatArchive>(f->temp.path(), LogSink{});
    for (int i = 0; i < 10000; ++i) f->archive->save(benchSummary(i), benchTurns(1), {});
    f->archive->flush();
    QFile::remove(f->temp.path() + QStringLiteral("/index.json"));
    return f;
  }();
  return *folder;
}

}  // namespace

// The command line's chat list without an index: a reader that writes nothing (as the probe
// opens the archive) makes the index again from every chat file, each time, on its own thread.
static void BM_ChatRebuildIndexReadOnly10000(benchmark::State& state) {
  ChatArchive archive(unindexedFolder().temp.path(), LogSink{}, true);
  qsizetype chats = 0;
  for (auto _ : state) chats = archive.loadIndex().size();
  state.counters["chats"] = double(chats);
}
BENCHMARK(BM_ChatRebuildIndexReadOnly10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Start-up reads the index on the GUI thread.
static void BM_ChatLoadIndex1000(benchmark::State& state) {
  ChatArchive& archive = *indexFolder().archive;
  for (auto _ : state) benchmark::DoNotOptimize(archive.loadIndex());
}
BENCHMARK(BM_ChatLoadIndex1000)->Unit(benchmark::kMillisecond);

// The sidebar's search texts, read once per run in the background.
static void BM_ChatSearchTexts1000x60KB(benchmark::State& state) {
  ChatArchive& archive = *searchFolder().archive;
  for (auto _ : state) benchmark::DoNotOptimize(archive.searchTexts());
}
BENCHMARK(BM_ChatSearchTexts1000x60KB)->Unit(benchmark::kMillisecond)->Iterations(3);

// What save() of a 2 MB transcript costs the calling (GUI) thread, against the write itself on
// the worker. "caller_us" is the time until save() returned.
static void BM_ChatSave2MB(benchmark::State& state) {
  QTemporaryDir temp;
  ChatArchive archive(temp.path(), LogSink{});
  const QList<ChatMessage> turns = benchTurns(2 * 1024 * 1024);
  const ChatSummary summary = benchSummary(1);
  double callerNs = 0;
  for (auto _ : state) {
    QElapsedTimer caller;
    caller.start();
    archive.save(summary, turns, {summary});
    callerNs += double(caller.nsecsElapsed());
    archive.flush();
  }
  state.counters["caller_us"] = benchmark::Counter(callerNs / 1000.0 / double(state.iterations()));
}
BENCHMARK(BM_ChatSave2MB)->Unit(benchmark::kMillisecond)->Iterations(10);
