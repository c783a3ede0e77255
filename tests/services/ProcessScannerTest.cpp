#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <cstring>
#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/LibProc.h"
#include "services/ProcessScanner.h"
#include "support/TestSupport.h"

namespace {

const QString kFixture = QStringLiteral("kernel");

const ProcessEntry* find(const QList<ProcessEntry>& processes, qint32 pid) {
  for (const ProcessEntry& p : processes)
    if (p.pid == pid) return &p;
  return nullptr;
}

}  // namespace

TEST(ProcessScanner, DisplayName) {
  struct Case {
    std::optional<QString> path;
    QString comm;
    std::optional<QString> argv0;
    const char* expected;
  };
  const auto s = [](const char* text) { return QString::fromUtf8(text); };
  const Case cases[] = {
      {s("/bin/zsh"), s("zsh"), s("-zsh"), "zsh"},
      {s("/Applications/Example.app/Contents/MacOS/Example Helper (Renderer)"), s("Example Helper"),
       s("Example Helper"), "Example Helper (Renderer)"},
      // A title the program wrote over its argv[0] never shows, nor its options.
      {s("/usr/local/bin/node"), s("node"), s("node-server"), "node"},
      {s("/usr/local/bin/node"), s("node-server"), s("node-server"), "node-server"},
      {s("/usr/local/bin/pg"), s("pg"), s("postgres: writer"), "pg"},
      {s("/usr/bin/perl"), s("dbproxy --db-pa"), s("dbproxy --db-password=hunter2"), "perl"},
      {std::nullopt, s("dbproxy --db-pa"), s("dbproxy --db-password=hunter2"), "dbproxy"},
      {s("/usr/bin/python3.12"), s("python3"), s("worker\t--token=abc"), "python3.12"},
      {s("/usr/bin/ruby"), s("ruby"), s("hunter2"), "ruby"},
      {s("/usr/bin/ruby"), s("ruby"), s("ruby\u202e--key=1"), "ruby"},
      // A multi-call program keeps the name it was run by, a link the executable's, a login shell its own.
      {s("/usr/bin/busybox"), s("ls"), s("ls"), "ls"},
      {s("/usr/bin/vim.basic"), s("vi"), s("vi"), "vim.basic"},
      {s("/usr/bin/bash"), s("bash"), s("-bash"), "bash"},
      {std::nullopt, s("gnome-session-b"), s("gnome-session-binary"), "gnome-session-binary"},
      {std::nullopt, QString(), std::nullopt, "pid 4242"},
      {std::nullopt, s("kworker/0:1"), s(""), "kworker/0:1"},
      {std::nullopt, s("comm"), s("/usr/bin/tool"), "tool"},
      {s("/usr/bin/python3.11"), s("python3"), s("/usr/bin/python3"), "python3.11"},
      {s("/usr/bin/python3.11"), s("python3"), std::nullopt, "python3.11"},
      {s("/"), s("odd"), s("--"), "odd"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProcessScanner::displayName(c.path, c.comm, c.argv0, 4242), QString::fromUtf8(c.expected))
        << c.expected;
}

TEST(ProcessScanner, ScansACannedTree) {
  PSSampler::History history;
  const auto result = ProcessScanner::scan(KernelRoot::canned(testsupport::fixture(kFixture)), history);

  QList<qint32> pids;
  for (const ProcessEntry& p : result.processes) pids.append(p.pid);
  EXPECT_EQ(pids, (QList<qint32>{1, 812, 4242, 5001}));  // 5000 exited before its stat was read
  // Kernel threads (2, 3, 7) are no rows, and their threads are counted no more than they.
  EXPECT_EQ(result.threads, 1 + 3 + 8 + 1);

  const double tick = LibProc::machTimeToSeconds();
  const ProcessEntry* init = find(result.processes, 1);
  ASSERT_TRUE(init);
  EXPECT_EQ(init->name, QStringLiteral("init"));
  EXPECT_EQ(init->user, QStringLiteral("root"));
  EXPECT_EQ(init->startTime, QDateTime::fromMSecsSinceEpoch(1700000000000 + qint64(2 * tick * 1000), Qt::UTC));
  EXPECT_TRUE(init->isAccessible);
  EXPECT_FALSE(result.sockets.contains(1));  // its only socket has no ports

  const ProcessEntry* cupsd = find(result.processes, 812);
  ASSERT_TRUE(cupsd);
  EXPECT_EQ(cupsd->ppid, 1);
  EXPECT_EQ(cupsd->path, QStringLiteral("/usr/sbin/cupsd"));
  EXPECT_EQ(result.deletedExecutables, QSet<qint32>{812});
  EXPECT_EQ(cupsd->name, QStringLiteral("cupsd"));
  EXPECT_EQ(cupsd->rss, 512 * LibProc::pageSize());
  ASSERT_TRUE(cupsd->cpu.has_value());
  EXPECT_NEAR(*cupsd->cpu, 300 * tick / (1000.0 - 5000 * tick) * 100.0, 1e-9);
  EXPECT_EQ(cupsd->listeningPorts,
            (QList<ListeningPort>{{QStringLiteral("TCP"), 631}, {QStringLiteral("UDP"), 631}}));
  QList<qint32> fds;
  for (const SocketInfo& s : result.sockets.value(812)) fds.append(s.fd);
  EXPECT_EQ(fds, (QList<qint32>{3, 4, 5, 8}));  // fd 6 has neither port

  const ProcessEntry* odd = find(result.processes, 4242);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->uid, 3999999u);
  EXPECT_EQ(odd->user, QStringLiteral("3999999"));
  EXPECT_EQ(odd->ppid, 812);
  EXPECT_EQ(odd->name, QStringLiteral("pg"));  // not the title it wrote over its argv[0]
  EXPECT_FALSE(odd->isAccessible);
  EXPECT_TRUE(odd->listeningPorts.isEmpty());

  const ProcessEntry* client = find(result.processes, 5001);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->name, QStringLiteral("client"));
  const QList<SocketInfo> sockets = result.sockets.value(5001);
  ASSERT_EQ(sockets.size(), 2);  // the raw socket has no ports
  EXPECT_EQ(sockets[1].localAddress, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(sockets[1].state, QStringLiteral("ESTABLISHED"));
}

