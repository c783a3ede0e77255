// The search feedback of the process table (warning banner over the empty state), over a store
// fed one canned scan.
#include <QEventLoop>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "ShotMachine.h"
#include "ShotRegistry.h"
#include "platform/UserDefaults.h"
#include "viewmodels/ProcessListViewModel.h"
#include "views/kit/Theme.h"
#include "views/processes/ProcessQueryWarning.h"
#include "views/processes/ProcessSearchEmptyState.h"

namespace {

// The uid that counts as mine: the rows, the user name and the store's own uid all use it, so the
// filter for my processes keeps bash, code and python3.11.
constexpr quint32 kMyUID = 1000;

ProcessEntry process(qint32 pid, const QString& name, quint32 uid, const QString& path) {
  ProcessEntry e;
  e.pid = pid;
  e.ppid = 1;
  e.uid = uid;
  e.user = uid == kMyUID ? QStringLiteral("dana") : ShotMachine::userName(uid);
  e.name = name;
  e.path = path;
  // A fixed start, 100,000,000 seconds before the clock that fakeServices returns, so each process
  // is about 1157 days old.
  e.startTime = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
  e.isAccessible = true;
  e.cpu = 0.4;
  e.rss = 52'000'000;
  return e;
}

// A TCP socket that listens, with its fields in the order SocketInfo declares them. The default
// address stands for every interface; a loopback listener passes its own.
SocketInfo listener(qint32 fd, quint16 port, const QString& address = QStringLiteral("*")) {
  return SocketInfo{fd, QStringLiteral("TCP"), address, port, QStringLiteral("*"), 0, QStringLiteral("LISTEN"), true};
}

// A machine of a dozen processes: some of mine, some root's, a database on 5432.
ScanResult cannedScan() {
  ScanResult scan;
  // The shots' searches depend on these rows. All six node processes belong to root or www-data
  // and none to uid 1000, so a search for node finds matches that the filter for my processes then
  // hides.
  scan.processes = {
      process(1, QStringLiteral("systemd"), 0, QStringLiteral("/usr/lib/systemd/systemd")),
      process(412, QStringLiteral("node"), 0, QStringLiteral("/usr/bin/node")),
      process(418, QStringLiteral("node"), 0, QStringLiteral("/usr/bin/node")),
      process(433, QStringLiteral("node"), 0, QStringLiteral("/usr/bin/node")),
      process(515, QStringLiteral("postgres"), 114, QStringLiteral("/usr/lib/postgresql/15/bin/postgres")),
      process(620, QStringLiteral("nginx"), 0, QStringLiteral("/usr/sbin/nginx")),
      process(701, QStringLiteral("node"), 33, QStringLiteral("/usr/bin/node")),
      process(702, QStringLiteral("node"), 33, QStringLiteral("/usr/bin/node")),
      process(703, QStringLiteral("node"), 33, QStringLiteral("/usr/bin/node")),
      process(2040, QStringLiteral("bash"), kMyUID, QStringLiteral("/usr/bin/bash")),
      process(2113, QStringLiteral("code"), kMyUID, QStringLiteral("/usr/share/code/code")),
      process(2290, QStringLiteral("python3.11"), kMyUID, QStringLiteral("/usr/bin/python3.11")),
  };
  // Of the node processes only 412 and 433 listen. Port 5432 belongs to postgres and not to
  // www-data, which the structured search needs in order to find nothing.
  scan.sockets = {
      {412, {listener(21, 3000), listener(22, 3001)}},
      {433, {listener(19, 9229, QStringLiteral("127.0.0.1"))}},
      {515, {listener(7, 5432)}},
      {620, {listener(6, 80), listener(8, 443)}},
      {2290, {listener(4, 8000, QStringLiteral("127.0.0.1"))}},
  };
  // The scanner fills each process's listening ports from its sockets.
  for (ProcessEntry& entry : scan.processes) {
    // A pid without sockets, such as 418, gets an empty list and so no ports; 412 gets 3000 and
    // 3001.
    for (const SocketInfo& socket : scan.sockets.value(entry.pid))
      if (socket.isListening) entry.listeningPorts.append(ListeningPort{socket.proto, socket.localPort});
  }
  return scan;
}

ProcessListServices fakeServices(UserDefaults* defaults) {
  ProcessListServices s = ProcessListServices::inert(defaults);
  const ScanResult scan = cannedScan();
  // Captures the scan by value, so it outlives this function and each refresh returns the same
  // machine.
  s.scan = [scan] { return scan; };
  s.now = [] { return QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC); };
  // The steady clock stands still, so any two readings are 0 ms apart.
  s.steadyMs = [] { return qint64(1'000'000); };
  s.uid = kMyUID;
  s.pid = 4242;
  return s;
}

