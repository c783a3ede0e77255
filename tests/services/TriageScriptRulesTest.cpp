/*
 * Tests how the triage rules judge a process that runs a script or inline code through an
 * interpreter. The tests build a TriageWorld holding made-up processes and listeners, attach a
 * ScriptRef to each process, run the evaluation and compare the findings' rules, keys, evidence
 * and dates. Small helpers build the script descriptions and read evidence back by label. The
 * fixture fixes the home and runtime directories around each test, because TriageRules holds them
 * outside any world and expectations depend on those paths.
 */
#include <gtest/gtest.h>

#include <functional>

#include "services/TriageRules.h"
#include "services/TriageWorld.h"

using testsupport::TriageWorld;
using R = FindingRule;

namespace {

// Used both as the process's path and as the interpreter recorded in the script, so the two agree.
// It is also the expected key when the interpreter itself is judged.
const QString kPython = QStringLiteral("/usr/bin/python3.11");

// Describes a script file with a given signing verdict. Only the apple kind gets an identifier, so
// the other kinds carry no package name. The optional error is the reason a verdict could not be
// confirmed.
ScriptRef scriptFileAt(const QString& path, SigningKind kind, std::optional<QString> error = std::nullopt) {
  ScriptInfo script;
  script.interpreter = kPython;
  script.path = path;
  script.signature.kind = kind;
  script.signature.error = std::move(error);
  if (kind == SigningKind::apple) script.signature.identifier = QStringLiteral("python3-tools");
  return ScriptRef(script);
}

// Describes code passed on the command line. There is no script file here, so path carries the
// option instead: "-e" later shows up in the key "inline:/usr/bin/perl -e".
ScriptRef inlineCodeOf(const char* option) {
  ScriptInfo script;
  script.kind = ScriptInfo::Kind::inlineCode;
  script.interpreter = QStringLiteral("/usr/bin/perl");
  script.path = QString::fromLatin1(option);
  script.signature.kind = SigningKind::unsigned_;
  return ScriptRef(script);
}

// Returns the value of the first evidence row with this label. An absent row gives "<missing>", so
// a comparison fails with a readable message instead of stopping the test.
QString scriptEvidence(const Finding& f, const char* label) {
  for (const auto& e : f.evidence)
    if (e.label == QLatin1String(label)) return e.value;
  return QStringLiteral("<missing>");
}

class TriageScriptRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TriageRules::setHomeDirectory(QStringLiteral("/home/alice"));
    TriageRules::setRuntimeDirectory(QStringLiteral("/run/user/501"));
  }
  // Clears both settings so that tests run later in the same process do not inherit these paths.
  void TearDown() override {
    TriageRules::setHomeDirectory(std::nullopt);
    TriageRules::setRuntimeDirectory(std::nullopt);
  }
};

}  // namespace

