#include <gtest/gtest.h>

#include <QDeadlineTimer>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "platform/LibProc.h"
#include "services/ProcessScanner.h"
#include "support/NarrowedProc.h"
#include "support/OwnNetwork.h"
#include "support/TestSupport.h"

namespace {

// What a scan says about a few processes: presence, path, name, sockets and listening ports.
struct View {
  QHash<qint32, QString> names;
  QHash<qint32, QList<SocketInfo>> sockets;
  QHash<qint32, QList<ListeningPort>> listening;

  bool operator==(const View&) const = default;
};

View viewOf(const ProcessScanner::Result& result, const QSet<qint32>& pids) {
  View view;
  for (const ProcessEntry& entry : result.processes) {
    if (!pids.contains(entry.pid)) continue;
    view.names.insert(entry.pid, entry.path.value_or(QString()) + QLatin1Char('|') + entry.name);
    view.listening.insert(entry.pid, entry.listeningPorts);
    if (result.sockets.contains(entry.pid)) view.sockets.insert(entry.pid, result.sockets.value(entry.pid));
  }
  return view;
}

std::string describe(const View& view) {
  std::string out;
  for (auto it = view.names.cbegin(); it != view.names.cend(); ++it) {
    out += std::to_string(it.key()) + " " + it.value().toStdString() + " listening:";
    for (const ListeningPort& port : view.listening.value(it.key())) out += " " + port.proto.toStdString() + "/" + std::to_string(port.port);
    out += "\n";
  }
  for (auto it = view.sockets.cbegin(); it != view.sockets.cend(); ++it) {
    out += std::to_string(it.key()) + ":";
    for (const SocketInfo& s : it.value())
      out += " " + std::to_string(s.fd) + "/" + s.proto.toStdString() + "/" + std::to_string(s.localPort) + "/" +
             s.state.toStdString();
    out += "\n";
  }
  return out;
}

// The helper of tests/fixtures/scan: two processes that open, pass and close sockets on command.
// A loaded machine can take over ten seconds to start an interpreter (through a version
// manager's shim, more so): the waits are limits for a helper that hangs, not a pace. Plain
// descriptors, no event loop: it also runs in a forked child (testsupport::OwnNetwork).
class SocketHolder {
  static constexpr int kLimitMs = 120000;

 public:
  SocketHolder() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    const QByteArray script = testsupport::fixture(QStringLiteral("scan/sockets.py")).toLocal8Bit();
    char python[] = "python3";
    char* argv[] = {python, const_cast<char*>(script.constData()), nullptr};
    const int error = ::posix_spawnp(&m_pid, python, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    m_channel = ends[0];
    if (error != 0) {
      m_pid = 0;
      return;
    }
    const QList<QByteArray> pids = readLine().trimmed().split(' ');
    if (pids.size() == 2) m_pids = {pids[0].toInt(), pids[1].toInt()};
  }
  ~SocketHolder() {
    // The end of its input ends it.
    if (m_channel >= 0) ::shutdown(m_channel, SHUT_WR);
    if (m_pid > 0 && !testsupport::pollUntil([&] { return ::waitpid(m_pid, nullptr, WNOHANG) == m_pid; }, kLimitMs)) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    if (m_channel >= 0) ::close(m_channel);
  }
  SocketHolder(const SocketHolder&) = delete;
  SocketHolder& operator=(const SocketHolder&) = delete;

  bool ok() const { return m_pid > 0 && m_pids.size() == 2; }
  // A reaped third process's pid is free for any process the machine starts next.
  void forgetThird() { m_third = 0; }
  QSet<qint32> pids() const {
    QSet<qint32> all{m_pids.begin(), m_pids.end()};
    if (m_third) all.insert(m_third);
    return all;
  }
  // Runs one command and waits for it to be done.
  bool command(const char* line) {
    const QByteArray text = QByteArray(line) + '\n';
    if (::send(m_channel, text.constData(), size_t(text.size()), MSG_NOSIGNAL) != text.size()) return false;
    const QList<QByteArray> answer = readLine().trimmed().split(' ');
    if (answer.value(0) != "ok") return false;
    const qint32 third = answer.value(1).toInt();
    if (third) m_third = third;
    return true;
  }

