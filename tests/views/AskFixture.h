/*
 * Builds made-up processes and sockets and runs a store on them. A test calls start() first, which
 * makes the store and loads a scan, then rescan() to swap the machine's state under the same
 * store. context() bundles that store with an optional snapshot and a link opener.
 */
#pragma once

#include <QFile>

#include "viewmodels/StoreFixture.h"
#include "views/ask/AskLiveContext.h"

namespace answertest {

using namespace storetest;

// The snapshot of tests/fixtures/ask/snapshot.txt.
inline QString snapshot() {
  QFile file(testsupport::fixture(QStringLiteral("ask/snapshot.txt")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

inline ProcessEntry running(qint32 pid, const QString& name, std::optional<double> cpu = std::nullopt,
                            std::optional<quint64> rss = std::nullopt, std::optional<QString> path = std::nullopt) {
  ProcessEntry e = process(pid, name, 501, path);
  e.cpu = cpu;
  e.rss = rss;
  return e;
}

inline SocketInfo socket(qint32 fd, quint16 port, const QString& address, const QString& state, bool listening,
                         const QString& proto = QStringLiteral("TCP")) {
  return SocketInfo{fd, proto, address, port, listening ? QStringLiteral("*") : QStringLiteral("10.0.0.9"),
                    quint16(listening ? 0 : 50000 + fd), state, listening};
}

// A store over a fake machine with a links opener that records what reached the desktop.
struct AskHarness : StoreHarness {
  QList<QUrl> opened;

  ProcessListViewModel& start(QList<ProcessEntry> processes, QHash<qint32, QList<SocketInfo>> sockets = {}) {
    setScan(std::move(processes), std::move(sockets));
    ProcessListViewModel& s = make();
    s.setInterval(RefreshInterval::paused);
    refreshNow();
    return s;
  }

  void rescan(QList<ProcessEntry> processes, QHash<qint32, QList<SocketInfo>> sockets = {}) {
    setScan(std::move(processes), std::move(sockets));
    refreshNow();
  }

  AskLiveContext context(std::optional<QString> snap = std::nullopt) {
    // Dereferences the store, so start() must come first. The opener keeps this, so the harness
    // must outlive the context.
    return AskLiveContext{store.get(), std::move(snap), AskLinkOpener(*store, [this](const QUrl& u) { opened.append(u); })};
  }
};

}  // namespace answertest