// A packaged interpreter is judged by what it runs: the script its arguments name, or its inline
// code, which nothing vouches for. Each case: the interpreter's verdict, what it runs, its
// listeners, and the rules raised with the key of their findings.
TEST_F(TriageScriptRulesTest, APackagedInterpreterIsJudgedByItsScript) {
  struct Case {
    const char* what;
    SigningKind interpreter;
    ScriptRef script;
    // Takes the world as a parameter because the table is built before any world exists.
    std::function<void(TriageWorld&, qint32)> listen;
    quint32 uid;
    QList<std::pair<R, QString>> raised;  // rule and key
  };
  const auto everywhere = [](TriageWorld& w, qint32 pid) { w.listen(pid, "TCP", "0.0.0.0", 26602); };
  const auto loopback = [](TriageWorld& w, qint32 pid) { w.listen(pid, "TCP", "127.0.0.1", 26602); };
  // Does nothing, but must still be a real callable: calling an empty std::function would throw.
  const auto quiet = [](TriageWorld&, qint32) {};
  const QString tmp = QStringLiteral("/tmp/x.py");
  const QString cache = QStringLiteral("/home/alice/.cache/svc/x.py");
  const QString shipped = QStringLiteral("/usr/share/tools/serve.py");
  const Case cases[] = {
      {"a script in /tmp on every interface", SigningKind::apple, scriptFileAt(tmp, SigningKind::unsigned_), everywhere, 501,
       {{R::unsignedExposed, "path:" + tmp}, {R::volatileLocation, "path:" + tmp}}},
      {"a script in /tmp, quiet", SigningKind::apple, scriptFileAt(tmp, SigningKind::unsigned_), quiet, 501,
       {{R::volatileLocation, "path:" + tmp}}},
      {"a script in the runtime folder", SigningKind::apple,
       scriptFileAt(QStringLiteral("/run/user/501/x.py"), SigningKind::unsigned_), quiet, 501,
       {{R::volatileLocation, QStringLiteral("path:/run/user/501/x.py")}}},
      {"a script in ~/.cache on every interface", SigningKind::apple, scriptFileAt(cache, SigningKind::unsigned_),
       everywhere, 501, {{R::unsignedExposed, "path:" + cache}}},
      {"a script in ~/.cache on loopback", SigningKind::apple, scriptFileAt(cache, SigningKind::unsigned_), loopback, 501,
       {}},
      {"a script in ~/.cache, quiet: no unpackaged-code finding for every script", SigningKind::apple,
       scriptFileAt(cache, SigningKind::unsigned_), quiet, 501, {}},
      {"a packaged script on every interface", SigningKind::apple, scriptFileAt(shipped, SigningKind::apple), everywhere,
       501, {}},
      {"a packaged script that differs from its package", SigningKind::apple,
       scriptFileAt(shipped, SigningKind::unknown, QStringLiteral("The file differs from the one its package installed.")),
       quiet, 501, {{R::signatureUnverified, "path:" + shipped}}},
      {"a script as root on every interface", SigningKind::apple, scriptFileAt(cache, SigningKind::unsigned_), everywhere,
       0, {{R::unsignedExposed, "path:" + cache}, {R::rootInbound, "path:" + cache}}},
      {"inline code on every interface", SigningKind::apple, inlineCodeOf("-e"), everywhere, 501,
       {{R::unsignedExposed, QStringLiteral("inline:/usr/bin/perl -e")}}},
      {"inline code, quiet", SigningKind::apple, inlineCodeOf("-e"), quiet, 501, {}},
      {"no script: the interpreter itself", SigningKind::apple, ScriptRef(), everywhere, 501, {}},
      // An interpreter no package vouches for is judged as itself, whatever it runs.
      {"an unpackaged interpreter", SigningKind::unsigned_, scriptFileAt(shipped, SigningKind::apple), everywhere, 501,
       {{R::unsignedExposed, "path:" + kPython}}},
  };
  for (const Case& c : cases) {
    // A fresh world for each case keeps processes and listeners from carrying over, which also
    // lets every case reuse the same pid.
    TriageWorld w;
    const qint32 pid = 4100;
    ProcessEntry& p = w.process(pid, "python3", kPython, c.interpreter, c.uid);
    if (c.interpreter == SigningKind::apple) p.signature->identifier = QStringLiteral("python3.11-minimal");
    p.script = c.script;
    c.listen(w, pid);
    const QList<Finding> findings = w.evaluate();
    QList<std::pair<R, QString>> raised;
    for (const Finding& f : findings) raised.append({f.rule, f.key});
    // Both lists are sorted, so the order of findings does not matter. Comparing whole lists still
    // catches an extra, missing or duplicate finding.
    std::sort(raised.begin(), raised.end());
    QList<std::pair<R, QString>> expected = c.raised;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(raised, expected) << c.what;
  }
}