 private:
  // One line of its output; empty when it ended or said nothing within the limit.
  QByteArray readLine() {
    QDeadlineTimer deadline(kLimitMs);
    while (!m_buffer.contains('\n') && !deadline.hasExpired()) {
      pollfd wait{m_channel, POLLIN, 0};
      const int ready = ::poll(&wait, 1, int(std::max<qint64>(1, deadline.remainingTime())));
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;
      char chunk[256];
      const ssize_t n = ::recv(m_channel, chunk, sizeof(chunk), 0);
      if (n == 0 || (n < 0 && errno != EINTR)) break;
      if (n > 0) m_buffer.append(chunk, n);
    }
    const qsizetype end = m_buffer.indexOf('\n');
    if (end < 0) return {};
    const QByteArray line = m_buffer.first(end);
    m_buffer.remove(0, end + 1);
    return line;
  }

  pid_t m_pid = 0;
  int m_channel = -1;
  QByteArray m_buffer;
  QList<qint32> m_pids;
  qint32 m_third = 0;
};

// The kept-state scan against a scan that reads everything, while sockets come and go and some
// are passed between processes: equal at once where no descriptor walk is skipped, within the
// full-walk period where a count or an unplaced socket shows the change, and within the
// complete-walk period everywhere.
void agreesWithAFullScanWithinTheWalkPeriod() {
  SocketHolder holder;
  ASSERT_TRUE(holder.ok());
  testsupport::NarrowedProc narrowed;
  ASSERT_TRUE(narrowed.ok());
  const KernelRoot root = narrowed.root();
  qint64 clockMs = 0;
  ProcessScanner::State kept([&clockMs] { return clockMs; });
  PSSampler::History cheapHistory, fullHistory;

  auto compare = [&](bool atOnce, const char* step, qint64 periodMs = ProcessScanner::State::kFullWalkMs) {
    SCOPED_TRACE(step);
    const QSet<qint32> pids = holder.pids();
    narrowed.follow(pids);
    View cheap = viewOf(ProcessScanner::scan(root, cheapHistory, kept), pids);
    View full = viewOf(ProcessScanner::scan(root, fullHistory), pids);
    if (atOnce) {
      EXPECT_EQ(cheap, full) << "cheap:\n" << describe(cheap) << "full:\n" << describe(full);
    }
    // However the walks were skipped, the view is whole once the period has passed.
    clockMs += periodMs;
    cheap = viewOf(ProcessScanner::scan(root, cheapHistory, kept), pids);
    EXPECT_TRUE(kept.lastWasFull());
    full = viewOf(ProcessScanner::scan(root, fullHistory), pids);
    EXPECT_EQ(cheap, full) << "cheap:\n" << describe(cheap) << "full:\n" << describe(full);
    clockMs += 1000;
  };

  compare(true, "start: the first scan walks everything");

  // Within the period the scan is a cheap one. How few tables it walks depends on what else the
  // machine runs, so that is counted over a canned tree (ProcessScanner.KeptStateWalks…).
  clockMs += 1000;
  ProcessScanner::scan(root, cheapHistory, kept);
  EXPECT_FALSE(kept.lastWasFull());

  constexpr qint64 kComplete = ProcessScanner::State::kCompleteWalkMs;
  struct Step {
    const char* command;
    bool atOnce;  // no skipped walk can hide this change
    qint64 periodMs = ProcessScanner::State::kFullWalkMs;
  };
  const Step steps[] = {
      {"listen", false}, {"udp", false},  {"listen", false}, {"pass", false},  {"listen", false},
      {"share", false, kComplete},        {"listen", false},  {"handover", false},
      {"connect", false}, {"spawn", true}, {"hangup", true},
      {"reap", true},    {"close", false},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(holder.command(step.command)) << step.command;
    compare(step.atOnce, step.command, step.periodMs);
    if (QByteArrayView(step.command) == "reap") holder.forgetThird();
  }
}

// Between complete walks, a full walk reads the descriptor table of a process that did not run
// only when the kernel's count of its descriptors or their owner moved, or a socket of its user
// was left without a process: a socket handed to it is found all the same.
void aFullWalkPassesOverIdleProcessesYetFindsAHandedSocket() {
  SocketHolder holder;
  ASSERT_TRUE(holder.ok());
  testsupport::NarrowedProc narrowed;
  ASSERT_TRUE(narrowed.ok());
  const KernelRoot root = narrowed.root();
  narrowed.follow(holder.pids());
  for (qint32 pid : holder.pids()) {
    const auto table = ProcFolder(root).descriptorTable(pid);
    ASSERT_TRUE(table.has_value());
    if (table->count == 0) GTEST_SKIP() << "this kernel does not count descriptors (Linux 6.2 and later do)";
  }
  qint64 clockMs = 0;
  ProcessScanner::State kept([&clockMs] { return clockMs; });
  PSSampler::History history;
  ProcessScanner::scan(root, history, kept);
  EXPECT_EQ(kept.lastWalks(), 2);
  // Both come to wait on a read once they have settled after starting; from then on a full walk
  // finds nothing to read.
  // (A socket that another process on the machine opens meanwhile makes its user's processes
  // looked at once, so the round is tried again.)
  bool idleWalk = false;
  for (int round = 0; round < 200 && !idleWalk; ++round) {
    clockMs += ProcessScanner::State::kFullWalkMs;
    ProcessScanner::scan(root, history, kept);
    ASSERT_TRUE(kept.lastWasFull());
    idleWalk = !kept.lastWasComplete() && kept.lastWalks() == 0;
  }
  EXPECT_TRUE(idleWalk);

  ASSERT_TRUE(holder.command("listen"));
  ASSERT_TRUE(holder.command("pass"));
  clockMs += ProcessScanner::State::kFullWalkMs;
  const ProcessScanner::Result result = ProcessScanner::scan(root, history, kept);
  ASSERT_TRUE(kept.lastWasFull());
  PSSampler::History fullHistory;
  const QSet<qint32> pids = holder.pids();
  const View cheap = viewOf(result, pids), full = viewOf(ProcessScanner::scan(root, fullHistory), pids);
  EXPECT_EQ(cheap, full) << "cheap:\n" << describe(cheap) << "full:\n" << describe(full);
  qsizetype sockets = 0;
  for (const auto& list : cheap.sockets) sockets += list.size();
  EXPECT_EQ(sockets, 1);
}

}  // namespace

