// quorvane-probe detail and findings judge a packaged interpreter by what it runs: a real script
// in a temporary folder, and real inline code.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/TestSupport.h"

namespace {

// Runs the probe to its end and returns its standard output. After 180 seconds it is killed and
// the result is empty, which callers parse into an empty object or array. A nonzero exit code is
// recorded as a failure, but the output is still returned, so the caller's own checks go on.
QByteArray runProbe(const QStringList& args) {
  QProcess probe;
  probe.start(QStringLiteral(QUORVANE_BINARY_DIR "/quorvane-probe"), args);
  if (!probe.waitForFinished(180000)) {
    probe.kill();
    probe.waitForFinished();
    return {};
  }
  EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  return probe.readAllStandardOutput();
}

// A child stopped when the test ends, whatever it asserted.
struct Child {
  QProcess process;
  Child(const QString& program, const QStringList& arguments) {
    process.start(program, arguments);
    // The process id is 0 until the start has succeeded. Waiting here lets callers read it at
    // once, and a failed start shows up in their check that it is greater than 0.
    process.waitForStarted(20000);
  }
  // A failed ASSERT returns from the test early, and this destructor still runs then. Without the
  // kill the wait would last its full 20 seconds, since the children sleep for 600.
  ~Child() {
    process.kill();
    process.waitForFinished(20000);
  }
};

}  // namespace

TEST(ProbeScript, DetailAndFindingsNameTheScriptAndItsTemporaryFolder) {
  // The system's own interpreters, not a version manager's shim that a PATH may put first.
  const QStringList system{QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
  // With a list of folders given, only those are searched and PATH is not consulted. The result is
  // empty when neither folder holds the program.
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), system);
  const QString perl = QStandardPaths::findExecutable(QStringLiteral("perl"), system);
  if (python.isEmpty() || perl.isEmpty()) GTEST_SKIP() << "python3 and perl are needed";
  // /tmp itself: the rules' own temporary folder, whatever TMPDIR says.
  QTemporaryDir folder(QStringLiteral("/tmp/quorvane-probe-script-XXXXXX"));
  ASSERT_TRUE(folder.isValid());
  // The probe's path is compared below as exact text, so links in the folder's path are resolved
  // first.
  const QString script = QFileInfo(folder.path()).canonicalFilePath() + QStringLiteral("/x.py");
  {
    // The inner scope closes the file, which writes out the buffered text before python starts.
    // Otherwise python could read an empty script and exit at once, leaving no process to inspect.
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import time\ntime.sleep(600)\n");
  }
  // Both children are declared after the folder, so they are destroyed first: python has stopped
  // by the time its script's folder is removed.
  Child py(python, {script});
  Child inlineCode(perl, {QStringLiteral("-e"), QStringLiteral("sleep 600")});
  ASSERT_GT(py.process.processId(), 0);
  ASSERT_GT(inlineCode.process.processId(), 0);

  const QJsonObject detail =
      QJsonDocument::fromJson(runProbe({QStringLiteral("detail"), QString::number(py.process.processId()),
                                        QStringLiteral("--json")}))
          .object();
  const QJsonObject signature = detail.value(QStringLiteral("signature")).toObject();
  // "apple" is the kind that stands for a verified package here. The checks below are about a
  // packaged interpreter, so the test is skipped where python3 has another kind.
  if (signature.value(QStringLiteral("kind")).toString() != QLatin1String("apple"))
    GTEST_SKIP() << "python3 is not a verified package here: "
                 << signature.value(QStringLiteral("shown")).toString().toStdString();
  const QJsonObject shown = detail.value(QStringLiteral("script")).toObject();
  EXPECT_EQ(shown.value(QStringLiteral("kind")).toString(), QStringLiteral("file"));
  EXPECT_EQ(shown.value(QStringLiteral("path")).toString(), script);
  // The script carries a signature of its own, apart from the interpreter's above: python3 counts
  // as verified while the file it runs is unsigned.
  EXPECT_EQ(shown.value(QStringLiteral("signature")).toObject().value(QStringLiteral("kind")).toString(),
            QStringLiteral("unsigned"));

  const QJsonObject perlDetail =
      QJsonDocument::fromJson(runProbe({QStringLiteral("detail"), QString::number(inlineCode.process.processId()),
                                        QStringLiteral("--json")}))
          .object();
  // Perl got its code on the command line, so there is no file to name: the script is of kind
  // inline, and the option that introduced the code is given in place of a path.
  const QJsonObject perlScript = perlDetail.value(QStringLiteral("script")).toObject();
  EXPECT_EQ(perlScript.value(QStringLiteral("kind")).toString(), QStringLiteral("inline"));
  EXPECT_EQ(perlScript.value(QStringLiteral("option")).toString(), QStringLiteral("-e"));

  bool temporary = false;
  for (const QJsonValue& value : QJsonDocument::fromJson(runProbe({QStringLiteral("findings"), QStringLiteral("--json")})).array()) {
    const QJsonObject f = value.toObject();
    if (f.value(QStringLiteral("rule")).toString() != QLatin1String("volatileLocation")) continue;
    // Another program running from a temporary folder may raise the same rule. The key names the
    // script's path, as in "path:/tmp/quorvane-probe-script-Ab12Cd/x.py", so only our finding
    // passes.
    if (f.value(QStringLiteral("key")).toString() != QStringLiteral("path:") + script) continue;
    // Set before the evidence is checked, so that wrong evidence fails on its own lines and is not
    // also reported as a missing finding.
    temporary = true;
    QStringList evidence;
    for (const QJsonValue& e : f.value(QStringLiteral("evidence")).toArray())
      evidence << e.toObject().value(QStringLiteral("label")).toString() + QStringLiteral(": ") +
                      e.toObject().value(QStringLiteral("value")).toString();
    EXPECT_TRUE(evidence.contains(QStringLiteral("Script: ") + script)) << evidence.join('\n').toStdString();
    // The location is the temporary root, not the test's own folder below it.
    EXPECT_TRUE(evidence.contains(QStringLiteral("Location: /tmp"))) << evidence.join('\n').toStdString();
  }
  EXPECT_TRUE(temporary) << "no temporary-location finding for " << script.toStdString();
}

