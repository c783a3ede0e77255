// The code a process runs is judged where it runs: its own image, in its own root and mount
// namespace, with memory-only code called what it is.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/CodeSignatureReader.h"
#include "platform/PackageIndex.h"
#include "services/ProcessScanner.h"
#include "services/TriageRules.h"
#include "support/NarrowedProc.h"
#include "support/TestSupport.h"

namespace {

// The one listed process of a scan narrowed to `pid`.
std::optional<ProcessEntry> scanned(qint32 pid, ProcessScanner::Result* whole = nullptr) {
  testsupport::NarrowedProc narrowed;
  if (!narrowed.ok()) return std::nullopt;
  narrowed.follow({pid});
  PSSampler::History history;
  ProcessScanner::Result scan = ProcessScanner::scan(narrowed.root(), history);
  std::optional<ProcessEntry> found;
  for (const ProcessEntry& e : scan.processes)
    if (e.pid == pid) found = e;
  if (whole) *whole = std::move(scan);
  return found;
}

QList<Finding> findingsOf(const ProcessEntry& entry) {
  return TriageRules::evaluate({entry}, {}, {}, QDateTime::currentDateTimeUtc(), -1);
}

// A child running a copy of sleep from a memfd: code that was never a file in a folder.
TEST(RunningImageTest, AMemfdProgramRunsFromMemory) {
  QFile sleep(QStringLiteral("/bin/sleep"));
  ASSERT_TRUE(sleep.open(QIODevice::ReadOnly));
  const QByteArray code = sleep.readAll();
  const int memfd = ::memfd_create("demo", 0);
  ASSERT_GE(memfd, 0) << std::strerror(errno);
  ASSERT_EQ(::write(memfd, code.constData(), size_t(code.size())), ssize_t(code.size()));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char* argv[] = {"demo", "30", nullptr};
    const char* envp[] = {nullptr};
    ::fexecve(memfd, const_cast<char**>(argv), const_cast<char**>(envp));
    ::_exit(127);
  }
  ::close(memfd);
  const QString exe = QStringLiteral("/proc/%1/exe").arg(child);
  ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::symLinkTarget(exe).contains(QLatin1String("memfd:demo")); }));
  // Its libraries mapped: the code it runs is all there.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(child));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libc.so");
  }));

  ProcessScanner::Result scan;
  const auto entry = scanned(child, &scan);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->path, QStringLiteral("/memfd:demo"));
  ASSERT_TRUE(entry->image.has_value());

  std::optional<ImageIdentity> image;
  const SignatureInfo signature = CodeSignatureReader::read(child, entry->path, {}, &image);
  EXPECT_EQ(signature, CodeSignatureReader::memoryImage());
  EXPECT_EQ(image, entry->image);

  ProcessEntry judged = *entry;
  judged.signature = signature;
  const QList<Finding> findings = findingsOf(judged);
  ASSERT_EQ(findings.size(), 1);
  EXPECT_EQ(findings[0].rule, FindingRule::signatureUnverified);
  EXPECT_EQ(severity(findings[0].rule), Severity::critical);
  EXPECT_EQ(findings[0].titleOverride, QStringLiteral("Executable running from memory only"));
  // Its text speaks of memory, not of a file that changed.
  EXPECT_NE(findings[0].body(), body(FindingRule::signatureUnverified));
  EXPECT_TRUE(findings[0].body().contains(QLatin1String("runs from memory")));

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// An unpackaged file bound over a packaged path in a private mount namespace: the host's file at
// that path is the package's, the process's is not, and the verdict is the process's.
TEST(RunningImageTest, AProcessInItsOwnMountNamespaceIsJudgedByItsOwnFiles) {
  const QString packaged = QFileInfo(QStringLiteral("/usr/bin/sleep")).canonicalFilePath();
  if (packaged.isEmpty() || PackageIndex::shared(QStringLiteral("/var/lib/dpkg"))->isEmpty())
    GTEST_SKIP() << "no packaged /usr/bin/sleep on this machine";
  const SignatureInfo host = CodeSignatureReader::read(packaged);
  if (host.kind == SigningKind::unknown) GTEST_SKIP() << "the host's sleep cannot be verified here";

  // A runnable copy that no package installed: the same program with a byte more.
  QTemporaryDir dir;
  const QString copy = dir.filePath(QStringLiteral("sleep-copy"));
  ASSERT_TRUE(QFile::copy(packaged, copy));
  {
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\n", 1);
  }
  ASSERT_TRUE(QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner));

  // As root a mount namespace alone; otherwise one inside a user namespace of our own.
  QStringList arguments = ::geteuid() == 0 ? QStringList{QStringLiteral("-m")} : QStringList{QStringLiteral("-rm")};
  arguments << QStringLiteral("--propagation") << QStringLiteral("private") << QStringLiteral("/bin/sh")
            << QStringLiteral("-c") << QStringLiteral("mount --bind \"$0\" \"$1\" && exec \"$1\" 30") << copy << packaged;
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QStringLiteral("unshare"), arguments);
  if (!child.waitForStarted()) GTEST_SKIP() << "unshare cannot start here: " << child.errorString().toStdString();
  const qint32 pid = qint32(child.processId());
  struct stat bound{};
  ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &bound), 0);
  const bool running = testsupport::waitUntil([&] {
    struct stat image{};
    return child.state() != QProcess::Running ||
           (::stat(QStringLiteral("/proc/%1/exe").arg(pid).toUtf8().constData(), &image) == 0 &&
            image.st_ino == bound.st_ino && image.st_dev == bound.st_dev);
  });
  if (child.state() != QProcess::Running) {
    child.waitForFinished();
    GTEST_SKIP() << "unshare -m is not allowed here: " << child.readAll().trimmed().toStdString();
  }
  ASSERT_TRUE(running);

  const auto entry = scanned(pid);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->path, packaged);  // the same name as the host's file
  ASSERT_TRUE(entry->image.has_value());
  EXPECT_EQ(entry->image->inode, quint64(bound.st_ino));

  const SignatureInfo signature = CodeSignatureReader::read(pid, entry->path);
  EXPECT_NE(signature.kind, host.kind);
  EXPECT_EQ(signature.kind, SigningKind::unknown);
  ASSERT_TRUE(signature.error.has_value());
  if (::geteuid() == 0) {
    // A root set up by root: judged against its own database.
    EXPECT_EQ(signature.identifier, host.identifier);  // the package that owns the name
    EXPECT_TRUE(signature.error->contains(QLatin1String("differs"))) << signature.error->toStdString();
  } else {
    // One its own user set up vouches for nothing.
    EXPECT_EQ(*signature.error,
              QStringLiteral("runs in a namespace its own user set up; its packages cannot be vouched for"));
  }

  ProcessEntry judged = *entry;
  judged.signature = signature;
  QList<FindingRule> rules;
  for (const Finding& f : findingsOf(judged)) rules.append(f.rule);
  EXPECT_TRUE(rules.contains(FindingRule::signatureUnverified));

  child.kill();
  child.waitForFinished();
}