// The helpers' sockets are the only ones the scans see in a network namespace of the test's own:
// on the live machine every socket another process of the same account opens makes its
// processes looked at, and a table of tens of thousands of sockets is read at every scan.
TEST(ProcessScanStateTest, AgreesWithAFullScanWithinTheWalkPeriod) {
  testsupport::OwnNetwork::runOrHere(agreesWithAFullScanWithinTheWalkPeriod);
}

TEST(ProcessScanStateTest, AFullWalkPassesOverIdleProcessesYetFindsAHandedSocket) {
  testsupport::OwnNetwork::runOrHere(aFullWalkPassesOverIdleProcessesYetFindsAHandedSocket);
}

namespace {

// A child of this test, killed and reaped when the test ends. `body` runs in the child and
// must not return.
struct Child {
  pid_t pid = -1;
  explicit Child(void (*body)()) {
    pid = ::fork();
    if (pid == 0) body();
  }
  ~Child() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

const ProcessEntry* entryOf(const ProcessScanner::Result& result, qint32 pid) {
  for (const ProcessEntry& entry : result.processes)
    if (entry.pid == pid) return &entry;
  return nullptr;
}

}  // namespace

// An exited child not yet reaped has nothing left to read but its stat line: it is listed under
// its name and user with no executable and no memory. A process that is not dumpable and runs as
// another user reads as that user: the kernel hides the owner of its files, not of its folder.
TEST(ProcessScanStateTest, AnUnreapedChildAndAHiddenOneOfAnotherUserReadAsTheyAre) {
  Child exited([] { ::_exit(0); });
  ASSERT_GT(exited.pid, 0);
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const auto stat = LibProc::stat(exited.pid);
    return stat && stat->isZombie();
  }));
  std::optional<Child> hidden;
  const bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    hidden.emplace([] {
      if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(1);
      ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
      for (;;) ::pause();
    });
    ASSERT_GT(hidden->pid, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return LibProc::effectiveUid(hidden->pid) == 65534u; }));
  }

  testsupport::NarrowedProc narrowed;
  ASSERT_TRUE(narrowed.ok());
  QSet<qint32> pids{exited.pid};
  if (hidden) pids.insert(hidden->pid);
  narrowed.follow(pids);
  PSSampler::History history;
  ProcessScanner::State state;
  const ProcessScanner::Result result = ProcessScanner::scan(narrowed.root(), history, state);

  const ProcessEntry* zombie = entryOf(result, exited.pid);
  ASSERT_TRUE(zombie);
  EXPECT_EQ(zombie->uid, ::geteuid());
  EXPECT_FALSE(zombie->path.has_value());
  EXPECT_EQ(zombie->rss.value_or(0), 0u);
  EXPECT_FALSE(zombie->name.isEmpty());
  if (!hidden) GTEST_SKIP() << "a process of another user needs root to start";
  const ProcessEntry* other = entryOf(result, hidden->pid);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->uid, 65534u);
}
