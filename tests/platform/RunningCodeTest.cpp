// The code a process maps to execute is what is judged: through the loader, with a preload, from
// a folder deeper than a path can name, after its exe link was pointed elsewhere, and in a
// namespace its own user set up.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/CodeSignatureReader.h"
#include "platform/LibProc.h"
#include "platform/PackageIndex.h"
#include "platform/ProcessMaps.h"
#include "services/ProcessScanner.h"
#include "support/NarrowedProc.h"
#include "support/TestSupport.h"

namespace {

const QString kNotItsCode = QStringLiteral("the file it names is not the code it runs");
const QString kUserNamespace =
    QStringLiteral("runs in a namespace its own user set up; its packages cannot be vouched for");

// A packaged sleep the host vouches for; empty when this machine has none.
QString packagedSleep() {
  const QString sleep = QFileInfo(QStringLiteral("/usr/bin/sleep")).canonicalFilePath();
  if (sleep.isEmpty() || PackageIndex::shared(QStringLiteral("/var/lib/dpkg"))->isEmpty()) return {};
  const SignatureInfo host = CodeSignatureReader::read(sleep);
  return host.kind == SigningKind::apple || host.kind == SigningKind::developerID ? sleep : QString();
}

// A copy no package installed, runnable, in a folder anyone may write to.
QString unpackagedCopy(const QTemporaryDir& dir, const QString& of, const QString& name) {
  QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
  const QString copy = dir.filePath(name);
  if (!QFile::copy(of, copy)) return {};
  QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
  return copy;
}

// A child that runs `argv` with `env`, killed at the end.
class Child {
 public:
  Child(const QStringList& argv, const QList<QByteArray>& env = {}) {
    QList<QByteArray> args;
    for (const QString& a : argv) args << QFile::encodeName(a);
    m_pid = ::fork();
    if (m_pid == 0) {
      std::vector<char*> av, ev;
      for (QByteArray& a : args) av.push_back(a.data());
      av.push_back(nullptr);
      QList<QByteArray> envCopy = env;
      for (QByteArray& e : envCopy) ev.push_back(e.data());
      ev.push_back(nullptr);
      ::execve(av[0], av.data(), ev.data());
      ::_exit(127);
    }
  }
  explicit Child(pid_t pid) : m_pid(pid) {}
  ~Child() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  qint32 pid() const { return m_pid; }
  // Until its maps hold a file whose name ends in `leaf`, and the C library: all loaded.
  bool maps(const QString& leaf) const { return mapsOf(m_pid, leaf); }
  static bool mapsOf(qint32 pid, const QString& leaf) {
    return testsupport::waitUntil([&] {
      QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
      if (!maps.open(QIODevice::ReadOnly)) return false;
      const QByteArray text = maps.readAll();
      return text.contains(QFile::encodeName(leaf)) && text.contains("/libc.so");
    });
  }

