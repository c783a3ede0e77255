/*
 * Runs ProcessRunner against a fake tool whose mode selects how it behaves, and checks the result,
 * the error text and that no process of the tool's tree is left. FakeToolRun holds the folder in
 * which the tool records its pid, group, input and arguments; runFake() does one run and returns
 * the result with the group id. SignalAudit watches the signals sent to the group meanwhile.
 * Process state is read from /proc, so the tests need Linux.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/wait.h>

#include "platform/ChildProcess.h"
#include "services/AskCommand.h"
#include "services/AskError.h"
#include "services/AskRunner.h"
#include "services/AskToolFixture.h"

namespace {

using asktest::FakeToolRun;
using Kind = AskRunnerError::Kind;

// Every group signal the runner sends must find the child still unreaped (running or a
// zombie): only then can its pid and group id not belong to another process.
class SignalAudit {
 public:
  // The observer is a single process-wide setting, so two audits must not be alive at once. It has
  // to be in place before the run whose signals are to be seen.
  SignalAudit() {
    ChildProcess::setGroupSignalObserver([this](qint64 pid, int signal) {
      siginfo_t info{};
      // WNOWAIT leaves the child to be reaped by its owner, and WNOHANG makes the call succeed at
      // once while the child still runs. After the child has been reaped, waitid() fails with
      // ECHILD and the signal counts as unheld.
      const bool held = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
      // The lock allows the signal to be sent from another thread than the one that reads the
      // results.
      std::lock_guard lock(m_mutex);
      m_signals.push_back(signal);
      if (!held) ++m_unheld;
    });
  }
  // The observer holds a pointer to this object, so it has to be removed before the object goes.
  ~SignalAudit() { ChildProcess::setGroupSignalObserver({}); }
  int unheld() {
    std::lock_guard lock(m_mutex);
    return m_unheld;
  }
  // Returns a copy made under the lock, which the caller can walk through while signals still
  // arrive.
  std::vector<int> signals() {
    std::lock_guard lock(m_mutex);
    return m_signals;
  }

 private:
  std::mutex m_mutex;
  std::vector<int> m_signals;
  int m_unheld = 0;
};

// Members of the process group that are still alive (zombies waiting for their reaper are not).
int livingMembers(qint64 pgid) {
  int living = 0;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
    // Not every folder in /proc is a process, and a process can end between the listing and the
    // opening, so a file that does not open is passed over.
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself hold spaces or parentheses, so the
    // fields are counted from after the last one. "12 (a b) S 1 12" gives S, 1, 12: state, parent
    // and process group.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 2 && fields[2].toLongLong() == pgid && fields[0] != "Z") ++living;
  }
  return living;
}

// SIGKILL takes effect asynchronously; the members must be gone once it has.
bool groupGone(qint64 pgid) {
  return testsupport::waitUntil([pgid] { return livingMembers(pgid) == 0; });
}

struct FakeRun {
  AskRunResult result;
  qint64 pid = 0;
};

// Runs the fake tool in a mode; when stopWhenStarted, Stop is pressed once the tool is up.
FakeRun runFake(FakeToolRun& fake, const QByteArray& input = "question", double timeout = 20,
            bool stopWhenStarted = false, const ProcessRunner::Limits& limits = {}) {
  // Limits that are not given keep the runner's defaults.
  ProcessRunner runner(limits);
  CancelSignal cancel;
  std::thread stopper;
  // run() blocks this thread until the tool has ended, so Stop has to come from a second one.
  if (stopWhenStarted)
    stopper = std::thread([&] {
      while (!fake.started()) QThread::msleep(5);
      QThread::msleep(100);  // let it reach its loop
      cancel.cancel();
    });
  FakeRun run;
  run.result = runner.run(asktest::fakeTool(), {}, fake.record.path(), QString::fromUtf8(input), timeout, cancel);
  // The thread uses fake and cancel by reference and must end before they do. Destroying a
  // std::thread that is still joinable would also terminate the program.
  if (stopper.joinable()) stopper.join();
  // This is the process group the tool recorded for itself, read after the run; the tests hand it
  // to groupGone().
  run.pid = fake.group();
  return run;
}

TEST(AskRunnerTest, OutcomesOfTheFakeTool) {
  struct Case {
    const char* mode;
    std::optional<QString> output;
    std::optional<AskRunnerError> error;
    const char* text;  // what the user reads for a failure
  };
  // A tool ended by a signal has the status 128 plus the signal number, as in a shell: SIGSEGV is
  // 11 and gives 139.
  const Case cases[] = {
      {"spaced", QStringLiteral("word"), std::nullopt, ""},
      {"newlines", std::nullopt, AskRunnerError::emptyOutput(), "The CLI returned nothing."},
      {"silent-fail", std::nullopt, AskRunnerError::failed(1, QString()), "The CLI failed: exit code 1"},
      {"login", std::nullopt, AskRunnerError::failed(2, QStringLiteral("Error: please run /login first")),
       "The CLI is installed but not logged in. Run it once in Terminal and sign in, then try again. (Error: please "
       "run /login first)"},
      {"output-exit3", std::nullopt, AskRunnerError::failed(3, QStringLiteral("partial text")),
       "The CLI failed: partial text"},
      // A crash is the tool's failure with its signal, never the response timeout.
      {"crash", std::nullopt, AskRunnerError::failed(128 + SIGSEGV, QStringLiteral("terminated by signal 11")),
       "The CLI failed: terminated by signal 11"},
      // Output before the crash does not hide the signal.
      {"crash-after-output", std::nullopt,
       AskRunnerError::failed(128 + SIGSEGV, QStringLiteral("terminated by signal 11: partial output")),
       "The CLI failed: terminated by signal 11: partial output"},
      // A tool that leaves without reading a large input ends only the writing.
      {"early-exit", QStringLiteral("bye"), std::nullopt, ""},
      // 300 KB on standard error before it reads 300 KB of input: neither side may stall.
      {"flood-stderr", QStringLiteral("read 307200 bytes"), std::nullopt, ""},
  };
  SignalAudit audit;
  for (const Case& c : cases) {
    FakeToolRun fake(c.mode);
    // Both sizes are well above what a pipe holds by default on Linux, 64 KiB. The writer is
    // therefore still busy when the tool leaves early, and has to wait while the tool fills
    // standard error.
    const QByteArray input = QByteArray(c.mode) == "early-exit"     ? QByteArray(1024 * 1024, 'q')
                             : QByteArray(c.mode) == "flood-stderr" ? QByteArray(307200, 'q')
                                                                    : QByteArray("question");
    const FakeRun run = runFake(fake, input);
    EXPECT_EQ(run.result.error, c.error) << c.mode;
    if (c.output) {
      EXPECT_EQ(run.result.output, *c.output) << c.mode;
    }
    if (c.error) {
      EXPECT_EQ(AskErrorText::describe(*run.result.error), QString::fromUtf8(c.text)) << c.mode;
    }
  }
  // Only the sweep of what is left of each group once its tool has ended, while it is held.
  for (const int sent : audit.signals()) EXPECT_EQ(sent, SIGKILL);
  EXPECT_EQ(audit.unheld(), 0);
}

TEST(AskRunnerTest, HelpersLeftInTheGroupEndWithTheAnswer) {
  SignalAudit audit;
  FakeToolRun fake("stubborn-helpers");
  const FakeRun run = runFake(fake);
  EXPECT_EQ(run.result.output, QStringLiteral("answer with helpers"));
  // Group 0 would mean that the tool recorded nothing, and the check for leftovers would then look
  // at the wrong processes.
  ASSERT_GT(run.pid, 0);
  EXPECT_TRUE(groupGone(run.pid)) << "helpers that ignore SIGTERM and SIGHUP are left running";
  EXPECT_EQ(audit.unheld(), 0);
}

TEST(AskRunnerTest, TimeLimitEndsTheWholeGroupEvenWhenTermIsIgnored) {
  SignalAudit audit;
  FakeToolRun fake("ignore-term");
  ProcessRunner::Limits limits;
  limits.killGraceMs = 300;  // what is measured is the order of the signals, not the grace
  const FakeRun run = runFake(fake, "question", 1.0, false, limits);
  EXPECT_EQ(run.result.error, AskRunnerError::timedOut());
  EXPECT_EQ(AskErrorText::describe(*run.result.error),
            QStringLiteral("No answer within the response timeout. It can be raised in Settings \u203A Ask & AI."));
  ASSERT_GT(run.pid, 0);
  EXPECT_TRUE(groupGone(run.pid)) << "the sleeping member of the group is left";
  const std::vector<int> sent = audit.signals();
  // The first two signals are fixed, SIGTERM and then SIGKILL. More may follow, so the count has
  // only a lower bound, which also keeps the two accesses below within the vector.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent.front(), SIGTERM);
  EXPECT_EQ(sent[1], SIGKILL);
  EXPECT_EQ(audit.unheld(), 0);
}

TEST(AskRunnerTest, StopWinsOverALateAnswerAndSignalsOnlyTheUnreapedChild) {
  SignalAudit audit;
  FakeToolRun fake("late-answer");
  const FakeRun run = runFake(fake, "question", 20, true);
  EXPECT_EQ(run.result.error, AskRunnerError::cancelled());
  EXPECT_EQ(AskErrorText::describe(*run.result.error), QStringLiteral("Stopped."));
  EXPECT_TRUE(groupGone(run.pid));
  EXPECT_EQ(audit.unheld(), 0);
  // Has to be an ASSERT, because front() on an empty vector is undefined.
  ASSERT_FALSE(audit.signals().empty());
  EXPECT_EQ(audit.signals().front(), SIGTERM);
}

TEST(AskRunnerTest, StopBeforeTheStartRunsNothing) {
  FakeToolRun fake("echo");
  CancelSignal cancel;
  // The signal is already set when run() begins, so the result must be cancelled and the tool must
  // leave no record of a start.
  cancel.cancel();
  const AskRunResult result = ProcessRunner().run(asktest::fakeTool(), {}, fake.record.path(), {}, 20, cancel);
  EXPECT_EQ(result.error, AskRunnerError::cancelled());
  EXPECT_FALSE(fake.started());
}

TEST(AskRunnerTest, AHelperThatKeepsThePipeOpenDoesNotHoldTheAnswer) {
  FakeToolRun fake("grandchild");
  const FakeRun run = runFake(fake);
  EXPECT_EQ(run.result.output, QStringLiteral("answer with helper"));
  EXPECT_TRUE(run.result.ok());
  EXPECT_TRUE(groupGone(run.pid));
}

namespace {

// A living "sleep" at `pid` (not a zombie, not another program that took the pid).
bool sleeperAlive(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  // The state letter follows the last parenthesis and a space. The name is compared as well, since
  // a pid that has become free can be given to another program.
  return line.contains("(sleep)") && line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

}  // namespace

TEST(AskRunnerTest, DescendantsThatLeftTheGroupEndWithTheTool) {
  struct Case {
    const char* name;
    const char* mode;
    bool stop;
    double timeout;
    QString output;
  };
  // The four cases cross the two ways out of the group with the ways a run can end: an answer, the
  // time limit and Stop.
  const Case cases[] = {
      {"exec setsid, stopped", "setsid-sleep", true, 20, QString()},
      {"exec setsid, past the time limit", "setsid-sleep", false, 1.0, QString()},
      {"double fork, then an answer", "double-fork", false, 20, QStringLiteral("answer with escaped helper")},
      {"double fork, then stopped", "double-fork-wait", true, 20, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeToolRun fake(c.mode);
    // The tool's helper records its pid in this file. It is no longer in the tool's group, so
    // groupGone() could not find it.
    const QString escaped = fake.record.filePath(QStringLiteral("escaped"));
    ProcessRunner::Limits limits;
    limits.killGraceMs = 300;
    ProcessRunner runner(limits);
    CancelSignal cancel;
    std::thread stopper;
    if (c.stop)
      stopper = std::thread([&] {
        while (!QFile::exists(escaped)) QThread::msleep(5);
        cancel.cancel();
      });
    const AskRunResult result = runner.run(asktest::fakeTool(), {}, fake.record.path(), QStringLiteral("question"),
                                           c.timeout, cancel);
    if (stopper.joinable()) stopper.join();
    QFile file(escaped);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const qint64 pid = file.readAll().trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    // Gone by the time the run returns: the guard reaped it before it reported the tool's end.
    EXPECT_FALSE(sleeperAlive(pid)) << "the process that left the group is still running";
    // A null string marks a case without an expected answer, which is different from expecting an
    // empty one.
    if (!c.output.isNull()) {
      EXPECT_EQ(result.output, c.output);
    }
    if (c.stop) {
      EXPECT_EQ(result.error, AskRunnerError::cancelled());
    }
  }
}

namespace {

// A process that has not ended (a zombie has) is at `pid`.
bool running(qint64 pid) {
  // Unlike sleeperAlive(), this accepts a process of any name, as it is also used for the tool
  // itself.
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

}  // namespace

// Tools that turn on what watches them: the guard outlives a kill of the tool's group, a guard
// killed or stopped by the tool does not keep the tree alive, and the time limit and Stop hold.
TEST(AskRunnerTest, AToolThatTurnsOnItsGuardCannotOutliveTheRun) {
  struct Case {
    const char* mode;
    double timeout;
    bool stop;
    std::optional<AskRunnerError> error;  // none: the failure is the tool's SIGKILL
  };
  // stop-parent comes twice, since a stopped guard cannot react: once the time limit has to end
  // the run and once Stop. In kill-group the text printed before the kill is kept behind the
  // signal.
  const Case cases[] = {
      {"kill-group", 20, false, AskRunnerError::failed(128 + SIGKILL, QStringLiteral("terminated by signal 9: printed answer"))},
      {"kill-parent", 20, false, std::nullopt},
      {"stop-parent", 1.0, false, AskRunnerError::timedOut()},
      {"stop-parent", 20, true, AskRunnerError::cancelled()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.stop ? " stopped" : ""));
    FakeToolRun fake(c.mode);
    const QString escaped = fake.record.filePath(QStringLiteral("escaped"));
    ProcessRunner::Limits limits;
    limits.killGraceMs = 300;
    ProcessRunner runner(limits);
    CancelSignal cancel;
    std::thread stopper;
    if (c.stop)
      stopper = std::thread([&] {
        while (!QFile::exists(escaped)) QThread::msleep(5);
        cancel.cancel();
      });
    const AskRunResult result = runner.run(asktest::fakeTool(), {}, fake.record.path(), QStringLiteral("question"),
                                           c.timeout, cancel);
    if (stopper.joinable()) stopper.join();
    ASSERT_TRUE(result.error);
    if (c.error) {
      EXPECT_EQ(result.error, c.error);
    } else {
      EXPECT_EQ(result.error->kind, Kind::failed);
      // SIGKILL is 9, so the status is 137. The message is left out of the comparison for this
      // case.
      EXPECT_EQ(result.error->status, 128 + SIGKILL);
    }
    const qint64 tool = fake.pid();
    const qint64 helper = asktest::readAll(escaped).trimmed().toLongLong();
    ASSERT_GT(tool, 0);
    ASSERT_GT(helper, 0);
    // Polls, where the test before this one expects the process gone on return: with its guard
    // killed or stopped, the tree may take a moment longer to end.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !running(tool) && !running(helper); }))
        << "a process of the tool's tree outlived the run";
  }
}

TEST(AskRunnerTest, OutputPastTheCapEndsTheChild) {
  SignalAudit audit;
  FakeToolRun fake("huge");
  // The input is an ordinary question and the time limit the usual 20 seconds, so the error has to
  // come from the size of the output.
  const FakeRun run = runFake(fake);
  EXPECT_EQ(run.result.error, AskRunnerError::outputTooLong());
  EXPECT_EQ(AskErrorText::describe(*run.result.error), QStringLiteral("The answer was longer than 4 MB."));
  EXPECT_TRUE(groupGone(run.pid));
  EXPECT_EQ(audit.unheld(), 0);
}

TEST(AskRunnerTest, LaunchFailures) {
  QTemporaryDir folder;
  const QString notExecutable = folder.filePath(QStringLiteral("plain"));
  // Creates an empty file without execute permission, which is what makes the launch fail with
  // EACCES. The temporary QFile closes it at the end of the statement.
  QFile(notExecutable).open(QIODevice::WriteOnly);
  // The system's reason is compared by its number, in whatever language the C library speaks.
  struct Case {
    QString program;
    QString workingDirectory;
    int error;           // 0: the reason is Quorvane's own
    const char* reason;  // Quorvane's own
  };
  // The third case has a good program but a missing working directory, which gives ENOENT too. The
  // last is refused for its relative path before the system is asked, so there is no error number
  // to compare.
  const Case cases[] = {
      {folder.filePath(QStringLiteral("missing")), folder.path(), ENOENT, ""},
      {notExecutable, folder.path(), EACCES, ""},
      {asktest::fakeTool(), folder.filePath(QStringLiteral("gone")), ENOENT, ""},
      {QStringLiteral("bin/claude"), folder.path(), 0, "The program path is not absolute: bin/claude"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program.toStdString());
    // strerror() answers in the encoding of the current locale, whereas the runner's own text is
    // UTF-8.
    const QString reason = c.error ? QString::fromLocal8Bit(std::strerror(c.error)) : QString::fromUtf8(c.reason);
    CancelSignal cancel;
    const AskRunResult result = ProcessRunner().run(c.program, {}, c.workingDirectory, {}, 20, cancel);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind, Kind::launchFailed);
    EXPECT_EQ(AskErrorText::describe(*result.error), QStringLiteral("Could not start the CLI: ") + reason);
  }
}

TEST(AskRunnerTest, TheToolGetsItsArgumentsInputFolderAndPath) {
  const QString toolFolder = QFileInfo(asktest::fakeTool()).absolutePath();
  const QString fixed = AskCommand::fixedPathFolders().join(QLatin1Char(':'));
  struct Case {
    std::optional<QByteArray> path;
    QString expected;
  };
  // An unset PATH and an empty one are different states of the environment but must give the same
  // result. As in childPath(), empty and relative entries are dropped.
  const Case cases[] = {
      {std::nullopt, toolFolder + QLatin1Char(':') + fixed},
      {QByteArray(""), toolFolder + QLatin1Char(':') + fixed},
      {QByteArray(":/usr/bin::.:"), toolFolder + QStringLiteral(":/usr/bin:") + fixed},
      {QByteArray("/usr/bin"), toolFolder + QStringLiteral(":/usr/bin:") + fixed},
  };
  // The arguments for this backend do not contain the folder, so any path will do here. " opus "
  // arrives trimmed.
  const QStringList arguments =
      AskCommand::arguments(AskBackend::claude, QStringLiteral("be brief"), QStringLiteral("/ignored"),
                            QStringLiteral(" opus "));
  // The dash and the accented letter take several bytes in UTF-8, so a wrong encoding on the way
  // to standard input would show.
  const QString input = QStringLiteral("snapshot \u2014 caf\u00e9\n\n---\n\nQUESTION\nwhy?");
  for (const Case& c : cases) {
    FakeToolRun fake("echo");
    asktest::ScopedEnv path("PATH", c.path);
    CancelSignal cancel;
    const AskRunResult result =
        ProcessRunner().run(asktest::fakeTool(), arguments, fake.record.path(), input, 20, cancel);
    EXPECT_TRUE(result.ok()) << c.expected.toStdString();
    EXPECT_EQ(fake.path(), c.expected);
    EXPECT_EQ(fake.arguments(), arguments);
    EXPECT_EQ(fake.arguments().value(2), QString());  // the empty argument arrives as one
    EXPECT_EQ(fake.input(), input.toUtf8());
    // Both sides are resolved first, since the temporary folder may be reached through a symbolic
    // link while the tool reports the real path.
    EXPECT_EQ(QDir(fake.folder()).canonicalPath(), QDir(fake.record.path()).canonicalPath());
  }
}

TEST(AskRunnerTest, EmptyInputClosesStandardInputAtOnce) {
  FakeToolRun fake("echo");
  // A tool that reads to the end of its input would otherwise wait until the time limit, and the
  // run would not be ok.
  const FakeRun run = runFake(fake, QByteArray());
  EXPECT_TRUE(run.result.ok());
  EXPECT_TRUE(fake.input().isEmpty());
}

TEST(AskRunnerTest, HangingRunsLeaveTheGlobalPoolFree) {
  QThreadPool* global = QThreadPool::globalInstance();
  const int oldMax = global->maxThreadCount();
  // Two threads against eight runs: if the runs were on the global pool, they would occupy all of
  // it.
  global->setMaxThreadCount(2);
  FakeToolRun fake("sleep");
  auto runner = std::make_shared<ProcessRunner>();
  QList<std::shared_ptr<CancelSignal>> stops;
  QList<QFuture<AskRunResult>> runs;
  for (int i = 0; i < 8; ++i) {
    stops << CancelSignal::make();
    // The runner and the stop signal are shared pointers because the run goes on in another thread
    // after this call returns. The limit of 60 seconds keeps the runs from ending by themselves
    // during the check.
    runs << startRun(runner, asktest::fakeTool(), {}, fake.record.path(), QStringLiteral("q"), 60, stops.last());
  }
  std::atomic<bool> ran{false};
  QFuture<void> task = QtConcurrent::run([&] { ran = true; });
  task.waitForFinished();
  EXPECT_TRUE(ran);
  for (const auto& run : runs) EXPECT_FALSE(run.isFinished());  // still hanging: they hold no global thread
  // All runs are told to stop before the first result is awaited, so they end side by side and not
  // one after the other.
  for (const auto& stop : stops) stop->cancel();
  for (auto& run : runs) EXPECT_EQ(run.result().error, AskRunnerError::cancelled());
  // The global pool belongs to the whole process, and later tests would otherwise run with two
  // threads.
  global->setMaxThreadCount(oldMax);
}

}  // namespace