TEST(ProcessScanner, ResidentMemoryComesFromStatm) {
  // 4242's stat says 2048 pages, its statm 2301: statm is what ps shows. 812 has no statm
  // (a kernel without it), so its stat field stands in.
  PSSampler::History history;
  const auto result = ProcessScanner::scan(KernelRoot::canned(testsupport::fixture(kFixture)), history);
  const ProcessEntry* odd = find(result.processes, 4242);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->rss, 2301 * LibProc::pageSize());
  const ProcessEntry* cupsd = find(result.processes, 812);
  ASSERT_TRUE(cupsd);
  EXPECT_EQ(cupsd->rss, 512 * LibProc::pageSize());

  // Odd statm texts give no value rather than a wrong one.
  struct Case {
    QByteArray text;
    std::optional<quint64> pages;
  };
  const Case cases[] = {
      {"100 42 7 1 0 20 0\n", 42},
      {"100 42", 42},
      {"100", std::nullopt},
      {"", std::nullopt},
      {"100 -4 7", std::nullopt},
      {"100 x 7", std::nullopt},
  };
  QTemporaryDir dir;
  const std::filesystem::path folder = dir.path().toStdString() + "/proc/77";
  std::filesystem::create_directories(folder);
  for (const Case& c : cases) {
    std::ofstream(folder / "statm", std::ios::trunc) << c.text.toStdString();
    EXPECT_EQ(LibProc::residentPages(77, KernelRoot::canned(dir.path())), c.pages) << c.text.toStdString();
  }
  EXPECT_EQ(LibProc::residentPages(78, KernelRoot::canned(dir.path())), std::nullopt);  // gone
}