// The findings name the script beside its interpreter, and inline code as such.
TEST_F(TriageScriptRulesTest, FindingsNameTheScriptBesideTheInterpreter) {
  TriageWorld w;
  ProcessEntry& p = w.process(4200, "python3", kPython, SigningKind::apple);
  p.signature->identifier = QStringLiteral("python3.11-minimal");
  p.script = scriptFileAt(QStringLiteral("/tmp/job/x.py"), SigningKind::unsigned_);
  ProcessEntry& q = w.process(4201, "perl", QStringLiteral("/usr/bin/perl"), SigningKind::apple);
  q.signature->identifier = QStringLiteral("perl-base");
  q.script = inlineCodeOf("-e");
  // Different ports keep the two listeners apart; each process should get its own unsignedExposed
  // finding.
  w.listen(4200, "TCP", "*", 26602).listen(4201, "TCP", "*", 26603);
  const QList<Finding> findings = w.evaluate();
  // Counts the findings checked below. Without it the loop would pass even if nothing was raised,
  // since the expectations run only for findings that match a branch.
  int seen = 0;
  for (const Finding& f : findings) {
    // The exact pid list tells the two unsignedExposed findings apart, and would not match if they
    // were merged into one.
    if (f.rule == R::unsignedExposed && f.pids == QList<qint32>{4200}) {
      ++seen;
      EXPECT_EQ(scriptEvidence(f, "Script"), QStringLiteral("/tmp/job/x.py"));
      EXPECT_EQ(scriptEvidence(f, "Interpreter"), kPython);
      EXPECT_EQ(scriptEvidence(f, "Package"), QStringLiteral("Not from a package"));
      EXPECT_EQ(f.path, QStringLiteral("/tmp/job/x.py"));
    } else if (f.rule == R::volatileLocation) {
      ++seen;
      EXPECT_EQ(scriptEvidence(f, "Location"), QStringLiteral("/tmp"));
      EXPECT_EQ(scriptEvidence(f, "Script"), QStringLiteral("/tmp/job/x.py"));
      // The subtitle shows only the script's file name, while the evidence row above has its full
      // path.
      EXPECT_EQ(f.subtitle, QStringLiteral("python3 \u00B7 x.py \u00B7 PID 4200"));
    } else if (f.rule == R::unsignedExposed && f.pids == QList<qint32>{4201}) {
      ++seen;
      EXPECT_EQ(scriptEvidence(f, "Code"), QStringLiteral("Inline code (-e)"));
      EXPECT_EQ(scriptEvidence(f, "Package"), QStringLiteral("Inline code"));
      // Inline code has no file of its own, so the finding points to the interpreter, unlike the
      // script finding above.
      EXPECT_EQ(f.path, QStringLiteral("/usr/bin/perl"));
    }
  }
  EXPECT_EQ(seen, 3);
}

// A script replaced after the interpreter started is a replacement, dated by the script's file.
TEST_F(TriageScriptRulesTest, AScriptWrittenAfterTheStartIsAReplacement) {
  TriageWorld w;
  ProcessEntry& p = w.process(4300, "python3", kPython, SigningKind::apple);
  p.signature->identifier = QStringLiteral("python3.11-minimal");
  p.script = scriptFileAt(QStringLiteral("/usr/share/tools/serve.py"), SigningKind::unknown,
                      QStringLiteral("The file differs from the one its package installed."));
  // The only date supplied is for the script, not the interpreter, so the finding can only take
  // its file date from the script.
  const QHash<QString, std::optional<QDateTime>> dates{{QStringLiteral("/usr/share/tools/serve.py"), w.now}};
  // Calls the rules directly in order to pass the file dates.
  const QList<Finding> findings = TriageRules::evaluate(w.processes, w.ports, w.jobs, w.now, -1, dates);
  // Exactly one finding means the replacement stands in for signatureUnverified, which the same
  // script state raises in the table above without dates. ASSERT stops the test here, because
  // findings[0] is invalid on an empty list.
  ASSERT_EQ(findings.size(), 1);
  EXPECT_EQ(findings[0].rule, R::binaryReplacedWhileRunning);
  EXPECT_EQ(findings[0].timestamp, w.now);
}
