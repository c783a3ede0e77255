/*
 * Runs the built quorvane-probe as a child process and checks its exit status, standard output and
 * standard error. One test feeds tray-label a table of good and bad figures. The other starts a
 * program, removes its file and looks for that process in the findings. Both go through one
 * helper, which asserts nothing itself, so a test can expect a failing exit status as well as a
 * good one.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>

#include "support/TestSupport.h"

namespace {

// A status of 0 or more is the probe's own exit code. It stays -1 when the probe ran out of time
// and is -2 when it crashed, so neither can pass for a refusal, which is 2.
struct ProbeRun {
  int status = -1;
  QByteArray out, err;
};

ProbeRun probe(const QStringList& args) {
  QProcess process;
  process.start(QStringLiteral(QUORVANE_BINARY_DIR "/quorvane-probe"), args);
  ProbeRun run;
  // After 120 seconds the probe is killed and the run is returned as it was made: status -1 and no
  // output.
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  // The exit code means something only after a normal exit, so a crash gets a value of its own.
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

// Figures that are not finite, negative, fractional counts or past their range are refused
// with the usage of the option, never turned into a label.
TEST(ProbeToolsTest, TrayLabelRefusesFiguresOutOfRange) {
  struct Case {
    QStringList args;
    bool accepted;
  };
  const QString style = QStringLiteral("--style");
  // Counts must be whole and fit their range: 1e10 is past the largest 32-bit int, 2147483647, and
  // 1.5 is refused. CPU figures may have fractions, so 12.5 is accepted, while 150 is too large.
  const Case cases[] = {
      {{style, QStringLiteral("findings"), QStringLiteral("--findings"), QStringLiteral("2,1,0")}, true},
      {{style, QStringLiteral("findings"), QStringLiteral("--findings"), QStringLiteral("1e10,0,0")}, false},
      {{style, QStringLiteral("findings"), QStringLiteral("--findings"), QStringLiteral("nan,0,0")}, false},
      {{style, QStringLiteral("findings"), QStringLiteral("--findings"), QStringLiteral("-5,0,0")}, false},
      {{style, QStringLiteral("findings"), QStringLiteral("--findings"), QStringLiteral("1.5,0,0")}, false},
      {{style, QStringLiteral("cpu"), QStringLiteral("--cpu"), QStringLiteral("inf,0")}, false},
      {{style, QStringLiteral("cpu"), QStringLiteral("--cpu"), QStringLiteral("150,0")}, false},
      {{style, QStringLiteral("cpu"), QStringLiteral("--cpu"), QStringLiteral("12.5,3")}, true},
      {{style, QStringLiteral("memory"), QStringLiteral("--memory"), QStringLiteral("-1,0,0,0")}, false},
      {{style, QStringLiteral("memory"), QStringLiteral("--memory"), QStringLiteral("100,20,10,5")}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
    const ProbeRun run = probe(QStringList{QStringLiteral("tray-label")} + c.args);
    if (c.accepted) {
      EXPECT_EQ(run.status, 0) << run.err.toStdString();
      EXPECT_TRUE(QJsonDocument::fromJson(run.out).isObject());
    } else {
      EXPECT_EQ(run.status, 2);
      EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
      // This is the lowest 32-bit int, a common result of converting nan or an oversized number.
      // Its absence shows that the message does not quote a figure converted that way.
      EXPECT_FALSE(run.err.contains("-2147483648"));
    }
  }
}

// The findings command reads signatures as the window does: a program whose file was removed
// while it runs is reported like the window reports it, not passed over as "unknown".
TEST(ProbeToolsTest, FindingsReadTheSignaturesTheWindowReads) {
  SKIP_WITHOUT_FOLDER_OUTSIDE_TEMPORARY_LOCATIONS();
  QTemporaryDir folder(testsupport::folderOutsideTemporaryLocations() + QStringLiteral("/probe-findings-XXXXXX"));
  ASSERT_TRUE(folder.isValid());
  const QString program = folder.filePath(QStringLiteral("quorvane-test-sleeper"));
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
  ::chmod(QFile::encodeName(program).constData(), 0755);
  QProcess sleeper;
  sleeper.start(program, {QStringLiteral("300")});
  // The program must be running before its file is removed, or there would be nothing to execute.
  // Once started, it keeps the removed file's contents in use until it exits.
  ASSERT_TRUE(sleeper.waitForStarted());
  const qint64 pid = sleeper.processId();
  ASSERT_TRUE(QFile::remove(program));

  const ProbeRun run = probe({QStringLiteral("findings"), QStringLiteral("--json")});
  // Stopped only now, because the probe had to find the process alive. The checks come afterwards,
  // so a failed one leaves no sleeper running.
  sleeper.kill();
  sleeper.waitForFinished();
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  QStringList rules;
  for (const QJsonValue& value : QJsonDocument::fromJson(run.out).array()) {
    const QJsonObject finding = value.toObject();
    // Findings about other processes on the machine are passed over, and the rules of ours are
    // gathered so that a failure can print them.
    if (finding.value(QStringLiteral("pids")).toArray().contains(QJsonValue(pid)))
      rules.append(finding.value(QStringLiteral("rule")).toString());
  }
  // Either rule counts as reporting the removed file. An empty list means that the process was
  // passed over.
  EXPECT_TRUE(rules.contains(QStringLiteral("binaryReplacedWhileRunning")) ||
              rules.contains(QStringLiteral("signatureUnverified")))
      << rules.join(QLatin1Char(',')).toStdString();
}

}  // namespace