// A writable copy of the canned tree, and a writer of its files.
struct CannedCopy {
  QTemporaryDir dir;
  std::filesystem::path path = dir.path().toStdString();
  KernelRoot root = KernelRoot::canned(dir.path());
  CannedCopy() { testsupport::copyFixture(kFixture, dir.path()); }
  void write(const char* file, const std::string& text) const { std::ofstream(path / file) << text; }
  // A copy of cupsd (uid 0, its executable /usr/sbin/cupsd, as if forked from it) under another
  // pid and name, started after every other process; returns its folder.
  std::filesystem::path spawn(qint32 pid, const std::string& comm) const {
    namespace fs = std::filesystem;
    const std::string folder = "proc/" + std::to_string(pid);
    fs::copy(path / "proc/812", path / folder, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    write((folder + "/stat").c_str(), std::to_string(pid) + " (" + comm +
                                          ") S 1 1 1 0 -1 4194304 10 0 0 0 1 1 0 0 20 0 1 0 20000 1000 10 0 0 0 0 "
                                          "0 0 0\n");
    write("proc/loadavg", "0.50 0.40 0.30 1/101 " + std::to_string(pid) + "\n");
    return path / folder;
  }
};

TEST(ProcessScanner, SecondScanReportsTheRecentShare) {
  const CannedCopy canned;
  ASSERT_TRUE(canned.dir.isValid());
  const KernelRoot& root = canned.root;
  const auto write = [&](const char* file, const std::string& text) { canned.write(file, text); };
  const double tick = LibProc::machTimeToSeconds();

  PSSampler::History history;
  ProcessScanner::scan(root, history);

  // One second later pid 4242 has used one more second of CPU and cupsd none.
  write("proc/uptime", "1001.00 7000.00\n");
  write("proc/4242/stat", "4242 (we ) (ird) R 812 4242 4242 0 -1 4194304 10 0 0 0 " +
                              std::to_string(9000 + qint64(1 / tick)) +
                              " 1000 0 0 20 0 8 0 10000 50000000 2048 0 0 0 0 0 0 0\n");
  const auto second = ProcessScanner::scan(root, history);
  EXPECT_NEAR(*find(second.processes, 4242)->cpu, 100.0, 1e-6);
  EXPECT_NEAR(*find(second.processes, 812)->cpu, 0.0, 1e-6);
}

// The process list is read again only when the kernel's last pid or task count moved; a process
// that exits without either moving (a task made elsewhere at once) is still gone.
TEST(ProcessScanner, KeptStateListsProcessesAgainOnlyWhenTasksMoved) {
  const CannedCopy canned;
  ASSERT_TRUE(canned.dir.isValid());
  namespace fs = std::filesystem;
  const fs::path& copy = canned.path;
  const KernelRoot& root = canned.root;
  const auto write = [&](const char* file, const std::string& text) { canned.write(file, text); };
  const auto pids = [](const ProcessScanner::Result& result) {
    QSet<qint32> out;
    for (const ProcessEntry& entry : result.processes) out.insert(entry.pid);
    return out;
  };
  qint64 clockMs = 0;
  ProcessScanner::State state([&] { return clockMs; });
  PSSampler::History history;
  const QSet<qint32> first = pids(ProcessScanner::scan(root, history, state));
  ASSERT_TRUE(first.contains(4242));
  clockMs += 1000;

  // A process appears but the marks did not move (as no real kernel allows): the listing is kept.
  fs::copy(copy / "proc/4242", copy / "proc/4300", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  write("proc/4300/stat", "4300 (late) S 1 4300 4300 0 -1 4194304 10 0 0 0 1 1 0 0 20 0 1 0 20000 1000 10 0 0 0 0 0 "
                          "0 0\n");
  EXPECT_FALSE(pids(ProcessScanner::scan(root, history, state)).contains(4300));
  EXPECT_FALSE(state.lastListed());
  clockMs += 1000;

  struct Case {
    const char* loadavg;
    bool listed;
  };
  const Case cases[] = {
      {"0.50 0.40 0.30 1/100 5002\n", true},   // a pid was handed out
      {"0.50 0.40 0.30 1/100 5002\n", false},  // nothing since
      {"0.50 0.40 0.30 1/99 5002\n", true},    // a task was reaped
      {"garbage\n", true},                     // unreadable marks list every time
      {"garbage\n", true},
  };
  for (const Case& c : cases) {
    write("proc/loadavg", c.loadavg);
    const QSet<qint32> now = pids(ProcessScanner::scan(root, history, state));
    EXPECT_EQ(state.lastListed(), c.listed) << c.loadavg;
    EXPECT_TRUE(now.contains(4300)) << c.loadavg;
    clockMs += 1000;
  }

  write("proc/loadavg", "0.50 0.40 0.30 1/99 5002\n");
  ProcessScanner::scan(root, history, state);
  clockMs += 1000;
  // Gone without the marks moving: its files are unreadable, so it is no row, listing kept or not.
  fs::remove_all(copy / "proc/4300");
  EXPECT_FALSE(pids(ProcessScanner::scan(root, history, state)).contains(4300));
  EXPECT_FALSE(state.lastListed());

  // The full walks list whatever the marks say.
  fs::copy(copy / "proc/4242", copy / "proc/4300", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  clockMs += ProcessScanner::State::kFullWalkMs;
  EXPECT_TRUE(pids(ProcessScanner::scan(root, history, state)).contains(4300));
  EXPECT_TRUE(state.lastListed());
}

// A name is kept from one scan to the next only for the same process under the same name: a
// renamed process and a process that took over a pid show their own.
TEST(ProcessScanner, KeptStateNamesFollowRenamesAndReusedPids) {
  const CannedCopy canned;
  ASSERT_TRUE(canned.dir.isValid());
  namespace fs = std::filesystem;
  const fs::path& copy = canned.path;
  const auto write = [&](const char* file, const std::string& text) { canned.write(file, text); };
  // No executable to read, so the kernel's name is the one shown.
  fs::copy(copy / "proc/5001", copy / "proc/4300", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::remove(copy / "proc/4300/exe");
  write("proc/4300/cmdline", std::string("worker\0", 7));
  const std::string rest = " S 1 4300 4300 0 -1 4194304 10 0 0 0 10 10 0 0 20 0 1 0 90000 50000000 100 0 0 0 0 0 0 0\n";
  write("proc/4300/stat", "4300 (worker)" + rest);

  qint64 clockMs = 0;
  ProcessScanner::State state([&] { return clockMs; });
  PSSampler::History history;
  QHash<qint32, QString> shown;
  const auto scan = [&] {
    shown.clear();
    for (const ProcessEntry& entry : ProcessScanner::scan(canned.root, history, state).processes)
      shown.insert(entry.pid, entry.path.value_or(QString()) + QLatin1Char('|') + entry.name);
    clockMs += 1000;
  };
  scan();
  EXPECT_EQ(shown.value(4300), QStringLiteral("|worker"));
  EXPECT_EQ(shown.value(5001), QStringLiteral("/opt/client/bin/client|client"));
  scan();
  EXPECT_EQ(shown.value(4300), QStringLiteral("|worker"));

  // Renamed in place (prctl), having used no CPU since: the same start, the same counters.
  write("proc/4300/stat", "4300 (renamed)" + rest);
  // Another process on 5001: a later start, its own executable and arguments.
  write("proc/5001/stat",
        "5001 (other) S 1 5001 5001 0 -1 4194304 10 0 0 0 10 10 0 0 20 0 1 0 95000 50000000 100 0 0 0 0 0 0 0\n");
  fs::remove(copy / "proc/5001/exe");
  fs::create_symlink("/usr/bin/other", copy / "proc/5001/exe");
  write("proc/5001/cmdline", std::string("other\0", 6));
  scan();
  EXPECT_EQ(shown.value(4300), QStringLiteral("|renamed"));
  EXPECT_EQ(shown.value(5001), QStringLiteral("/usr/bin/other|other"));
  scan();
  EXPECT_EQ(shown.value(4300), QStringLiteral("|renamed"));
  EXPECT_EQ(shown.value(5001), QStringLiteral("/usr/bin/other|other"));
}

// A process's control group file is read with its other files in the scan that finds it, and
// only then: a process met again is not read for it, one that took a freed pid is.
TEST(ProcessScanner, ControlGroupsAreReadForNewProcessesOnly) {
  const CannedCopy canned;
  ASSERT_TRUE(canned.dir.isValid());
  const std::string cups = "0::/system.slice/cups.service\n";
  canned.write("proc/812/cgroup", cups);
  canned.write("proc/4242/cgroup", "12:name=systemd:/user.slice\n0::/\n");
  qint64 clockMs = 0;
  ProcessScanner::State state([&] { return clockMs; });
  PSSampler::History history;
  ProcessScanner::Result result = ProcessScanner::scan(canned.root, history, state);
  EXPECT_EQ(result.controlGroups.value(812), QString::fromStdString(cups));
  EXPECT_EQ(result.controlGroups.value(4242), QStringLiteral("12:name=systemd:/user.slice\n0::/\n"));
  EXPECT_FALSE(result.controlGroups.contains(5000));  // no such file

  clockMs += 1000;
  result = ProcessScanner::scan(canned.root, history, state);
  EXPECT_TRUE(result.controlGroups.isEmpty());

  // Another process on 812: a later start.
  clockMs += 1000;
  canned.write("proc/812/stat", "812 (cupsd) S 1 812 812 0 -1 4194560 100 0 0 0 250 50 0 0 20 -5 3 0 9000 "
                                "10000000 512 0 0 0 0 0 0 0\n");
  canned.write("proc/812/cgroup", "0::/system.slice/other.service\n");
  result = ProcessScanner::scan(canned.root, history, state);
  EXPECT_EQ(result.controlGroups.keys(), QList<qint32>{812});
  EXPECT_EQ(result.controlGroups.value(812), QStringLiteral("0::/system.slice/other.service\n"));
}

// Where nothing moves, a rescan walks no descriptor table; a process that execs is walked again,
// alone; the full walk reads every table again.
TEST(ProcessScanner, KeptStateWalksOnlyTheTablesThatMayHaveChanged) {
  const CannedCopy canned;
  ASSERT_TRUE(canned.dir.isValid());
  qint64 clockMs = 0;
  ProcessScanner::State state([&] { return clockMs; });
  PSSampler::History history;
  ProcessScanner::scan(canned.root, history, state);
  ASSERT_TRUE(state.lastWasFull());
  const qsizetype all = state.lastWalks();
  EXPECT_GE(all, 2);

  clockMs += 1000;
  ProcessScanner::scan(canned.root, history, state);
  EXPECT_FALSE(state.lastWasFull());
  EXPECT_EQ(state.lastWalks(), 0);

  clockMs += 1000;
  canned.write("proc/812/stat", "812 (cupsd-next) S 1 812 812 0 -1 4194560 100 0 0 0 250 50 0 0 20 -5 3 0 5000 "
                                "10000000 512 0 0 0 0 0 0 0\n");
  ProcessScanner::scan(canned.root, history, state);
  EXPECT_FALSE(state.lastWasFull());
  EXPECT_EQ(state.lastWalks(), 1);

  clockMs += ProcessScanner::State::kFullWalkMs;
  ProcessScanner::scan(canned.root, history, state);
  EXPECT_TRUE(state.lastWasFull());
  EXPECT_EQ(state.lastWalks(), all);
}

// Most processes a build starts are gone a second later: a new process's descriptors wait for the
// scan after the one that found it, unless a socket of its user belongs to no known process; and
// a process that did nothing since the last scan is read from its stat line alone.
TEST(ProcessScanner, KeptStateWalksANewProcessAtItsSecondScan) {
  const CannedCopy canned;
  ASSERT_TRUE(canned.dir.isValid());
  namespace fs = std::filesystem;
  const fs::path& copy = canned.path;
  const auto write = [&](const char* file, const std::string& text) { canned.write(file, text); };
  const auto entry = [](const ProcessScanner::Result& result, qint32 pid) {
    const ProcessEntry* found = find(result.processes, pid);
    return found ? *found : ProcessEntry{};
  };
  // A copy of cupsd under another pid, with one more descriptor.
  const auto spawn = [&](qint32 pid, const char* name, const char* target) {
    fs::create_symlink(target, canned.spawn(pid, name) / "fd/9");
  };
  qint64 clockMs = 0;
  ProcessScanner::State state([&] { return clockMs; });
  PSSampler::History history;
  ProcessScanner::scan(canned.root, history, state);
  ASSERT_TRUE(state.lastWasFull());

  struct Step {
    const char* what;
    std::function<void()> change;
    qsizetype walks;
  };
  const Step steps[] = {
      {"a process appears: listed, not walked", [&] { spawn(4300, "late", "/dev/null"); }, 0},
      {"it lived to the next scan: walked", [] {}, 1},
      {"nothing changed: nothing walked", [] {}, 0},
      {"a process appears with a listener no one held: walked at once",
       [&] {
         std::ofstream(copy / "proc/net/tcp", std::ios::app)
             << "   3: 0100007F:2328 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1099 1 "
                "0000000000000000 100 0 0 10 0\n";
         spawn(4301, "server", "socket:[1099]");
       },
       1},
      {"a listener no one held and its holder, then a process after it: the later one waits",
       [&] {
         std::ofstream(copy / "proc/net/tcp", std::ios::app)
             << "   4: 0100007F:2329 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1100 1 "
                "0000000000000000 100 0 0 10 0\n";
         spawn(4302, "second", "socket:[1100]");
         spawn(4303, "after", "/dev/null");
       },
       1},
      {"the one that waited is walked; a listener no one held behind a process without it: both walked",
       [&] {
         std::ofstream(copy / "proc/net/tcp", std::ios::app)
             << "   5: 0100007F:232A 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1101 1 "
                "0000000000000000 100 0 0 10 0\n";
         spawn(4304, "before", "/dev/null");
         spawn(4305, "third", "socket:[1101]");
       },
       3},
  };
  ProcessScanner::Result result;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    clockMs += 1000;
    step.change();
    result = ProcessScanner::scan(canned.root, history, state);
    EXPECT_FALSE(state.lastWasFull());
    EXPECT_EQ(state.lastWalks(), step.walks);
    const ProcessEntry late = entry(result, 4300);
    EXPECT_EQ(late.name, QStringLiteral("cupsd"));
    EXPECT_TRUE(late.isAccessible);
  }
  // Each listener was found in the scan that found its process.
  EXPECT_TRUE(entry(result, 4301).listeningPorts.contains(ListeningPort{QStringLiteral("TCP"), 9000}));
  EXPECT_TRUE(entry(result, 4302).listeningPorts.contains(ListeningPort{QStringLiteral("TCP"), 9001}));
  EXPECT_TRUE(entry(result, 4305).listeningPorts.contains(ListeningPort{QStringLiteral("TCP"), 9002}));

  // Resident memory read again when stat's count moves, though the process did not run.
  write("proc/4242/statm", "12207 2400 540 212 0 1100 0\n");
  write("proc/4242/stat",
        "4242 (we ) (ird) R 812 4242 4242 0 -1 4194304 10 0 0 0 9000 1000 0 0 20 0 8 0 10000 50000000 2100 0 0 0 0 0 0 0\n");
  clockMs += 1000;
  EXPECT_EQ(entry(ProcessScanner::scan(canned.root, history, state), 4242).rss, 2400 * LibProc::pageSize());
}

// A new process whose kernel name is its executable's has its command line read at the next scan
// (where a path in it names the process otherwise); one the kernel names otherwise is named by its
// first argument at once, and so is every process a full walk meets.
TEST(ProcessScanner, ANewProcessNamedByItsExecutableHasItsArgumentReadLater) {
  const CannedCopy canned;
  ASSERT_TRUE(canned.dir.isValid());
  namespace fs = std::filesystem;
  // Copies of cupsd, whose executable is /usr/sbin/cupsd, under a name and a command line.
  const auto spawn = [&](qint32 pid, const std::string& comm, const std::string& cmdline) {
    std::ofstream(canned.spawn(pid, comm) / "cmdline", std::ios::trunc) << cmdline;
  };
  const auto nameOf = [](const ProcessScanner::Result& result, qint32 pid) {
    const ProcessEntry* found = find(result.processes, pid);
    return found ? found->name : QStringLiteral("(none)");
  };
  qint64 clockMs = 0;
  ProcessScanner::State state([&] { return clockMs; });
  PSSampler::History history;
  spawn(4400, "cupsd", std::string("/opt/print/printerd\0-l\0", 23));  // met by the first, full, scan
  EXPECT_EQ(nameOf(ProcessScanner::scan(canned.root, history, state), 4400), QStringLiteral("printerd"));

  spawn(4401, "cupsd", std::string("/opt/print/printerd\0-l\0", 23));
  spawn(4402, "lp", std::string("lp\0", 3));  // a multi-call program run by another name
  spawn(4403, "cupsd", std::string("cupsd\0-f\0", 9));
  clockMs += 1000;
  ProcessScanner::Result result = ProcessScanner::scan(canned.root, history, state);
  ASSERT_FALSE(state.lastWasFull());
  EXPECT_EQ(nameOf(result, 4401), QStringLiteral("cupsd"));
  EXPECT_EQ(nameOf(result, 4402), QStringLiteral("lp"));
  EXPECT_EQ(nameOf(result, 4403), QStringLiteral("cupsd"));

  clockMs += 1000;  // nothing ran meanwhile
  result = ProcessScanner::scan(canned.root, history, state);
  EXPECT_EQ(nameOf(result, 4401), QStringLiteral("printerd"));
  EXPECT_EQ(nameOf(result, 4402), QStringLiteral("lp"));
  EXPECT_EQ(nameOf(result, 4403), QStringLiteral("cupsd"));
}

// Kernel threads have no executable and are no rows of the table.
TEST(ProcessScanner, LiveScanListsNoKernelThreads) {
  const auto kthreadd = LibProc::stat(2);
  if (!kthreadd || !kthreadd->isKernelThread()) GTEST_SKIP() << "no kernel threads visible here";
  const ProcessScanner::Result result = ProcessScanner::scan();
  ASSERT_FALSE(result.processes.isEmpty());
  for (const ProcessEntry& p : result.processes) {
    EXPECT_NE(p.pid, 2);
    EXPECT_NE(p.ppid, 2) << p.pid << " " << p.name.toStdString();
  }
}

// A socket of the kernel's table that no process was seen holding, listener or connection, is
// still reported with its uid: "needs root" while a process of its owner could not be read, or
// the reader is neither root nor that owner (another account's processes may be out of sight),
// else held by none (a socket left in a socket queue). A socket with no port on either side is no
// row anywhere.
TEST(ProcessScanner, ReportsSocketsNoProcessIsSeenHolding) {
  struct Case {
    const char* name;
    bool removeUnreadable;  // pid 4242, here of uid 1000, whose descriptors cannot be read
    quint32 reader;
    bool listenerNeedsRoot;    // owned by uid 0
    bool connectionNeedsRoot;  // owned by uid 1000
  };
  const Case cases[] = {
      {"root, a process of uid 1000 unread", false, 0, false, true},
      {"root, every descriptor read", true, 0, false, false},
      {"uid 1000, one of its own processes unread", false, 1000, true, true},
      {"uid 1000, all of its own read", true, 1000, true, false},
      {"uid 1001, owning neither", true, 1001, true, true},
  };
  for (const Case& c : cases) {
    const CannedCopy canned;
    ASSERT_TRUE(canned.dir.isValid());
    std::ifstream in(canned.path / "proc/net/tcp");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 0.0.0.0:2024, listening, uid 0, an inode no process holds; a connection none holds, of uid
    // 1000; and a socket bound to no port.
    text += "   3: 00000000:07E8 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 7001 1 "
            "0000000000000000 100 0 0 10 0\n";
    text += "   4: 0500000A:CB21 22D8B85D:01BB 01 00000000:00000000 00:00000000 00000000  1000        0 7002 1 "
            "0000000000000000 20 4 30 10 -1\n";
    text += "   5: 00000000:0000 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000        0 7003 1 "
            "0000000000000000 20 4 30 10 -1\n";
    canned.write("proc/net/tcp", text);
    if (c.removeUnreadable) std::filesystem::remove_all(canned.path / "proc/4242");
    else canned.write("proc/4242/status", "Name:\twe ) (ird\nPid:\t4242\nPPid:\t812\nUid:\t1000\t1000\t1000\t1000\n");

    PSSampler::History history;
    ProcessScanner::State state;
    state.setReader(c.reader);
    const auto result = ProcessScanner::scan(canned.root, history, state);
    ASSERT_EQ(result.hiddenSockets.size(), 2) << c.name;
    const HiddenSocket& listener = result.hiddenSockets[0];
    EXPECT_EQ(listener.socket.localAddress, QStringLiteral("*")) << c.name;
    EXPECT_EQ(listener.socket.localPort, 2024) << c.name;
    EXPECT_EQ(listener.socket.proto, QStringLiteral("TCP")) << c.name;
    EXPECT_TRUE(listener.socket.isListening) << c.name;
    EXPECT_EQ(listener.uid, 0u) << c.name;
    EXPECT_EQ(listener.needsRoot, c.listenerNeedsRoot) << c.name;
    const HiddenSocket& connection = result.hiddenSockets[1];
    EXPECT_EQ(connection.socket,
              (SocketInfo{0, QStringLiteral("TCP"), QStringLiteral("10.0.0.5"), 52001, QStringLiteral("93.184.216.34"), 443,
                          QStringLiteral("ESTABLISHED"), false}))
        << c.name;
    EXPECT_EQ(connection.uid, 1000u) << c.name;
    EXPECT_EQ(connection.needsRoot, c.connectionNeedsRoot) << c.name;

    const QList<PortEntry> rows = ProcessScanner::hiddenRows(result.hiddenSockets);
    ASSERT_EQ(rows.size(), 2) << c.name;
    for (const PortEntry& row : rows) {
      const bool needsRoot = row.uid == 0 ? c.listenerNeedsRoot : c.connectionNeedsRoot;
      EXPECT_EQ(row.processName, needsRoot ? QStringLiteral("needs root") : QStringLiteral("no process")) << c.name;
      EXPECT_EQ(row.pidText(), QStringLiteral("\u2014")) << c.name;
      EXPECT_FALSE(row.hasProcess()) << c.name;
    }
    EXPECT_EQ(rows[0].user, QStringLiteral("root")) << c.name;
    EXPECT_EQ(rows[0].remoteText(), QString()) << c.name;
    EXPECT_EQ(rows[1].remoteText(), QStringLiteral("93.184.216.34:443")) << c.name;
    EXPECT_EQ(rows[1].id(), QStringLiteral("0/TCP/10.0.0.5:52001/93.184.216.34:443")) << c.name;
  }
}

// A real listener sent to its own process with SCM_RIGHTS and closed there lives only in a socket
// queue: no process holds a descriptor of it. Where every process of its owner (this account) was
// read, it is no one's, not "needs root".
TEST(ProcessScanner, AListenerLeftInASocketQueueIsNoOnesWhereItsOwnersProcessesWereRead) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const quint16 port = ntohs(address.sin_port);
  char byte = 'x';
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &listener, sizeof(int));
  ASSERT_EQ(::sendmsg(pair[0], &message, 0), 1);
  ::close(listener);

  PSSampler::History history;
  ProcessScanner::State state;
  const ProcessScanner::Result result = ProcessScanner::scan(KernelRoot{}, history, state);
  const quint32 me = quint32(::geteuid());
  const HiddenSocket* queued = nullptr;
  for (const HiddenSocket& hidden : result.hiddenSockets)
    if (hidden.socket.localPort == port && hidden.socket.isListening) queued = &hidden;
  ASSERT_NE(queued, nullptr) << "the queued listener on port " << port << " is not reported";
  EXPECT_EQ(queued->uid, me);
  QStringList unread;
  for (const ProcessEntry& p : result.processes)
    if (p.uid == me && !p.isAccessible) unread << QString::number(p.pid);
  // A process of this account that keeps its descriptors from it (not dumpable) may hold it.
  EXPECT_EQ(queued->needsRoot, !unread.isEmpty()) << unread.join(QLatin1Char(' ')).toStdString();
  const QList<PortEntry> rows = ProcessScanner::hiddenRows({*queued});
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].owner, unread.isEmpty() ? PortOwner::noProcess : PortOwner::needsRoot);
  ::close(pair[0]);
  ::close(pair[1]);
}
