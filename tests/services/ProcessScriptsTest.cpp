#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/CodeSignatureReader.h"
#include "services/ProcessScanner.h"
#include "services/ProcessScripts.h"
#include "services/TriageRules.h"
#include "support/TestSupport.h"

namespace {

// A real interpreter run with a list of arguments, stopped at the end of the test.
class RunningInterpreter {
 public:
  RunningInterpreter(const QString& program, const QStringList& arguments, const QString& folder) {
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.setWorkingDirectory(folder);
    m_process.start();
    m_process.waitForStarted(20000);
  }
  ~RunningInterpreter() {
    m_process.kill();
    m_process.waitForFinished(20000);
  }
  qint32 pid() const { return qint32(m_process.processId()); }
  // The live scan's entry of the process once its image is the interpreter's and its exec has laid
  // out its arguments (an exec names its program first).
  std::optional<ProcessEntry> entry(const QString& image) {
    std::optional<ProcessEntry> found;
    testsupport::waitUntil([&] {
      for (const ProcessEntry& e : ProcessScanner::scan().processes)
        if (e.pid == pid()) {
          m_seen = e.path.value_or(QStringLiteral("(no path)"));
          QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid()));
          if (e.path && QFileInfo(*e.path).canonicalFilePath() == image && cmdline.open(QIODevice::ReadOnly) &&
              !cmdline.readAll().isEmpty())
            found = e;
        }
      return found.has_value();
    });
    return found;
  }
  // The image the scan last saw the process run, for the failure message.
  std::string seen() const { return m_seen.toStdString(); }

 private:
  QProcess m_process;
  QString m_seen = QStringLiteral("(not listed)");
};

// The system's own interpreter, not one a user's PATH puts first (a version manager's shim).
QString installedProgram(const char* name) {
  const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name), {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
  return path.isEmpty() ? path : QFileInfo(path).canonicalFilePath();
}

bool writeScript(const QString& path, const QByteArray& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

bool temporaryByTheRules(const QString& path) {
  for (const QString& prefix : TriageRules::volatilePrefixes())
    if (path.startsWith(prefix)) return true;
  return false;
}

}  // namespace

// Real interpreters running a real script in a temporary folder and in a folder the user may
// write that is no temporary one, by absolute and by relative name, inline code, and a FIFO named
// where a script would be: the script is found as the process sees it and judged (no package), the
// inline code said as such, the FIFO is no script and reading it waits for nothing.
TEST(ProcessScriptsTest, FindsWhatRealInterpretersRun) {
  const QString python = installedProgram("python3");
  const QString perl = installedProgram("perl");
  const QString sh = installedProgram("sh");
  QTemporaryDir temporary(QStringLiteral("/tmp/quorvane-script-XXXXXX"));
  ASSERT_TRUE(temporary.isValid());
  const QString tmp = QFileInfo(temporary.path()).canonicalFilePath();
  ASSERT_TRUE(temporaryByTheRules(tmp + QLatin1Char('/'))) << tmp.toStdString();
  SKIP_WITHOUT_FOLDER_OUTSIDE_TEMPORARY_LOCATIONS();
  QTemporaryDir own(testsupport::folderOutsideTemporaryLocations() + QStringLiteral("/svc-XXXXXX"));
  ASSERT_TRUE(own.isValid());
  const QString home = QFileInfo(own.path()).canonicalFilePath();
  if (temporaryByTheRules(home + QLatin1Char('/')))
    GTEST_SKIP() << "the only folder outside the temporary locations is one the rules call temporary: "
                 << home.toStdString();

  const QByteArray waitPy = "import time\ntime.sleep(600)\n";
  ASSERT_TRUE(writeScript(tmp + QStringLiteral("/x.py"), waitPy));
  ASSERT_TRUE(writeScript(home + QStringLiteral("/x.py"), waitPy));
  ASSERT_TRUE(writeScript(home + QStringLiteral("/w.sh"), "sleep 600\nexit 0\n"));
  const QString fifo = home + QStringLiteral("/pipe.sh");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

  struct Case {
    const char* what;
    QString interpreter;
    QStringList arguments;
    QString folder;
    std::optional<ScriptInfo::Kind> kind;  // none: no script
    QString path;                          // the script, or the option of inline code
    bool temporary;
  };
  const Case cases[] = {
      {"python3, a script in a temporary folder", python, {tmp + QStringLiteral("/x.py")}, QStringLiteral("/"),
       ScriptInfo::Kind::file, tmp + QStringLiteral("/x.py"), true},
      {"python3, the same by a relative name", python, {QStringLiteral("-u"), QStringLiteral("x.py")}, tmp,
       ScriptInfo::Kind::file, tmp + QStringLiteral("/x.py"), true},
      {"python3, a script in the user's own folder", python, {home + QStringLiteral("/x.py")}, QStringLiteral("/"),
       ScriptInfo::Kind::file, home + QStringLiteral("/x.py"), false},
      {"sh, a script by a relative name through ..", sh, {QStringLiteral("../") + QFileInfo(home).fileName() + QStringLiteral("/w.sh")},
       home, ScriptInfo::Kind::file, home + QStringLiteral("/w.sh"), false},
      {"perl, inline code", perl, {QStringLiteral("-e"), QStringLiteral("sleep 600")}, QStringLiteral("/"),
       ScriptInfo::Kind::inlineCode, QStringLiteral("-e"), false},
      {"sh, inline code", sh, {QStringLiteral("-c"), QStringLiteral("sleep 600; exit 0")}, QStringLiteral("/"),
       ScriptInfo::Kind::inlineCode, QStringLiteral("-c"), false},
      {"sh, a FIFO where the script would be", sh, {fifo}, QStringLiteral("/"), std::nullopt, QString(), false},
  };
  for (const Case& c : cases) {
    if (c.interpreter.isEmpty()) {
      ADD_FAILURE() << c.what << ": its interpreter is not installed";
      continue;
    }
    RunningInterpreter running(c.interpreter, c.arguments, c.folder);
    ASSERT_GT(running.pid(), 0) << c.what;
    const std::optional<ProcessEntry> entry = running.entry(c.interpreter);
    ASSERT_TRUE(entry) << c.what << ": its image never was " << c.interpreter.toStdString() << " but "
                       << running.seen();
    ProcessScripts scripts;
    QList<ProcessEntry> list{*entry};
    scripts.attach(list);
    const ScriptRef script = list.first().script;
    if (!c.kind) {
      EXPECT_FALSE(script) << c.what << ": " << (script ? script->path.toStdString() : std::string());
      continue;
    }
    ASSERT_TRUE(script) << c.what;
    EXPECT_EQ(script->kind, *c.kind) << c.what;
    EXPECT_EQ(script->path, c.path) << c.what;
    EXPECT_EQ(script->interpreter, *entry->path) << c.what;
    EXPECT_EQ(script->signature.kind, SigningKind::unsigned_) << c.what;
    // Read once per process: the next refresh takes it as it was.
    QList<ProcessEntry> again{*entry};
    scripts.attach(again);
    EXPECT_EQ(again.first().script.get(), script.get()) << c.what;

    // Judged where it lies, by the rules' own folders, once its interpreter is vouched for.
    ProcessEntry judged = list.first();
    SignatureInfo packaged;
    packaged.kind = SigningKind::apple;
    packaged.identifier = QStringLiteral("interpreter");
    judged.signature = packaged;
    bool temporary = false;
    for (const Finding& f : TriageRules::evaluate({judged}, {}, {}, QDateTime::currentDateTimeUtc(), -1))
      if (f.rule == FindingRule::volatileLocation) temporary = true;
    EXPECT_EQ(temporary, c.temporary) << c.what;
  }
}