// Where the table's warning slot and empty-state area would be, over a store after one scan.
class Host : public QWidget {
 public:
  // Scans first, then sets the search and filters, then builds the views, which therefore start
  // out on a store that already has its processes and its query.
  Host(const QString& search, bool onlyMine, bool onlyListening) {
    // Built before the store, which is given a bare pointer to it.
    m_defaults = std::make_unique<UserDefaults>(QStringLiteral("shot"), m_dir.path());
    m_store = std::make_unique<ProcessListViewModel>(fakeServices(m_defaults.get()));
    QEventLoop loop;
    m_store->refresh([&loop] { loop.quit(); });
    // Ends the wait after five seconds if the scan hasn't called back by then. In the usual case
    // the callback above ends it sooner.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    m_store->setSearchText(search);
    m_store->setOnlyMine(onlyMine);
    m_store->setOnlyListening(onlyListening);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget;
    // An empty spacer that draws nothing itself. Its 30 pixels must equal the strip painted in
    // paintEvent, or the warning would overlap the strip or leave a gap below it.
    header->setFixedHeight(30);
    layout->addWidget(header);
    layout->addWidget(new ProcessQueryWarning(*m_store, std::nullopt, this));
    layout->addWidget(new ProcessSearchEmptyState(*m_store), 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // A stand-in for the table's column header above the slot.
    QPainter painter(this);
    // Each fill covers part of the one before: the whole background, the 30-pixel header, then its
    // bottom row at y 29 as a line.
    painter.fillRect(rect(), Theme::bgApp());
    painter.fillRect(QRect(0, 0, width(), 30), Theme::bgPanel());
    painter.fillRect(QRect(0, 29, width(), 1), Theme::stroke());
  }

 private:
  // The order of these members matters. They are destroyed from the last to the first, so the
  // store goes before the defaults it points to, and the defaults before their folder.
  QTemporaryDir m_dir;
  std::unique_ptr<UserDefaults> m_defaults;
  std::unique_ptr<ProcessListViewModel> m_store;
};

// Both filters are on: the first hides other users' processes, the second those that don't listen.
// No node process passes both.
[[maybe_unused]] const bool hiddenByFilters = ShotRegistry::add(
    {QStringLiteral("search-hidden"), QStringLiteral("search empty state: matches hidden by the filters"),
     [] { return new Host(QStringLiteral("node"), true, true); }});
// No field is called prot, which brings up the warning, while name:node beside it is a valid term.
[[maybe_unused]] const bool unknownField = ShotRegistry::add(
    {QStringLiteral("search-unknown-field"), QStringLiteral("query warning and field list for an unknown field"),
     [] { return new Host(QStringLiteral("prot:tcp name:node"), false, false); }});
[[maybe_unused]] const bool plainMiss = ShotRegistry::add(
    {QStringLiteral("search-plain-miss"), QStringLiteral("search empty state: one plain word matches nothing"),
     [] { return new Host(QStringLiteral("  elasticsearch  "), false, false); }});
// Port 5432 matches only postgres and user www-data only node processes, so each of these terms
// has matches alone and the two together have none. The excluded phrase adds a quoted value with a
// space.
[[maybe_unused]] const bool structuredMiss = ShotRegistry::add(
    {QStringLiteral("search-structured-miss"), QStringLiteral("search empty state: terms, counts and suggestions"),
     [] { return new Host(QStringLiteral("port:5432 user:www-data -name:\"post gres\""), false, false); }});

}  // namespace