// A program started through the dynamic loader is named and judged as itself, the loader noted.
TEST(ProbeScript, DetailNamesTheProgramTheLoaderRuns) {
  const QString loader = QStringLiteral("/lib64/ld-linux-x86-64.so.2");
  if (!QFileInfo(loader).isExecutable()) GTEST_SKIP() << "no x86-64 dynamic loader at " << loader.toStdString();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // A private copy under another name gives the program a path that belongs to no package, hence
  // the unsigned kind expected at the end.
  const QString copy = QFileInfo(folder.path()).canonicalFilePath() + QStringLiteral("/worker");
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
  QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner);
  // The kernel executes the loader, so the process's executable is the loader and the copy is only
  // its first argument. The probe has to get from one to the other.
  Child child(loader, {copy, QStringLiteral("600")});
  const qint64 pid = child.process.processId();
  ASSERT_GT(pid, 0);
  // The loader maps the program after the exec.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    // The file is opened anew on each try, because the mappings change while the loader works. The
    // path is encoded to bytes, as the kernel writes it.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QFile::encodeName(copy));
  }));
  const QJsonObject signature = QJsonDocument::fromJson(runProbe({QStringLiteral("detail"), QString::number(pid),
                                                                  QStringLiteral("--json")}))
                                    .object()
                                    .value(QStringLiteral("signature"))
                                    .toObject();
  // The program is the copy, not the loader that was executed. The loader is reported in a field
  // of its own, and the unsigned kind is the copy's.
  EXPECT_EQ(signature.value(QStringLiteral("program")).toString(), copy);
  EXPECT_TRUE(signature.value(QStringLiteral("loader")).toString().contains(QLatin1String("ld-linux")));
  EXPECT_EQ(signature.value(QStringLiteral("kind")).toString(), QStringLiteral("unsigned"));
}
