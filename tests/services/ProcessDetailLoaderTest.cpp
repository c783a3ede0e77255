#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/LibProc.h"
#include "platform/CodeSignatureReader.h"
#include "services/AppResolver.h"
#include "services/ProcessDetailLoader.h"

namespace {

using Origin = LaunchOrigin;

LaunchFolders foldersUnder(const QString& root) {
  return LaunchFolders::standard(root + QStringLiteral("/home/.config"), root + QStringLiteral("/root"));
}

ProcessEntry entry(qint32 pid, qint32 ppid, std::optional<QString> path = {}) {
  ProcessEntry e;
  e.pid = pid;
  e.ppid = ppid;
  e.path = std::move(path);
  e.name = QStringLiteral("x");
  return e;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A /bin/sh child waiting on a pipe, started with known arguments, environment, working folder,
// nice value, three open files and one listening TCP socket (and nothing else open but stdin).
class WaitingChild {
 public:
  WaitingChild(const QString& folder, const QStringList& files) {
    int input[2], output[2];
    if (::pipe(input) != 0 || ::pipe(output) != 0) return;
    m_input = input[1];
    m_output = output[0];

    std::vector<int> sources{input[0], output[1]};
    for (const QString& file : files) sources.push_back(::open(QFile::encodeName(file).constData(), O_RDONLY));
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(sock, 1) != 0 ||
        ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port = ntohs(address.sin_port);
    sources.push_back(sock);

    const QByteArray cwd = QFile::encodeName(folder);
    std::vector<QByteArray> argStore, envStore;
    for (const QString& a : arguments) argStore.push_back(a.toUtf8());
    for (const QString& e : environment) envStore.push_back(e.toUtf8());
    std::vector<char*> argv, envp;
    for (auto& a : argStore) argv.push_back(a.data());
    for (auto& e : envStore) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    pid = ::fork();
    if (pid == 0) {
      // Only async-signal-safe calls from here on. Lift every source above the targets first,
      // then place them at 0 (stdin), 1 (stdout) and 3, 4, 5, 6.
      std::vector<int> lifted;
      for (int fd : sources) lifted.push_back(::fcntl(fd, F_DUPFD, 100));
      ::dup2(lifted[0], 0);
      ::dup2(lifted[1], 1);
      ::close(2);
      for (size_t i = 2; i < lifted.size(); ++i) ::dup2(lifted[i], int(1 + i));
      ::close_range(int(1 + lifted.size()), ~0u, 0);
      if (::chdir(cwd.constData()) != 0 || ::setpriority(PRIO_PROCESS, 0, 5) != 0) ::_exit(126);
      ::execve("/bin/sh", argv.data(), envp.data());
      ::_exit(127);
    }
    for (int fd : sources) ::close(fd);
  }

  ~WaitingChild() {
    if (m_input >= 0) ::close(m_input);
    if (m_output >= 0) ::close(m_output);
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  // Blocks until the shell has said "ready" and closed its standard output, so its descriptor
  // table is settled; false when it exited instead.
  bool waitReady() {
    QByteArray said;
    char buffer[64];
    for (;;) {
      const ssize_t n = ::read(m_output, buffer, sizeof(buffer));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      said.append(buffer, n);
    }
    return said == "ready\n" && ::kill(pid, 0) == 0;
  }

  const QStringList arguments{QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("echo ready; exec >&-; read line"), QStringLiteral("quorvane-child"),
                              QStringLiteral("two words"), QString(), QStringLiteral("ünïcode")};
  const QStringList environment{QStringLiteral("QUORVANE_A=1"), QStringLiteral("QUORVANE_EMPTY="),
                                QStringLiteral("QUORVANE_SPACES=a b  c")};
  pid_t pid = -1;
  quint16 port = 0;

 private:
  int m_input = -1;
  int m_output = -1;
};

TEST(ProcessDetailLoaderTest, LoadsASpawnedChild) {
  QTemporaryDir dir;
  const QString folder = QFileInfo(dir.path()).canonicalFilePath();
  QStringList files;
  for (const char* name : {"one.txt", "two words.txt", "three.log"}) {
    files.append(folder + QLatin1Char('/') + QString::fromLatin1(name));
    writeFile(files.last(), "data\n");
  }
  WaitingChild child(folder, files);
  ASSERT_GT(child.pid, 0);
  ASSERT_TRUE(child.waitReady());

  QTemporaryDir noFolders;
  LaunchOriginResolver resolver(foldersUnder(noFolders.path()));
  ProcessEntry e = entry(child.pid, ::getpid(), QStringLiteral("/bin/sh"));
  const ProcessDetail detail = ProcessDetailLoader::load(e, QStringLiteral("core_tests"), KernelRoot{}, resolver);

  EXPECT_EQ(detail.pid, child.pid);
  EXPECT_EQ(detail.arguments, child.arguments);
  EXPECT_EQ(detail.environment, child.environment);
  EXPECT_EQ(detail.workingDirectory, folder);
  EXPECT_EQ(detail.openFiles, files);
  EXPECT_EQ(detail.openFileCount, 5);  // the pipe and the socket count, without a path
  const QList<SocketInfo> sockets{SocketInfo{6, QStringLiteral("TCP"), QStringLiteral("127.0.0.1"), child.port,
                                             QStringLiteral("*"), 0, QStringLiteral("LISTEN"), true}};
  EXPECT_EQ(detail.sockets, sockets);
  EXPECT_EQ(detail.nice, 5);
  EXPECT_EQ(detail.threadCount, 1);
  ASSERT_TRUE(detail.cpuTime.has_value());
  EXPECT_GE(*detail.cpuTime, 0.0);
  // The running shell is the packaged one: its signature is its file's.
  EXPECT_EQ(detail.signature, CodeSignatureReader::read(QStringLiteral("/bin/sh")));
  EXPECT_FALSE(detail.signature.error.has_value());
  EXPECT_EQ(detail.launchOrigin, Origin::parent(QStringLiteral("core_tests"), ::getpid()));
  // Its application is what the resolver makes of its control group, as for any process.
  EXPECT_EQ(detail.bundle, ProcessDetailLoader::bundleInfo(e, KernelRoot{}, AppResolver::shared()));
}

// Another user's process read without privileges: the command line is world-readable, the
// environment, descriptors and working folder are not.
TEST(ProcessDetailLoaderTest, AnotherUsersProcessGivesArgumentsWithoutEnvironment) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop privileges in a child";
  QTemporaryDir noFolders;
  LaunchOriginResolver resolver(foldersUnder(noFolders.path()));
  const ProcessEntry target = entry(::getpid(), ::getppid());  // this (root) test process
  const auto asRoot = ProcessDetailLoader::arguments(target.pid);
  ASSERT_TRUE(asRoot && asRoot->environment);

  int results[2];
  ASSERT_EQ(::pipe(results), 0);
  const pid_t reader = ::fork();
  if (reader == 0) {
    ::close(results[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const ProcessDetail d = ProcessDetailLoader::load(target, std::nullopt, KernelRoot{}, resolver);
    const char flags[] = {char('0' + d.arguments.has_value()), char('0' + d.environment.has_value()),
                          char('0' + d.sockets.has_value()),   char('0' + d.openFiles.has_value()),
                          char('0' + (d.openFileCount != 0)),  char('0' + d.workingDirectory.has_value()),
                          char('0' + d.threadCount.has_value())};
    const bool sameArguments = d.arguments == asRoot->arguments;
    const char all[] = {flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], flags[6], char('0' + sameArguments)};
    (void)!::write(results[1], all, sizeof(all));
    ::_exit(0);
  }
  ::close(results[1]);
  char buffer[16] = {};
  const ssize_t n = ::read(results[0], buffer, sizeof(buffer));
  ::close(results[0]);
  int status = 0;
  ::waitpid(reader, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // arguments, environment, sockets, open files, open-file count, folder, threads, argv[0] right
  EXPECT_EQ(QByteArray(buffer, int(n)), QByteArray("10000011"));
}

TEST(ProcessDetailLoaderTest, CannedProcessTree) {
  QTemporaryDir dir;
  const QString proc = dir.path() + QStringLiteral("/proc");
  // 2,000 descriptors: a pipe, a socket and an event fd among the first 500 have no path.
  QDir().mkpath(proc + QStringLiteral("/77/fd"));
  for (int fd = 0; fd < 2000; ++fd) {
    QString target = QStringLiteral("/data/file-%1").arg(fd);
    if (fd == 0) target = QStringLiteral("pipe:[4001]");
    if (fd == 7) target = QStringLiteral("socket:[5001]");
    if (fd == 8) target = QStringLiteral("socket:[5002]");
    if (fd == 9) target = QStringLiteral("anon_inode:[eventfd]");
    ASSERT_TRUE(QFile::link(target, proc + QStringLiteral("/77/fd/%1").arg(fd)));
  }
  ASSERT_TRUE(QFile::link(QStringLiteral("/srv/work"), proc + QStringLiteral("/77/cwd")));
  writeFile(proc + QStringLiteral("/77/stat"),
            "77 (a) (b) S 1 77 77 0 -1 4194304 10 0 0 0 250 150 0 0 30 10 4 0 9000 5000000 100 0 0 0 0 0 0\n");
  writeFile(proc + QStringLiteral("/77/cmdline"), QByteArray("/usr/bin/a\0--b\0\0last", 20));  // no final zero
  writeFile(proc + QStringLiteral("/77/environ"), QByteArray("A=1\0B=\0\0C=hidden\0", 18));
  // Two sockets: a listener and one with both ports 0, which the detail keeps.
  writeFile(proc + QStringLiteral("/net/tcp"),
            "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
            "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 5001 1 0\n"
            "   1: 00000000:0000 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 5002 1 0\n");
  // A kernel thread: empty command line, no descriptors readable.
  writeFile(proc + QStringLiteral("/78/cmdline"), QByteArray());
  writeFile(proc + QStringLiteral("/78/stat"),
            "78 (kworker/0:1) I 2 0 0 0 -1 69238880 0 0 0 0 0 0 0 0 20 0 1 0 50 0 0 0 0 0 0 0 0 0\n");

  const KernelRoot root = KernelRoot::canned(dir.path());
  QTemporaryDir noFolders;
  LaunchOriginResolver resolver(foldersUnder(noFolders.path()), proc);

  const ProcessDetail d = ProcessDetailLoader::load(entry(77, 1, QStringLiteral("/usr/bin/a")), {}, root, resolver);
  EXPECT_EQ(d.arguments, (QStringList{QStringLiteral("/usr/bin/a"), QStringLiteral("--b"), QString(),
                                      QStringLiteral("last")}));
  EXPECT_EQ(d.environment, (QStringList{QStringLiteral("A=1"), QStringLiteral("B=")}));  // ends at the empty string
  EXPECT_EQ(d.threadCount, 4);
  EXPECT_EQ(d.nice, 10);
  EXPECT_DOUBLE_EQ(*d.cpuTime, 400 * LibProc::machTimeToSeconds());
  EXPECT_EQ(d.workingDirectory, QStringLiteral("/srv/work"));
  EXPECT_EQ(d.openFileCount, 2000);
  ASSERT_TRUE(d.openFiles.has_value());
  // The first 500 paths: the four descriptors without one do not shorten the list.
  EXPECT_EQ(d.openFiles->size(), 500);
  EXPECT_EQ(d.openFiles->first(), QStringLiteral("/data/file-1"));
  EXPECT_EQ(d.openFiles->last(), QStringLiteral("/data/file-503"));
  ASSERT_TRUE(d.sockets.has_value());
  ASSERT_EQ(d.sockets->size(), 2);
  EXPECT_EQ(d.sockets->at(0).fd, 7);
  EXPECT_TRUE(d.sockets->at(0).isListening);
  EXPECT_EQ(d.sockets->at(1).fd, 8);
  EXPECT_EQ(d.sockets->at(1).localPort, 0);
  EXPECT_EQ(d.launchOrigin, Origin::launchd(false));

  // Unreadable environment (removed here) keeps the arguments; an empty one is present and empty.
  QFile::remove(proc + QStringLiteral("/77/environ"));
  EXPECT_EQ(ProcessDetailLoader::arguments(77, root)->environment, std::nullopt);
  writeFile(proc + QStringLiteral("/77/environ"), QByteArray());
  EXPECT_EQ(ProcessDetailLoader::arguments(77, root)->environment, QStringList());

  const ProcessDetail thread = ProcessDetailLoader::load(entry(78, 2), QStringLiteral("kthreadd"), root, resolver);
  EXPECT_FALSE(thread.arguments.has_value());
  EXPECT_FALSE(thread.environment.has_value());
  EXPECT_FALSE(thread.sockets.has_value());
  EXPECT_FALSE(thread.openFiles.has_value());
  EXPECT_EQ(thread.openFileCount, 0);
  EXPECT_FALSE(thread.workingDirectory.has_value());
  EXPECT_EQ(thread.threadCount, 1);
  EXPECT_EQ(thread.launchOrigin, Origin::parent(QStringLiteral("kthreadd"), 2));

  // A vanished process and the kernel (pid 0): every part absent, never a crash. So too for a pid
  // the tree lacks though a live process holds it (this test's own): nothing is read from it.
  for (const qint32 pid : {0, 4242, qint32(::getpid())}) {
    const ProcessDetail gone = ProcessDetailLoader::load(entry(pid, 0), {}, root, resolver);
    EXPECT_EQ(gone.pid, pid);
    EXPECT_FALSE(gone.arguments || gone.environment || gone.sockets || gone.openFiles || gone.workingDirectory ||
                 gone.threadCount || gone.cpuTime || gone.nice);
    EXPECT_EQ(gone.openFileCount, 0);
    EXPECT_EQ(gone.signature, SignatureInfo::unknown());
    EXPECT_EQ(gone.launchOrigin, Origin::kernel());
  }
}

TEST(ProcessDetailLoaderTest, LaunchOrigins) {
  QTemporaryDir proc;
  const auto cgroup = [&proc](qint32 pid, const QByteArray& text) {
    QDir().mkpath(proc.filePath(QString::number(pid)));
    writeFile(proc.filePath(QString::number(pid) + QStringLiteral("/cgroup")), text);
  };
  cgroup(301, "0::/system.slice/nginx.service\n");
  cgroup(302, "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox-4242.scope\n");
  // The test's own user's manager: another user's units are looked up in that user's folders.
  cgroup(303, QStringLiteral("0::/user.slice/user-%1.slice/user@%1.service/app.slice/my-agent.service\n").arg(::getuid()).toUtf8());
  cgroup(304, "0::/user.slice/user-1000.slice/session-3.scope\n");
  cgroup(305, "0::/system.slice/run-r77.service\n");
  cgroup(306, "0::/system.slice/nginx.service\n");  // a worker of the service: its parent is named
  const QString fixture = testsupport::fixture(QStringLiteral("systemd"));
  LaunchOriginResolver resolver(foldersUnder(fixture), proc.path());
  struct Case {
    const char* what;
    ProcessEntry process;
    std::optional<QString> parentName;
    Origin origin;
  };
  const Case cases[] = {
      {"kernel task", entry(0, 0), {}, Origin::kernel()},
      {"pid 1", entry(1, 0, QStringLiteral("/sbin/init")), {}, Origin::kernel()},
      {"parent pid 0", entry(2, 0), QStringLiteral("x"), Origin::kernel()},
      {"child of pid 1, no control group", entry(300, 1), QStringLiteral("systemd"), Origin::launchd(false)},
      {"a system service", entry(301, 1, QStringLiteral("/usr/sbin/nginx")), {},
       Origin::launchdJob(QStringLiteral("nginx.service"), fixture + QStringLiteral("/root/etc/systemd/system/nginx.service"))},
      {"an application the desktop started", entry(302, 1), {}, Origin::launchd(true)},
      {"a unit of the user's manager", entry(303, 900), QStringLiteral("systemd"),
       Origin::launchdJob(QStringLiteral("my-agent.service"),
                          fixture + QStringLiteral("/home/.config/systemd/user/my-agent.service"))},
      {"a login session's orphan", entry(304, 1), {}, Origin::launchd(false)},
      {"a transient unit", entry(305, 1), {}, Origin::launchdJob(QStringLiteral("run-r77.service"), QString())},
      {"a service's worker", entry(306, 301), QStringLiteral("nginx"), Origin::parent(QStringLiteral("nginx"), 301)},
      {"known parent", entry(307, 300, QStringLiteral("/bin/zsh")), QStringLiteral("Example Term"),
       Origin::parent(QStringLiteral("Example Term"), 300)},
      {"parent exited", entry(308, 300, QStringLiteral("/bin/zsh")), {}, Origin::unknown()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProcessDetailLoader::launchOrigin(c.process, c.parentName, resolver), c.origin) << c.what;
}

// The application of a process: the desktop's app its control group names, with the entry read
// for it, else the application folder of its executable.
TEST(ProcessDetailLoaderTest, Applications) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString applications = dir.path() + QStringLiteral("/applications");
  writeFile(applications + QStringLiteral("/org.example.Term.desktop"),
            "[Desktop Entry]\nType=Application\nName=Example Term\nIcon=utilities-terminal\n");
  AppResolver apps(dir.path() + QStringLiteral("/proc"), {applications});
  const KernelRoot root = KernelRoot::canned(dir.path());
  const QByteArray user = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
  struct Case {
    const char* what;
    QByteArray cgroup;  // empty: none readable
    std::optional<QString> path;
    std::optional<BundleInfo> bundle;
  };
  const Case cases[] = {
      {"an app scope with its entry", user + "app-gnome-org.example.Term-4242.scope\n", QStringLiteral("/usr/bin/term"),
       BundleInfo{applications + QStringLiteral("/org.example.Term.desktop"), QStringLiteral("org.example.Term"),
                  QStringLiteral("Example Term")}},
      // No entry for the id: the id names it, and there is no file to show.
      {"an app service without an entry", user + "app-org.example.Gone@3.service\n", std::nullopt,
       BundleInfo{QString(), QStringLiteral("org.example.Gone"), QStringLiteral("org.example.Gone")}},
      // A login session names no app; the executable's own folder does.
      {"a private folder", "0::/user.slice/user-1000.slice/session-2.scope\n", QStringLiteral("/opt/Tool/bin/tool"),
       BundleInfo{QStringLiteral("/opt/Tool"), std::nullopt, QStringLiteral("Tool")}},
      {"an AppImage", {}, QStringLiteral("/tmp/.mount_NotesAbC123/usr/bin/notes"),
       BundleInfo{QStringLiteral("/tmp/.mount_NotesAbC123"), std::nullopt, QStringLiteral("Notes")}},
      {"a shared folder", "0::/system.slice/cron.service\n", QStringLiteral("/usr/bin/env"), std::nullopt},
      {"nothing known", {}, std::nullopt, std::nullopt},
  };
  qint32 pid = 10;
  for (const Case& c : cases) {
    if (!c.cgroup.isEmpty()) writeFile(dir.path() + QStringLiteral("/proc/%1/cgroup").arg(pid), c.cgroup);
    EXPECT_EQ(ProcessDetailLoader::bundleInfo(entry(pid, 1, c.path), root, apps), c.bundle) << c.what;
    ++pid;
  }
}

}  // namespace