// Another root whose package database cannot be read is unknown with its reason, and raises no
// tampering finding; its listeners stay a third party's.
TEST(RunningImageTest, AnUnreadableRootIsUnknownWithItsReason) {
  const SignatureInfo signature = CodeSignatureReader::unreadableRoot();
  EXPECT_EQ(signature.kind, SigningKind::unknown);
  EXPECT_EQ(signature.error, QStringLiteral("runs in a container whose packages cannot be read"));
  ProcessEntry entry;
  entry.pid = 4242;
  entry.name = QStringLiteral("server");
  entry.path = QStringLiteral("/usr/sbin/server");
  entry.uid = 0;
  entry.user = QStringLiteral("root");
  entry.signature = signature;
  PortEntry port;
  port.pid = 4242;
  port.proto = QStringLiteral("TCP");
  port.localAddress = QStringLiteral("0.0.0.0");
  port.localPort = 8080;
  port.isListening = true;
  QList<FindingRule> rules;
  for (const Finding& f : TriageRules::evaluate({entry}, {port}, {}, QDateTime::currentDateTimeUtc(), -1))
    rules.append(f.rule);
  EXPECT_FALSE(rules.contains(FindingRule::signatureUnverified));
  EXPECT_TRUE(rules.contains(FindingRule::rootInbound));
  EXPECT_TRUE(rules.contains(FindingRule::exposedListener));
}

}  // namespace