// A process seen for the first time waits for the next call when asked to: most are gone by then.
TEST(ProcessScriptsTest, ANewProcessWaitsForTheNextRefreshWhenAsked) {
  const QString python = installedProgram("python3");
  if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
  RunningInterpreter running(python, {QStringLiteral("-c"), QStringLiteral("import time; time.sleep(600)")},
                            QStringLiteral("/"));
  const std::optional<ProcessEntry> entry = running.entry(python);
  ASSERT_TRUE(entry) << running.seen();
  ProcessScripts scripts;
  QList<ProcessEntry> first{*entry};
  scripts.attach(first, true);
  EXPECT_FALSE(first.first().script);
  QList<ProcessEntry> second{*entry};
  scripts.attach(second, true);
  ASSERT_TRUE(second.first().script);
  EXPECT_TRUE(second.first().script->isInline());
}

// An exec names its program before it lays out the arguments: a command line read empty then is
// not taken for "no script" for the rest of the process's life.
TEST(ProcessScriptsTest, AnEmptyCommandLineIsReadAgainLater) {
  QTemporaryDir tree;
  ASSERT_TRUE(tree.isValid());
  ASSERT_TRUE(QDir().mkpath(tree.filePath(QStringLiteral("proc/4242"))));
  const QString cmdline = tree.filePath(QStringLiteral("proc/4242/cmdline"));
  ASSERT_TRUE(writeScript(cmdline, QByteArray()));
  ProcessEntry perl;
  perl.pid = 4242;
  perl.name = QStringLiteral("perl");
  perl.path = QStringLiteral("/usr/bin/perl");
  perl.startTime = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
  ProcessScripts scripts(KernelRoot::canned(tree.path()));
  QList<ProcessEntry> list{perl};
  scripts.attach(list);
  EXPECT_FALSE(list.first().script);

  ASSERT_TRUE(writeScript(cmdline, QByteArray("perl\0-e\0sleep 600\0", 19)));
  list = {perl};
  scripts.attach(list);
  ASSERT_TRUE(list.first().script);
  EXPECT_EQ(list.first().script->kind, ScriptInfo::Kind::inlineCode);
  EXPECT_EQ(list.first().script->path, QStringLiteral("-e"));
}
