// A path is offered to the file manager only when it names something there; a process's
// executable only when the name leads to the very image the process runs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <memory>
#include <vector>

#include <sys/eventfd.h>
#include <sys/wait.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/RevealablePath.h"
#include "services/ProcessScanner.h"
#include "support/NarrowedProc.h"
#include "support/TestSupport.h"

namespace {

// The name the kernel gives an open descriptor. symLinkTarget returns an absolute path, so a
// target such as "anon_inode:[eventfd]" comes back with a folder in front; the raw form is
// therefore a case of its own in the table below.
QString descriptorLink(int fd) { return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd)); }

// Finds the entry for `pid` the way the scanner lists it, with the path and image it recorded.
// Empty both when the narrowed tree cannot be set up and when the scan does not list the process;
// `narrowed` has to live through the scan, which reads from its root.
std::optional<ProcessEntry> revealScanned(qint32 pid) {
  testsupport::NarrowedProc narrowed;
  if (!narrowed.ok()) return std::nullopt;
  narrowed.follow({pid});
  PSSampler::History history;
  for (const ProcessEntry& e : ProcessScanner::scan(narrowed.root(), history).processes)
    if (e.pid == pid) return e;
  return std::nullopt;
}

// Sets names that stand for something in a folder against names that only look like paths, and
// asks about each one twice: as a QString and as encoded bytes.
TEST(RevealablePath, NamesTheKernelGivesNoFileAreNotRevealed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("file"));
  QFile made(file);
  ASSERT_TRUE(made.open(QIODevice::WriteOnly));
  made.close();
  const QString link = dir.filePath(QStringLiteral("dangling"));
  // The target is never created, so a check that followed the link would wrongly find nothing to
  // show.
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), link));
  // The kernel's own names, read from descriptors as /proc shows them.
  const int memfd = ::memfd_create("demo", 0);
  ASSERT_GE(memfd, 0);
  const int event = ::eventfd(0, 0);
  ASSERT_GE(event, 0);
  const QString gone = dir.filePath(QStringLiteral("gone"));
  QFile deleted(gone);
  ASSERT_TRUE(deleted.open(QIODevice::WriteOnly));
  // The descriptor stays open after the removal, so its link in /proc still reads, now as the old
  // name with " (deleted)" behind it.
  ASSERT_TRUE(QFile::remove(gone));

  struct Case {
    QString path;
    bool revealable;
  };
  // The entry with a zero character guards against truncation: a C call would stop there and see
  // only `file`, which exists.
  const Case cases[] = {
      {file, true},
      {dir.path(), true},
      {link, true},  // the link itself is shown
      {descriptorLink(memfd), false},
      {QStringLiteral("/memfd:demo"), false},
      {descriptorLink(event), false},
      {descriptorLink(deleted.handle()), false},
      {gone, false},
      {QStringLiteral("anon_inode:[eventfd]"), false},
      {QString(), false},
      {QStringLiteral("relative/file"), false},
      {file + QChar(0) + QStringLiteral("x"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(RevealablePath::revealable(c.path), c.revealable);
    EXPECT_EQ(RevealablePath::revealable(QFile::encodeName(c.path)), c.revealable);
  }
  ::close(memfd);
  ::close(event);
}

// Processes as the scan lists them: a file that runs, one deleted and one replaced since they
// started, and code from a memfd.
TEST(RevealablePath, AnExecutableIsRevealedOnlyAsTheImageItRuns) {
  const QString sleep = QFileInfo(QStringLiteral("/bin/sleep")).canonicalFilePath();
  ASSERT_FALSE(sleep.isEmpty());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Held by pointer because a QProcess can be neither copied nor moved, which a growing vector
  // would need.
  std::vector<std::unique_ptr<QProcess>> children;
  // Failure is reported as pid 0 and asserted by the caller, since ASSERT macros cannot be used in
  // a lambda that returns a value.
  const auto start = [&](const QString& name) -> std::pair<qint32, QString> {
    const QString copy = dir.filePath(name);
    if (!QFile::copy(sleep, copy)) return {0, copy};
    children.push_back(std::make_unique<QProcess>());
    children.back()->start(copy, {QStringLiteral("30")});
    if (!children.back()->waitForStarted()) return {0, copy};
    return {qint32(children.back()->processId()), copy};
  };
  const auto [running, runningPath] = start(QStringLiteral("running"));
  const auto [deleted, deletedPath] = start(QStringLiteral("deleted"));
  const auto [replaced, replacedPath] = start(QStringLiteral("replaced"));
  ASSERT_TRUE(running > 0 && deleted > 0 && replaced > 0);
  ASSERT_TRUE(QFile::remove(deletedPath));
  // The name is freed first because QFile::copy does not overwrite. The running process keeps the
  // old inode while the name gets a new one with the same bytes, so only the file's identity tells
  // them apart, not its content.
  ASSERT_TRUE(QFile::remove(replacedPath));
  ASSERT_TRUE(QFile::copy(sleep, replacedPath));

  const int memfd = ::memfd_create("demo", 0);
  ASSERT_GE(memfd, 0);
  QFile code(sleep);
  ASSERT_TRUE(code.open(QIODevice::ReadOnly));
  const QByteArray bytes = code.readAll();
  ASSERT_EQ(::write(memfd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
  const pid_t fromMemory = ::fork();
  ASSERT_GE(fromMemory, 0);
  // If the exec fails, _exit ends the child at once, so it never goes on running the parent's
  // tests or exit handlers.
  if (fromMemory == 0) {
    const char* argv[] = {"demo", "30", nullptr};
    const char* envp[] = {nullptr};
    ::fexecve(memfd, const_cast<char**>(argv), const_cast<char**>(envp));
    ::_exit(127);
  }
  ::close(memfd);
  // Between fork and exec the child's exe link still names the test program, so a scan made too
  // early would record the wrong image.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(fromMemory)).contains(QLatin1String("memfd:demo"));
  }));

  struct Case {
    const char* name;
    qint32 pid;
    bool revealable;
  };
  const Case cases[] = {{"running", running, true},
                        {"deleted", deleted, false},
                        {"replaced", replaced, false},
                        {"memfd", qint32(fromMemory), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ProcessEntry> entry = revealScanned(c.pid);
    ASSERT_TRUE(entry.has_value());
    // Path and image must both be there, so that a false verdict comes from comparing them and not
    // from one being absent.
    ASSERT_TRUE(entry->path.has_value());
    ASSERT_TRUE(entry->image.has_value());
    EXPECT_EQ(RevealablePath::revealable(*entry->path, entry->image), c.revealable) << entry->path->toStdString();
  }
  // The replaced file's name stands for a file, just not the one that runs.
  EXPECT_TRUE(RevealablePath::revealable(replacedPath));

  ::kill(fromMemory, SIGKILL);
  ::waitpid(fromMemory, nullptr, 0);
  // Each child would sleep for 30 seconds, so it is killed, and the wait then reaps it.
  for (auto& child : children) {
    child->kill();
    child->waitForFinished();
  }
}

}  // namespace