 private:
  pid_t m_pid = -1;
};

// Through the loader, a program is judged as itself, the loader noted.
TEST(RunningCodeTest, AProgramStartedByTheLoaderIsJudgedAsItself) {
  const QString loader = QFileInfo(QStringLiteral("/lib64/ld-linux-x86-64.so.2")).canonicalFilePath();
  const QString sleep = QFileInfo(QStringLiteral("/usr/bin/sleep")).canonicalFilePath();
  if (loader.isEmpty() || sleep.isEmpty()) GTEST_SKIP() << "no x86-64 loader or sleep here";
  QTemporaryDir dir;
  const QString copy = unpackagedCopy(dir, sleep, QStringLiteral("listen"));
  ASSERT_FALSE(copy.isEmpty());
  Child child({loader, copy, QStringLiteral("30")});
  ASSERT_TRUE(child.maps(QStringLiteral("/listen")));

  const SignatureInfo signature = CodeSignatureReader::read(child.pid(), std::nullopt);
  ASSERT_TRUE(signature.code);
  EXPECT_EQ(signature.code->image, QFileInfo(copy).canonicalFilePath());
  ASSERT_TRUE(signature.code && signature.code->loader.has_value());
  EXPECT_TRUE(ProcessMaps::isLoaderName(*signature.code->loader)) << signature.code->loader->toStdString();
  EXPECT_EQ(signature.kind, SigningKind::unsigned_);
  EXPECT_FALSE(signature.identifier.has_value());  // not the loader's package
}

// A packaged program carrying a preloaded library from a writable place is not vouched for.
TEST(RunningCodeTest, APreloadedLibraryIsJudgedWithTheProgram) {
  const QString sleep = packagedSleep();
  if (sleep.isEmpty()) GTEST_SKIP() << "no packaged sleep the host verifies here";
  QTemporaryDir dir;
  const QString library = unpackagedCopy(dir, QStringLiteral(QUORVANE_TEST_PRELOAD), QStringLiteral("preload.so"));
  ASSERT_FALSE(library.isEmpty());
  const QString real = QFileInfo(library).canonicalFilePath();
  Child plain({sleep, QStringLiteral("30")});
  // By name through the library path: a preload list splits at spaces, which a temporary folder may hold.
  Child preloaded({sleep, QStringLiteral("30")},
                  {"LD_PRELOAD=preload.so", "LD_LIBRARY_PATH=" + QFile::encodeName(QFileInfo(real).path())});
  ASSERT_TRUE(preloaded.maps(QStringLiteral("/preload.so")));
  ASSERT_TRUE(plain.maps(QStringLiteral("/sleep")));

  std::optional<ImageIdentity> plainImage, preloadedImage;
  const SignatureInfo clean = CodeSignatureReader::read(plain.pid(), sleep, {}, &plainImage);
  const SignatureInfo carrying = CodeSignatureReader::read(preloaded.pid(), sleep, {}, &preloadedImage);
  EXPECT_FALSE(clean.code && !clean.code->foreignCode.isEmpty()) << clean.code->foreignCode.join(QLatin1Char(' ')).toStdString();
  EXPECT_NE(clean.kind, SigningKind::unknown);
  ASSERT_TRUE(carrying.code);
  EXPECT_EQ(carrying.code->foreignCode, QStringList{real});
  EXPECT_EQ(carrying.kind, SigningKind::unknown);
  ASSERT_TRUE(carrying.error.has_value());
  EXPECT_TRUE(carrying.error->contains(real));
  // One image, two verdicts: the cache tells them apart by the code mapped.
  ASSERT_TRUE(plainImage && preloadedImage);
  EXPECT_EQ(plainImage->inode, preloadedImage->inode);
  EXPECT_NE(*plainImage, *preloadedImage);
}

// A folder deeper than a path can name: the link cannot be read, the file is judged all the same.
TEST(RunningCodeTest, AProgramDeeperThanAPathIsJudged) {
  const QString sleep = QFileInfo(QStringLiteral("/usr/bin/sleep")).canonicalFilePath();
  if (sleep.isEmpty()) GTEST_SKIP() << "no sleep here";
  QTemporaryDir dir;
  int at = ::open(QFile::encodeName(dir.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(at, 0);
  const QByteArray part(200, 'd');
  qsizetype depth = dir.path().size();
  while (depth <= 4200) {
    ASSERT_EQ(::mkdirat(at, part.constData(), 0755), 0) << std::strerror(errno);
    const int next = ::openat(at, part.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    ASSERT_GE(next, 0);
    at = next;
    depth += part.size() + 1;
  }
  {
    QFile source(sleep);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray code = source.readAll();
    const int dirFd = ::open(("/proc/self/fd/" + QByteArray::number(at)).constData(), O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    const int out = ::openat(dirFd, "deep", O_WRONLY | O_CREAT | O_CLOEXEC, 0755);
    ::close(dirFd);
    ASSERT_GE(out, 0);
    ASSERT_EQ(::write(out, code.constData(), size_t(code.size())), ssize_t(code.size()));
    ::close(out);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    const char* argv[] = {"deep", "30", nullptr};
    const char* envp[] = {nullptr};
    ::syscall(SYS_execveat, at, "deep", argv, envp, 0);
    ::_exit(127);
  }
  ::close(at);
  Child child(pid);
  ASSERT_TRUE(child.maps(QStringLiteral("/deep")));
  EXPECT_FALSE(LibProc::executablePath(pid).has_value());  // longer than the link can say

  const SignatureInfo signature = CodeSignatureReader::read(pid, std::nullopt);
  EXPECT_EQ(signature.kind, SigningKind::unsigned_) << signature.error.value_or(QString()).toStdString();
  ASSERT_TRUE(signature.code && signature.code->image.has_value());
  EXPECT_TRUE(signature.code->image->endsWith(QLatin1String("/deep")));
  EXPECT_GT(signature.code->image->size(), 4096);
}

// An exe link pointed at a packaged file after the program's own pages were copied away.
TEST(RunningCodeTest, ARelinkedExeIsNoEvidence) {
  const QString sleep = packagedSleep();
  if (sleep.isEmpty()) GTEST_SKIP() << "no packaged sleep the host verifies here";
  QProcess child;
  child.start(QStringLiteral(QUORVANE_TEST_RELINK), {sleep});
  ASSERT_TRUE(child.waitForStarted());
  QByteArray said;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    child.waitForReadyRead(100);
    said += child.readAll();
    return said.contains('\n') || child.state() != QProcess::Running;
  }));
  if (!said.startsWith("ready")) GTEST_SKIP() << "the kernel refuses the relink here: " << said.trimmed().toStdString();
  const qint32 pid = qint32(child.processId());
  EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath(), sleep);

  const SignatureInfo signature = CodeSignatureReader::read(pid, sleep);
  EXPECT_EQ(signature.kind, SigningKind::unknown);
  EXPECT_EQ(signature.error, kNotItsCode);
  child.kill();
  child.waitForFinished();
}

// A process's maps are read at its second sight: a process new to a scan between full walks waits,
// one that lives on is judged by the code it maps; the first scan reads every process.
TEST(RunningCodeTest, TheMapsOfANewProcessWaitForItsSecondScan) {
  const QString sleep = QFileInfo(QStringLiteral("/usr/bin/sleep")).canonicalFilePath();
  if (sleep.isEmpty()) GTEST_SKIP() << "no sleep here";
  testsupport::NarrowedProc narrowed;
  ASSERT_TRUE(narrowed.ok());
  Child first({sleep, QStringLiteral("30")});
  ASSERT_TRUE(first.maps(QStringLiteral("/sleep")));
  narrowed.follow({first.pid()});
  qint64 clockMs = 0;
  ProcessScanner::State state([&] { return clockMs; });
  PSSampler::History history;
  const auto imageOf = [](const ProcessScanner::Result& result, qint32 pid) {
    std::optional<ImageIdentity> image;
    for (const ProcessEntry& e : result.processes)
      if (e.pid == pid) image = e.image;
    return image;
  };
  auto result = ProcessScanner::scan(narrowed.root(), history, state);
  ASSERT_TRUE(state.lastWasFull());
  ASSERT_TRUE(imageOf(result, first.pid()).has_value());
  EXPECT_GT(imageOf(result, first.pid())->code, ProcessMaps::kUnreadable);

  Child second({sleep, QStringLiteral("30")});
  ASSERT_TRUE(second.maps(QStringLiteral("/sleep")));
  narrowed.follow({first.pid(), second.pid()});
  result = ProcessScanner::scan(narrowed.root(), history, state);
  ASSERT_FALSE(state.lastWasFull());
  ASSERT_TRUE(imageOf(result, second.pid()).has_value());
  EXPECT_EQ(imageOf(result, second.pid())->code, 0u);  // not read yet
  result = ProcessScanner::scan(narrowed.root(), history, state);
  ASSERT_TRUE(imageOf(result, second.pid()).has_value());
  EXPECT_EQ(imageOf(result, second.pid())->code, imageOf(result, first.pid())->code);

  // What the reader keys its verdict by is what the scan saw.
  std::optional<ImageIdentity> read;
  CodeSignatureReader::read(second.pid(), sleep, {}, &read);
  EXPECT_EQ(read, imageOf(result, second.pid()));
}

struct NamespaceCase {
  const char* name;
  bool bindCopy;  // the user's program bound over the packaged path inside
  bool vouched;   // the host's own database speaks for what runs
};

class UserNamespaceTest : public ::testing::TestWithParam<NamespaceCase> {};

// In a user namespace of its own, only the host's own files speak for a process.
TEST_P(UserNamespaceTest, OnlyTheHostVouches) {
  const NamespaceCase& c = GetParam();
  const QString sleep = packagedSleep();
  if (sleep.isEmpty()) GTEST_SKIP() << "no packaged sleep the host verifies here";
  const SignatureInfo host = CodeSignatureReader::read(sleep);
  QTemporaryDir dir;
  const QString copy = unpackagedCopy(dir, sleep, QStringLiteral("sleep-copy"));
  ASSERT_FALSE(copy.isEmpty());
  {
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\n", 1);
  }
  QStringList arguments{QStringLiteral("-r")};
  if (c.bindCopy)
    arguments << QStringLiteral("-m") << QStringLiteral("--propagation") << QStringLiteral("private")
              << QStringLiteral("/bin/sh") << QStringLiteral("-c")
              << QStringLiteral("mount --bind \"$0\" \"$1\" && exec \"$1\" 30") << copy << sleep;
  else
    arguments << sleep << QStringLiteral("30");
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QStringLiteral("unshare"), arguments);
  if (!child.waitForStarted()) GTEST_SKIP() << "unshare cannot start here";
  const qint32 pid = qint32(child.processId());
  struct stat wanted{};
  ASSERT_EQ(::stat(QFile::encodeName(c.bindCopy ? copy : sleep).constData(), &wanted), 0);
  testsupport::waitUntil([&] {
    struct stat image{};
    return child.state() != QProcess::Running ||
           (::stat(QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(pid)).constData(), &image) == 0 &&
            image.st_ino == wanted.st_ino);
  });
  if (child.state() != QProcess::Running) {
    child.waitForFinished();
    GTEST_SKIP() << "the kernel refuses user namespaces here: " << child.readAll().trimmed().toStdString();
  }
  // All loaded: the code it runs is all mapped.
  ASSERT_TRUE(Child(-1).mapsOf(pid, QStringLiteral("/libc.so")));
  const SignatureInfo signature = CodeSignatureReader::read(pid, sleep);
  if (c.vouched) {
    EXPECT_EQ(signature.kind, host.kind) << signature.error.value_or(QString()).toStdString();
    EXPECT_EQ(signature.identifier, host.identifier);
  } else {
    EXPECT_EQ(signature.kind, SigningKind::unknown);
    EXPECT_EQ(signature.error, kUserNamespace);
  }
  // The host's own sleep keeps its verdict while the namespace runs: no verdict crosses roots.
  EXPECT_EQ(CodeSignatureReader::read(sleep), host);
  child.kill();
  child.waitForFinished();
}

INSTANTIATE_TEST_SUITE_P(Namespaces, UserNamespaceTest,
                         ::testing::Values(NamespaceCase{"host_program", false, true},
                                           NamespaceCase{"user_program_bound_over_a_packaged_path", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
