/*
 * Builds small made-up machines of processes, listening ports and launch jobs and checks which
 * findings the triage rules raise and what each one says. A TriageWorld holds the three lists and
 * a fixed present time, and its evaluate() hands them to TriageRules. The home and runtime folders
 * are static settings of the rules, which the fixture sets before and clears after each test.
 * Large tables settle which rules fire, and smaller tests settle evidence, titles and subtitles.
 * The last tests compare remembered evaluation with fresh evaluation and look at listeners without
 * a known process.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <functional>

#include "platform/CodeSignatureReader.h"
#include "services/TriageRules.h"
#include "services/TriageWorld.h"

using testsupport::TriageWorld;
using R = FindingRule;

namespace {

// Sorted by the order of the enumeration, so the order of the findings does not matter here, and
// expected lists must be written in that order. Repeats are kept, so a rule that fires twice fails
// the comparison.
QList<R> rulesOf(const QList<Finding>& findings) {
  QList<R> rules;
  for (const auto& f : findings) rules << f.rule;
  std::sort(rules.begin(), rules.end());
  return rules;
}

// Gives the first finding of the rule, or null when it did not fire. The pointer points into the
// list that was passed in.
const Finding* find(const QList<Finding>& findings, R rule) {
  for (const auto& f : findings)
    if (f.rule == rule) return &f;
  return nullptr;
}

// A missing row gives a marker text, so the comparison fails and shows what is wrong instead of
// stopping the test.
QString evidence(const Finding& f, const char* label) {
  for (const auto& e : f.evidence)
    if (e.label == QLatin1String(label)) return e.value;
  return QStringLiteral("<missing>");
}

// Rows keep their order, so comparing with this checks the layout of the finding as well as its
// labels.
QStringList labels(const Finding& f) {
  QStringList out;
  for (const auto& e : f.evidence) out << e.label;
  return out;
}

class TriageRulesTest : public ::testing::Test {
 protected:
  // Fixed folders make paths such as /home/alice/Downloads mean the same whatever account runs the
  // tests. The runtime folder is deliberately not under /run/user, which shows that the setting is
  // used.
  void SetUp() override {
    TriageRules::setHomeDirectory(QStringLiteral("/home/alice"));
    TriageRules::setRuntimeDirectory(QStringLiteral("/home/alice/run"));
  }
  // Clears the overrides, which would otherwise reach into the tests that follow.
  void TearDown() override {
    TriageRules::setHomeDirectory(std::nullopt);
    TriageRules::setRuntimeDirectory(std::nullopt);
  }
};

// A path outside home, toolchain and temporary folders, so that location rules stay silent and the
// signature, user and ports decide.
const QString kSvc = QStringLiteral("/usr/lib/svc/svcd");
constexpr auto kUnsigned = SigningKind::unsigned_;
constexpr auto kDevID = SigningKind::developerID;

TEST_F(TriageRulesTest, WhichRulesFire) {
  // setup fills an empty world, and rules holds everything that must fire, in the order of the
  // enumeration. An empty list means that nothing may fire.
  struct Case {
    const char* what;
    std::function<void(TriageWorld&)> setup;
    QList<R> rules;
  };
  const qint32 p = 100;
  const Case cases[] = {
      {"loopback-only listeners",
       [&](TriageWorld& w) {
         // The last argument is the user id, and 0 is root. Root and unsigned would raise two
         // network rules, but since every listener is on loopback just the signature rule is left.
         w.process(p, "svcd", kSvc, kUnsigned, 0);
         w.listen(p, "TCP", "127.0.0.1", 8080).listen(p, "TCP", "::1", 8080).listen(p, "TCP", "localhost", 81);
       },
       {R::adhocSigned}},
      {"local resolver on 127.0.0.53 is loopback",
       [&](TriageWorld& w) {
         w.process(p, "svcd", kSvc, kUnsigned, 0);
         w.listen(p, "UDP", "127.0.0.53", 53).listen(p, "TCP", "::ffff:127.0.0.53", 53);
       },
       {R::adhocSigned}},
      {"UDP 5353 is off-host but not exposed",
       [&](TriageWorld& w) {
         // UDP 5353 is the multicast DNS port. Listening there does not count as exposure, so the
         // milder signature rule fires in place of unsignedExposed.
         w.process(p, "svcd", kSvc, kUnsigned);
         w.listen(p, "UDP", "*", 5353);
       },
       {R::adhocSigned}},
      {"UDP 5353 as root counts for root inbound",
       [&](TriageWorld& w) {
         // The same listener still takes packets from the network, which is enough for the root
         // rule.
         w.process(p, "svcd", kSvc, kUnsigned, 0);
         w.listen(p, "UDP", "*", 5353);
       },
       {R::rootInbound, R::adhocSigned}},
      {"TCP 5353 is exposed",
       [&](TriageWorld& w) {
         // The exception is for UDP alone. An exposed unsigned program gets unsignedExposed in
         // place of adhocSigned, not both.
         w.process(p, "svcd", kSvc, kUnsigned);
         w.listen(p, "TCP", "*", 5353);
       },
       {R::unsignedExposed}},
      {"toolchain path is not ad-hoc worthy",
       [&](TriageWorld& w) {
         // Tools built locally are commonly ad-hoc signed. The .cargo folder in the path keeps the
         // signature rule out, and UDP 5353 adds no exposure.
         w.process(p, "rust-analyzer", QStringLiteral("/home/alice/.cargo/bin/rust-analyzer"), SigningKind::adhoc);
         w.listen(p, "UDP", "*", 5353);
       },
       {}},
      {"a connected socket is not a listener",
       [&](TriageWorld& w) {
         w.process(p, "svcd", kSvc, kDevID);
         // The false marks the socket as not listening, so its wildcard address does not matter.
         w.listen(p, "TCP", "*", 8080, false);
       },
       {}},
      {"developer ID on a debug port",
       [&](TriageWorld& w) {
         // An exposed debug port is reported in place of the general exposedListener, not in
         // addition to it.
         w.process(p, "node", kSvc, kDevID);
         w.listen(p, "TCP", "*", 9229);
       },
       {R::debugPortExposed}},
      {"debug port needs no signature",
       [&](TriageWorld& w) {
         // The same rule works with no signature read at all, so it can report before signatures
         // are known.
         w.process(p, "node", kSvc, std::nullopt);
         w.listen(p, "TCP", "0.0.0.0", 5005);
       },
       {R::debugPortExposed}},
      {"root plus ad hoc",
       [&](TriageWorld& w) {
         // Exposure of unsigned code and a root listener are separate matters, so both are
         // reported.
         w.process(p, "svcd", kSvc, SigningKind::adhoc, 0);
         w.listen(p, "TCP", "*", 8080);
       },
       {R::unsignedExposed, R::rootInbound}},
      {"developer ID exposed",
       [&](TriageWorld& w) {
         w.process(p, "svcd", kSvc, kDevID);
         w.listen(p, "TCP", "*", 8080);
       },
       {R::exposedListener}},
      {"unknown signature without error (this platform) exposed as root",
       [&](TriageWorld& w) {
         // An unknown kind without an error is not treated as unsigned: the result is
         // exposedListener and not unsignedExposed.
         w.process(p, "sshd", kSvc, SigningKind::unknown, 0);
         w.listen(p, "TCP", "*", 22);
       },
       {R::rootInbound, R::exposedListener}},
      {"Apple code as root is left alone",
       [&](TriageWorld& w) {
         // This signing kind silences the network rules even for root on every interface.
         w.process(p, "svcd", kSvc, SigningKind::apple, 0);
         w.listen(p, "TCP", "*", 8080);
       },
       {}},
      {"platform binary as root is left alone",
       [&](TriageWorld& w) {
         // The flag alone is enough: the kind is developerID, which would otherwise be reported
         // for the same listener.
         w.process(p, "svcd", kSvc, kDevID, 0).signature->isPlatformBinary = true;
         w.listen(p, "TCP", "*", 8080);
       },
       {}},
      {"developer ID without hardened runtime",
       [&](TriageWorld& w) { w.process(p, "svcd", kSvc, kDevID).signature->hardenedRuntime = false; },
       {R::noHardenedRuntime}},
      {"a named file that is not the code it runs, on every interface",
       [&](TriageWorld& w) {
         // The path names a packaged program, but the verdict says that other code is running. It
         // therefore counts as unsigned when exposed, and the error in the verdict raises
         // signatureUnverified as well.
         w.process(p, "sleep", QStringLiteral("/usr/bin/sleep"), std::nullopt).signature = CodeSignatureReader::notItsCode();
         w.listen(p, "TCP", "0.0.0.0", 26602);
       },
       {R::unsignedExposed, R::signatureUnverified}},
      {"a namespace its own user set up, on every interface",
       [&](TriageWorld& w) {
         // Code in a namespace set up by its own user gets the same treatment as a file that is
         // not the code it runs.
         w.process(p, "sleep", QStringLiteral("/usr/bin/sleep"), std::nullopt).signature =
             CodeSignatureReader::userMadeNamespace();
         w.listen(p, "TCP", "*", 26602);
       },
       {R::unsignedExposed, R::signatureUnverified}},
      {"a packaged program carrying unpackaged code, on every interface",
       [&](TriageWorld& w) {
         auto& e = w.process(p, "sleep", QStringLiteral("/usr/bin/sleep"), SigningKind::unknown);
         // The list in these notes names a loaded library that no package installed. The notes and
         // the error are filled in together, as a verdict that carries both.
         e.signature->code = SharedValue<RunningCodeNotes>(
             RunningCodeNotes{std::nullopt, std::nullopt, {QStringLiteral("/home/alice/.cache/svc/preload.so")}});
         e.signature->error = QStringLiteral("It also runs code no package installed: /home/alice/.cache/svc/preload.so");
         w.listen(p, "TCP", "*", 26602);
       },
       {R::unsignedExposed, R::signatureUnverified}},
      {"unvouched code on loopback only is not exposed",
       [&](TriageWorld& w) {
         // The verdict stays unverified, but loopback takes away the exposure half of the result.
         w.process(p, "sleep", QStringLiteral("/usr/bin/sleep"), std::nullopt).signature = CodeSignatureReader::notItsCode();
         w.listen(p, "TCP", "127.0.0.1", 26602);
       },
       {R::signatureUnverified}},
      {"signature error",
       [&](TriageWorld& w) {
         // The path does not exist, so there is no modification time to compare with the start.
         // The error is reported as unverified and not as a replaced program.
         auto& e = w.process(p, "svcd", QStringLiteral("/nonexistent/svcd"), SigningKind::unknown);
         e.signature->error = QStringLiteral("code object is not signed at all");
       },
       {R::signatureUnverified}},
      {"Downloads without signature",
       [&](TriageWorld& w) { w.process(p, "tool", QStringLiteral("/home/alice/Downloads/tool"), std::nullopt); },
       {R::volatileLocation}},
      {"another user's Downloads is not ours",
       [&](TriageWorld& w) { w.process(p, "tool", QStringLiteral("/home/bob/Downloads/tool"), std::nullopt); },
       {}},
      {"/tmp ad hoc",
       [&](TriageWorld& w) { w.process(p, "x", QStringLiteral("/tmp/x"), SigningKind::adhoc); },
       {R::volatileLocation, R::adhocSigned}},
      {"/var/tmp", [&](TriageWorld& w) { w.process(p, "x", QStringLiteral("/var/tmp/x"), std::nullopt); },
       {R::volatileLocation}},
      {"/dev/shm", [&](TriageWorld& w) { w.process(p, "x", QStringLiteral("/dev/shm/x"), std::nullopt); },
       {R::volatileLocation}},
      {"a folder named tmp elsewhere",
       [&](TriageWorld& w) { w.process(p, "x", QStringLiteral("/opt/tmp/x"), std::nullopt); },
       {}},
      {"recent agent",
       [&](TriageWorld& w) {
         w.process(p, "svcd", kSvc, kDevID);
         // 23 hours is within the 14 days during which a job counts as new.
         w.job(p, QStringLiteral("/home/alice/.config/systemd/user/a.service"), w.now.addSecs(-23 * 3600));
       },
       {R::newLaunchJob}},
      {"job written exactly 14 days ago",
       [&](TriageWorld& w) {
         w.process(p, "svcd", kSvc, kDevID);
         // 14 days are 14 * 86400 = 1209600 seconds. The limit is exclusive, so this age is just
         // too old, while one second less is still reported in the titles test below.
         w.job(p, QStringLiteral("/etc/systemd/user/a.service"), w.now.addSecs(-1209600));
       },
       {}},
      {"unit in the distribution's folder",
       [&](TriageWorld& w) {
         w.process(p, "svcd", kSvc, kDevID);
         // Units in the distribution's folder are not reported, though this one is a minute old
         // and would be new by its date.
         w.job(p, QStringLiteral("/usr/lib/systemd/system/a.service"), w.now.addSecs(-60));
       },
       {}},
      {"unit in the distribution's older folder",
       [&](TriageWorld& w) {
         w.process(p, "svcd", kSvc, kDevID);
         w.job(p, QStringLiteral("/lib/systemd/user/a.service"), w.now.addSecs(-60));
       },
       {}},
      {"unit with no file (a transient one)",
       [&](TriageWorld& w) {
         w.process(p, "svcd", kSvc, kDevID);
         // Without a file path there is no place to judge the job by, so its recent date does not
         // count.
         w.job(p, QString(), w.now.addSecs(-60));
       },
       {}},
      {"recent autostart entry",
       [&](TriageWorld& w) {
         w.process(p, "svcd", kSvc, kDevID);
         // Desktop entries that start at login count as launch jobs too, also in the system-wide
         // folder.
         w.job(p, QStringLiteral("/etc/xdg/autostart/a.desktop"), w.now.addSecs(-60));
       },
       {R::newLaunchJob}},
      {"job without a date",
       [&](TriageWorld& w) {
         w.process(p, "svcd", kSvc, kDevID);
         // An unknown date is not taken for a recent one.
         w.job(p, QStringLiteral("/etc/systemd/user/a.service"), std::nullopt);
       },
       {}},
      {"job of a process without signature",
       [&](TriageWorld& w) {
         // With no signature read the job rule stays silent, however new the file is.
         w.process(p, "svcd", kSvc, std::nullopt);
         w.job(p, QStringLiteral("/etc/systemd/user/a.service"), w.now.addSecs(-60));
       },
       {}},
  };
  for (const auto& c : cases) {
    // Each row gets a world of its own, since setup only adds to it.
    TriageWorld w;
    c.setup(w);
    const QList<Finding> findings = w.evaluate();
    EXPECT_EQ(rulesOf(findings), c.rules) << c.what;
    // One row per fact in the finding pane, which adds the executable's own row after these.
    for (const Finding& f : findings) {
      const QStringList shown = labels(f);
      // The set drops repeats, so equal sizes mean that no label appears twice.
      EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), shown.size()) << c.what;
      EXPECT_FALSE(shown.contains(QStringLiteral("Executable"))) << c.what;
    }
  }
}

TEST_F(TriageRulesTest, UnsignedExposedEvidenceAndSubtitle) {
  TriageWorld w;
  auto& e = w.process(812, "node", kSvc, kUnsigned);
  e.signature->teamID = std::nullopt;
  // The subtitle names the first exposed endpoint in the order they were added, [::]:3000, while
  // the evidence is sorted and puts *:3000 first. UDP 5353 is no exposure and appears in neither.
  w.listen(812, "TCP", "::", 3000).listen(812, "TCP", "*", 3000).listen(812, "UDP", "*", 5353);
  const auto findings = w.evaluate();
  ASSERT_EQ(findings.size(), 1);
  const Finding& f = findings.first();
  EXPECT_EQ(f.rule, R::unsignedExposed);
  // The id is the rule, a # and the key. The key comes from the executable path and not the PID,
  // so the same program keeps its id when it is started again.
  EXPECT_EQ(f.id(), QStringLiteral("unsignedExposed#path:/usr/lib/svc/svcd"));
  EXPECT_EQ(f.subtitle, QStringLiteral("node \u00B7 [::]:3000 \u00B7 PID 812"));
  EXPECT_EQ(labels(f), (QStringList{"Package", "Listening on", "User"}));
  EXPECT_EQ(evidence(f, "Package"), QStringLiteral("Not from a package"));
  EXPECT_EQ(evidence(f, "Listening on"), QStringLiteral("*:3000, [::]:3000"));  // sorted as text
  // The made-up processes started an hour before the present of their world.
  EXPECT_EQ(f.timestamp, w.now.addSecs(-3600));
  EXPECT_EQ(f.timestampLabel, QStringLiteral("Process started"));
  // Evaluation by itself knows no history, so it leaves the first sighting empty.
  EXPECT_FALSE(f.firstSeen.has_value());
  EXPECT_FALSE(f.titleOverride.has_value());
}

TEST_F(TriageRulesTest, DebugPortRootInboundAndListLimit) {
  TriageWorld w;
  // With no path to go by, the key falls back to the process name.
  w.process(7, "debugd", std::nullopt, kDevID, 0);
  w.listen(7, "TCP", "127.0.0.1", 9229);  // loopback: not examined
  // Out of order on purpose, so that the sorted evidence cannot come from the order of insertion.
  // Of these seven, 5858 is the debug port.
  for (quint16 port : {8001, 5858, 8003, 2345, 8005, 8006, 8007}) w.listen(7, "TCP", "*", port);
  const auto findings = w.evaluate();

  const Finding* debug = find(findings, R::debugPortExposed);
  ASSERT_TRUE(debug);
  EXPECT_EQ(debug->key, QStringLiteral("name:debugd"));
  EXPECT_FALSE(debug->path.has_value());
  EXPECT_EQ(debug->subtitle, QStringLiteral("debugd \u00B7 *:5858 \u00B7 PID 7"));
  EXPECT_EQ(labels(*debug), (QStringList{"Debug port", "Bound to", "Protocol", "User"}));
  EXPECT_EQ(evidence(*debug, "Debug port"), QStringLiteral("5858"));
  EXPECT_EQ(evidence(*debug, "Protocol"), QStringLiteral("TCP"));

  const Finding* root = find(findings, R::rootInbound);
  ASSERT_TRUE(root);
  EXPECT_EQ(evidence(*root, "User"), QStringLiteral("root (0)"));
  // Seven endpoints are over the limit of six: the first six in text order are named and the last,
  // *:8007, becomes "+1 more".
  EXPECT_EQ(evidence(*root, "Listening on"),
            QStringLiteral("*:2345, *:5858, *:8001, *:8003, *:8005, *:8006 +1 more"));
  EXPECT_EQ(evidence(*root, "Package"), QStringLiteral("Developer ID"));
  // The debug port finding covers the exposure, as in the rules table above.
  EXPECT_EQ(find(findings, R::exposedListener), nullptr);
}

TEST_F(TriageRulesTest, ListJoinsUpToSixEndpoints) {
  QList<PortEntry> rows;
  // Ports 9000 to 9005 fill the list to its limit exactly, so no count is added.
  for (int i = 0; i < 6; ++i) rows << PortEntry{1, {}, 0, {}, "TCP", "*", quint16(9000 + i), "*", 0, "LISTEN", true};
  EXPECT_EQ(TriageRules::list(rows), QStringLiteral("*:9000, *:9001, *:9002, *:9003, *:9004, *:9005"));
  rows << rows.first();  // duplicates are kept
  // The second *:9000 takes a place of its own and pushes *:9005 into the count.
  EXPECT_EQ(TriageRules::list(rows), QStringLiteral("*:9000, *:9000, *:9001, *:9002, *:9003, *:9004 +1 more"));
  EXPECT_EQ(TriageRules::list({}), QString());
}

TEST_F(TriageRulesTest, SignatureErrorAgainstModificationTime) {
  // Not under /tmp, which would raise the temporary-location rule as well.
  SKIP_WITHOUT_FOLDER_OUTSIDE_TEMPORARY_LOCATIONS();
  QTemporaryDir dir(testsupport::folderOutsideTemporaryLocations() + QStringLiteral("/triage-XXXXXX"));
  ASSERT_TRUE(dir.isValid());
  const QString exe = dir.filePath(QStringLiteral("svcd"));
  QFile file(exe);
  // The file stays open for the whole loop, because setFileTime works on an open file.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));

  TriageWorld w;
  // Must equal the start time that the world gives its processes, because the rows below are
  // placed around it.
  const QDateTime start = w.now.addSecs(-3600);
  struct Case {
    const char* what;
    QDateTime written;
    QString path;
    R rule;
  };
  // A signature error counts as a replaced program only when the file is newer than the process,
  // and an equal time is not newer. On Linux the link to a running program whose file was removed
  // ends in " (deleted)", so that suffix has to come off before the file can be dated.
  const Case cases[] = {
      {"written at the start", start, exe, R::signatureUnverified},
      {"written before the start", start.addSecs(-60), exe, R::signatureUnverified},
      {"written after the start", start.addSecs(600), exe, R::binaryReplacedWhileRunning},
      {"replaced image read back with the deleted suffix", start.addSecs(600), exe + QStringLiteral(" (deleted)"),
       R::binaryReplacedWhileRunning},
  };
  for (const auto& c : cases) {
    // Sets the time of the real file, also for the row whose path carries the suffix.
    ASSERT_TRUE(file.setFileTime(c.written, QFileDevice::FileModificationTime));
    TriageWorld world;
    auto& e = world.process(5, "svcd", c.path, SigningKind::unknown);
    e.signature->error = QStringLiteral("invalid signature");
    const auto findings = world.evaluate();
    ASSERT_EQ(findings.size(), 1) << c.what;
    const Finding& f = findings.first();
    EXPECT_EQ(f.rule, c.rule) << c.what;
    EXPECT_EQ(f.subtitle, QStringLiteral("svcd \u00B7 PID 5"));
    if (c.rule == R::binaryReplacedWhileRunning) {
      // The row with the write time comes in after the reported error, and the finding is dated by
      // the write and not by the start.
      EXPECT_EQ(labels(f), (QStringList{"Reported", "Executable Written", "Package", "User"})) << c.what;
      // The start plus 600 seconds is 8:25:00, so the process started at 8:15:00 and the world's
      // present is 9:15:00.
      EXPECT_EQ(evidence(f, "Executable Written"), QStringLiteral("Mar 1, 2026, 8:25:00 AM"));
      EXPECT_EQ(f.timestamp, c.written);
      EXPECT_EQ(f.timestampLabel, QStringLiteral("Executable written"));
    } else {
      EXPECT_EQ(labels(f), (QStringList{"Reported", "Package", "User"})) << c.what;
      EXPECT_EQ(f.timestamp, start);
      EXPECT_EQ(f.timestampLabel, QStringLiteral("Process started"));
    }
    EXPECT_EQ(evidence(f, "Reported"), QStringLiteral("invalid signature"));
    // An unknown kind that names no package is shown as Unknown.
    EXPECT_EQ(evidence(f, "Package"), QStringLiteral("Unknown"));
  }
  // No path and a missing file both give no date, and without one a signature error cannot turn
  // into a replacement.
  EXPECT_EQ(TriageRules::executableModified(std::nullopt), std::nullopt);
  EXPECT_EQ(TriageRules::executableModified(dir.filePath(QStringLiteral("missing"))), std::nullopt);
}

TEST_F(TriageRulesTest, NewLaunchJobTitles) {
  // The defaults describe a systemd unit, so only the desktop entry row spells out its own label
  // and date texts.
  struct Case {
    const char* plist;
    qint64 ageSeconds;
    const char* title;
    const char* fileTitle;
    const char* labelTitle = "Unit";
    const char* written = "Unit file written";
  };
  // Ages are cut to whole days: 36 hours are 1.5 and give 1 day, 50 hours are 2.08 and give 2
  // days, and 1209599 seconds are one second short of 14 and give 13.
  const Case cases[] = {
      {"/home/me/.config/systemd/user/a.service", 23 * 3600, "User service added today", "Unit File"},
      {"/etc/systemd/user/a.service", 36 * 3600, "User service added 1 day ago", "Unit File"},
      {"/home/me/.config/autostart/a.desktop", 50 * 3600, "Autostart entry added 2 days ago", "Desktop Entry", "Entry",
       "Desktop entry written"},
      {"/etc/systemd/system/d.service", 1209599, "System service added 13 days ago", "Unit File"},
      {"/etc/systemd/user/a.service", -7200, "User service added today", "Unit File"},  // a date after now
  };
  for (const auto& c : cases) {
    TriageWorld w;
    w.process(40, "agent", kSvc, kDevID);
    // A negative age puts the file after the present: -7200 becomes two hours from now, and the
    // title must still say today.
    const QDateTime written = w.now.addSecs(-c.ageSeconds);
    w.job(40, QString::fromLatin1(c.plist), written, QStringLiteral("com.example.agent"));
    const auto findings = w.evaluate();
    ASSERT_EQ(findings.size(), 1) << c.title;
    const Finding& f = findings.first();
    EXPECT_EQ(f.title(), QString::fromLatin1(c.title));
    EXPECT_EQ(f.subtitle, QStringLiteral("agent \u00B7 com.example.agent \u00B7 PID 40"));
    // The label and file rows take their names from the kind of job, while Kind and Package stay
    // the same.
    EXPECT_EQ(labels(f), (QStringList{c.labelTitle, "Kind", c.fileTitle, "Package"}));
    // The kind is the first two words of the title, so "User service added today" gives "User
    // service".
    EXPECT_EQ(evidence(f, "Kind"), QString::fromLatin1(c.title).section(QLatin1Char(' '), 0, 1));
    EXPECT_EQ(evidence(f, c.fileTitle), QString::fromLatin1(c.plist));
    EXPECT_EQ(f.timestamp, written);
    EXPECT_EQ(f.timestampLabel, QString::fromLatin1(c.written));
  }
}

// A packaged interpreter that a unit runs on a script: the script is judged as the unit's code.
TEST_F(TriageRulesTest, AUnitsInterpreterIsJudgedByItsScript) {
  // packaged tells whether the script comes from a package, and the unit's age in days decides
  // whether the job is new.
  struct Case {
    const char* what;
    const char* script;
    bool packaged;
    qint64 unitAgeDays;
    QList<R> rules;
  };
  // These lists are in the order in which the findings come back, since the loop below does not
  // sort them: the job before the location.
  const Case cases[] = {
      {"an old unit running a /tmp script", "/tmp/payload.py", false, 30, {R::volatileLocation}},
      {"a new unit running a /tmp script", "/tmp/payload.py", false, 0, {R::newLaunchJob, R::volatileLocation}},
      {"a new unit running a script of no package", "/home/alice/bin/job.py", false, 2, {R::newLaunchJob}},
      {"a new unit running a packaged script", "/usr/share/tool/job.py", true, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TriageWorld w;
    // The interpreter by itself raises nothing with this signing kind, so each finding here comes
    // from the script.
    w.process(70, "python3", QStringLiteral("/usr/bin/python3.11"), SigningKind::apple);
    w.job(70, QStringLiteral("/home/alice/.config/systemd/user/x.service"), w.now.addDays(-c.unitAgeDays),
          QStringLiteral("x.service"));
    // Jobs are looked up by PID. The script is added after job() has created the entry.
    w.jobs[70].script = QString::fromLatin1(c.script);
    w.jobs[70].scriptPackaged = c.packaged;
    const auto findings = w.evaluate();
    QList<R> rules;
    for (const Finding& f : findings) rules << f.rule;
    EXPECT_EQ(rules, c.rules);
    for (const Finding& f : findings) {
      if (f.rule == R::volatileLocation) {
        // The key follows the script and not the interpreter, so two units that run different
        // scripts through the same python3 stay two findings.
        EXPECT_EQ(f.key, QStringLiteral("path:") + QString::fromLatin1(c.script));
        EXPECT_EQ(evidence(f, "Script"), QString::fromLatin1(c.script));
        // The unit is named because the process itself shows only the interpreter.
        EXPECT_EQ(evidence(f, "Unit"), QStringLiteral("x.service"));
      }
      if (f.rule == R::newLaunchJob) {
        EXPECT_EQ(evidence(f, "Script"), QString::fromLatin1(c.script));
      }
    }
  }
}

// What the unit's definition runs is judged as well as what runs now: a script that exec'd a
// packaged program, a program in a temporary folder.
TEST_F(TriageRulesTest, AUnitsOwnProgramsAreJudged) {
  // program is what the unit's definition names, which need not be what the process is running
  // now.
  struct Case {
    const char* what;
    const char* program;
    bool packaged;
    qint64 unitAgeDays;
    QList<R> rules;
  };
  // The runtime folder row lies under the folder set by the fixture. The packaged row is new as
  // well and stays silent, so age alone is not enough.
  const Case cases[] = {
      {"a new unit whose script exec'd a packaged program", "/home/alice/bin/start.sh", false, 1, {R::newLaunchJob}},
      {"an old unit whose program lies in /dev/shm", "/dev/shm/x.sh", false, 30, {R::volatileLocation}},
      {"a new unit whose program lies in the runtime folder", "/home/alice/run/x", false, 0,
       {R::newLaunchJob, R::volatileLocation}},
      {"a new unit of packaged programs only", "/usr/bin/sleep", true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TriageWorld w;
    // The process is a plain packaged program throughout, so the findings have to come from the
    // unit's own programs.
    w.process(71, "sleep", QStringLiteral("/usr/bin/sleep"), SigningKind::apple);
    w.job(71, QStringLiteral("/home/alice/.config/systemd/user/y.service"), w.now.addDays(-c.unitAgeDays),
          QStringLiteral("y.service"));
    w.jobs[71].programs = {QString::fromLatin1(c.program)};
    // programs lists what the definition runs, and ownPrograms the part of it that no package
    // installed. A packaged program leaves the second list empty.
    if (!c.packaged) w.jobs[71].ownPrograms = {QString::fromLatin1(c.program)};
    const auto findings = w.evaluate();
    QList<R> rules;
    for (const Finding& f : findings) rules << f.rule;
    EXPECT_EQ(rules, c.rules);
    for (const Finding& f : findings) {
      EXPECT_EQ(evidence(f, "Program"), QString::fromLatin1(c.program));
      if (f.rule == R::volatileLocation) {
        // As with scripts, the key is the path from the unit and not that of the running program.
        EXPECT_EQ(f.key, QStringLiteral("path:") + QString::fromLatin1(c.program));
      }
    }
  }
}

TEST_F(TriageRulesTest, VolatileLocationEvidence) {
  struct Case {
    const char* path;
    const char* location;
  };
  // The location shown is the folder that matched, not the parent of the file: for another
  // account's runtime folder it is /run/user, without the user id.
  const Case cases[] = {
      {"/home/alice/Downloads/tool", "/home/alice/Downloads"},
      {"/tmp/tool", "/tmp"},
      {"/var/tmp/tool", "/var/tmp"},
      {"/dev/shm/tool", "/dev/shm"},
      {"/home/alice/run/tool", "/home/alice/run"},  // $XDG_RUNTIME_DIR, wherever it is
      {"/run/user/1001/tool", "/run/user"},
  };
  for (const auto& c : cases) {
    TriageWorld w;
    // The missing signature keeps the signature rules out and shows that the location rule does
    // not need one.
    w.process(9, "tool", QString::fromLatin1(c.path), std::nullopt);
    const auto findings = w.evaluate();
    ASSERT_EQ(findings.size(), 1) << c.path;
    const Finding& f = findings.first();
    EXPECT_EQ(f.rule, R::volatileLocation);
    EXPECT_EQ(f.subtitle, QStringLiteral("tool \u00B7 PID 9"));  // the name once
    EXPECT_EQ(evidence(f, "Location"), QString::fromLatin1(c.location));
    EXPECT_EQ(evidence(f, "Package"), QStringLiteral("Unknown"));
    EXPECT_EQ(evidence(f, "User"), QStringLiteral("alice"));
  }
  // The stored prefixes end in a slash, while the Location row shows the folder without it. The
  // first one follows the home folder that the fixture set.
  EXPECT_EQ(TriageRules::volatilePrefixes().first(), QStringLiteral("/home/alice/Downloads/"));
  // The other platform's folders are no temporary folders here.
  for (const char* path : {"/private/tmp/tool", "/private/var/folders/xy/T/tool"}) {
    TriageWorld w;
    w.process(9, "tool", QString::fromLatin1(path), std::nullopt);
    EXPECT_TRUE(w.evaluate().isEmpty()) << path;
  }
}

TEST_F(TriageRulesTest, AdhocAndHardenedRuntimeEvidence) {
  TriageWorld w;
  // Each reference is finished with before the next process is added, since a growing list may
  // move its entries.
  auto& a = w.process(1, "a", QStringLiteral("/usr/bin/a"), SigningKind::adhoc);
  a.signature->identifier = QStringLiteral("a-5555");
  auto& d = w.process(2, "d", QStringLiteral("/usr/bin/d"), kDevID);
  d.signature->teamID = QStringLiteral("ABCDE12345");
  // The other requirement of this rule, a developer ID, comes from the kind given above.
  d.signature->hardenedRuntime = false;
  const auto findings = w.evaluate();
  const Finding* adhoc = find(findings, R::adhocSigned);
  ASSERT_TRUE(adhoc);
  EXPECT_EQ(adhoc->subtitle, QStringLiteral("a \u00B7 PID 1"));
  // Said in package words: no team, no runtime of another system.
  EXPECT_EQ(adhoc->evidence, (QList<Evidence>{{"Package", "Ad-hoc"}, {"Identifier", "a-5555"}}));
  const Finding* hardened = find(findings, R::noHardenedRuntime);
  ASSERT_TRUE(hardened);
  EXPECT_EQ(hardened->evidence,
            (QList<Evidence>{{"Package", "Developer ID"}, {"Hardening", "No"}}));
}

// A third party's package names the protections its binary lacks; one whose headers could not be
// read (a script) lacks none, and a fully hardened one raises nothing.
TEST_F(TriageRulesTest, HardeningEvidenceNamesWhatIsMissing) {
  struct Case {
    const char* what;
    bool hardened;
    QStringList missing;
    std::optional<QString> shown;  // the evidence's last row; none: no finding
  };
  // The missing protections are joined in the order given. Unreadable headers leave hardened false
  // and the list empty, and that pair must not be reported, because nothing is known to be
  // lacking.
  const Case cases[] = {
      {"no PIE", false, {QStringLiteral("PIE")}, QStringLiteral("PIE")},
      {"lazy binding", false, {QStringLiteral("full RELRO")}, QStringLiteral("full RELRO")},
      {"executable stack", false, {QStringLiteral("non-executable stack")}, QStringLiteral("non-executable stack")},
      {"none of them", false,
       {QStringLiteral("PIE"), QStringLiteral("full RELRO"), QStringLiteral("non-executable stack")},
       QStringLiteral("PIE, full RELRO, non-executable stack")},
      {"RELRO and stack", false, {QStringLiteral("full RELRO"), QStringLiteral("non-executable stack")},
       QStringLiteral("full RELRO, non-executable stack")},
      {"headers unreadable", false, {}, std::nullopt},
      {"fully hardened", true, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TriageWorld w;
    auto& e = w.process(1, "tool", QStringLiteral("/usr/bin/tool"), kDevID);
    // These fields together make the signature a package verdict. The assertion below checks that,
    // because otherwise the evidence would take the form of the test above.
    e.signature->teamID = QStringLiteral("Example Vendor");
    e.signature->authorities = {QStringLiteral("Example Vendor")};
    e.signature->identifier = QStringLiteral("tool");
    e.signature->packageVersion = QStringLiteral("1.0");
    e.signature->hardenedRuntime = c.hardened;
    e.signature->missingProtections = c.missing;
    ASSERT_TRUE(isPackageVerdict(*e.signature));
    const QList<Finding> findings = w.evaluate();
    const Finding* f = find(findings, R::noHardenedRuntime);
    // The finding must exist exactly when a text is expected; the evidence is compared only in
    // that case.
    ASSERT_EQ(f != nullptr, c.shown.has_value());
    if (f) {
      // The package is shown as its name and version, "tool 1.0", and the row with the signing
      // kind's name gives way to it.
      EXPECT_EQ(f->evidence, (QList<Evidence>{{QStringLiteral("Package"), QStringLiteral("tool 1.0")},
                                              {QStringLiteral("Missing"), *c.shown}}));
    }
  }
}

// A package verdict names the package (or its absence) where a signing kind would stand; other
// kinds are named under the same label, and no row names a team.
TEST_F(TriageRulesTest, PackageVerdictEvidence) {
  // A null pointer leaves the field as the world made it. exposed adds a listener on every
  // interface.
  const struct {
    const char* what;
    SigningKind kind;
    const char* package;
    const char* version;
    const char* error;
    bool exposed;
    R rule;
    QList<Evidence> expected;
  } cases[] = {
      {"unpackaged listener", kUnsigned, nullptr, nullptr, nullptr, true, R::unsignedExposed,
       {{"Package", "Not from a package"}, {"Listening on", "*:8080"}, {"User", "alice"}}},
      {"ad-hoc listener", SigningKind::adhoc, nullptr, nullptr, nullptr, true, R::unsignedExposed,
       {{"Package", "Ad-hoc"}, {"Listening on", "*:8080"}, {"User", "alice"}}},
      {"unpackaged, not listening", kUnsigned, nullptr, nullptr, nullptr, false, R::adhocSigned,
       {{"Package", "Not from a package"}, {"User", "alice"}}},
      {"checksum differs", SigningKind::unknown, "vim", "2:9.0.1378-2", "The file differs", false,
       R::signatureUnverified, {{"Reported", "The file differs"}, {"Package", "vim 2:9.0.1378-2"}, {"User", "alice"}}},
      {"checksum differs, version unknown", SigningKind::unknown, "vim", nullptr, "The file differs", false,
       R::signatureUnverified, {{"Reported", "The file differs"}, {"Package", "vim"}, {"User", "alice"}}},
  };
  for (const auto& c : cases) {
    TriageWorld w;
    // The same program is used in every row, so differences come only from the signature and the
    // listener.
    auto& e = w.process(7, "svcd", kSvc, c.kind);
    e.user = QStringLiteral("alice");
    e.signature->teamID = std::nullopt;
    if (c.package) e.signature->identifier = QString::fromLatin1(c.package);
    // The version is shown as the package system writes it, epoch included: "vim 2:9.0.1378-2".
    // Without one the name stands alone.
    if (c.version) e.signature->packageVersion = QString::fromLatin1(c.version);
    if (c.error) e.signature->error = QString::fromLatin1(c.error);
    // The listener decides between two rules for the same unsigned program: unsignedExposed with
    // it, adhocSigned without it.
    if (c.exposed) w.listen(7, "TCP", "*", 8080);
    const Finding* f = find(w.evaluate(), c.rule);
    ASSERT_TRUE(f) << c.what;
    EXPECT_EQ(f->evidence, c.expected) << c.what;
  }
}

TEST_F(TriageRulesTest, SkippedPidAndHelpers) {
  TriageWorld w;
  w.process(50, "me", QStringLiteral("/tmp/me"), kUnsigned);
  w.process(51, "other", QStringLiteral("/tmp/other"), kUnsigned);
  // The PID given to evaluate() is left out, though it would raise the same findings as the other
  // process.
  for (const auto& f : w.evaluate(50)) EXPECT_FALSE(f.pids.contains(50));
  // Both come from PID 51: an unsigned program, and one in a temporary folder.
  EXPECT_EQ(w.evaluate(50).size(), 2);

  EXPECT_FALSE(TriageRules::isToolchain(std::nullopt));
  // The folder is recognized under any user's home, not just the one set by the fixture.
  EXPECT_TRUE(TriageRules::isToolchain(QStringLiteral("/Users/a/.local/share/uv/python/bin/python3")));
  // The comparison respects case, as Linux file names do, so .CARGO is not .cargo.
  EXPECT_FALSE(TriageRules::isToolchain(QStringLiteral("/Users/a/.CARGO/bin/x")));

  ProcessEntry e;
  e.name = QStringLiteral("node");
  e.pid = 812;
  EXPECT_EQ(TriageRules::subtitle(e, QStringLiteral("*:9229")), QStringLiteral("node \u00B7 *:9229 \u00B7 PID 812"));
  // An empty detail keeps its place and leaves two separators in a row, while an absent one drops
  // out together with its separator.
  EXPECT_EQ(TriageRules::subtitle(e, QString()), QStringLiteral("node \u00B7  \u00B7 PID 812"));
  EXPECT_EQ(TriageRules::subtitle(e, std::nullopt), QStringLiteral("node \u00B7 PID 812"));
}

}  // namespace

// Step by step, a memo finds exactly what a fresh evaluation finds, and runs the rules again only
// for the processes of which something the rules read changed.
TEST_F(TriageRulesTest, MemoRunsTheRulesOnlyForWhatChanged) {
  // Four processes that each depend on something different: a listener, a signature, nothing that
  // is reported, and a job. A change to one thing should therefore touch one process.
  TriageWorld w;
  w.process(1, "svcd", kSvc, kUnsigned);
  w.listen(1, "TCP", "0.0.0.0", 8080);
  w.process(2, "tool", QStringLiteral("/opt/tool/bin/tool"), SigningKind::adhoc);
  w.process(3, "daemon", QStringLiteral("/usr/sbin/daemon"), SigningKind::apple, 0);
  w.process(4, "agent", kSvc, kDevID);
  w.job(4, QStringLiteral("/etc/systemd/user/a.service"), w.now.addDays(-3));
  // Modification times by executable path, handed to the evaluation so that the test decides them.
  QHash<QString, std::optional<QDateTime>> dates;

  // Steps change the same world one after another, so their order matters. evaluated is the number
  // of processes for which the rules must run again.
  struct Step {
    const char* what;
    std::function<void(TriageWorld&, QHash<QString, std::optional<QDateTime>>&)> change;
    qsizetype evaluated;
  };
  const Step steps[] = {
      {"first look", [](TriageWorld&, auto&) {}, 4},
      {"only CPU and memory move",
       [](TriageWorld& w, auto&) {
         // These values change on nearly every refresh and no rule reads them, so they must not
         // cost an evaluation.
         for (ProcessEntry& p : w.processes) p.cpu = p.cpu.value_or(0) + 1.5, p.rss = p.rss.value_or(0) + 4096;
       },
       0},
      {"one process comes, one goes",
       [](TriageWorld& w, auto&) {
         // Index 2 is the daemon with PID 3. Its going costs nothing and only the new PID 5 is
         // evaluated, which leaves PIDs 1, 2, 4 and 5.
         w.processes.removeAt(2);
         w.process(5, "payload", QStringLiteral("/tmp/payload"), kUnsigned);
       },
       1},
      {"a listener closes", [](TriageWorld& w, auto&) { w.ports.clear(); }, 1},
      {"a job's file is written again",
       [](TriageWorld& w, auto&) { w.job(4, QStringLiteral("/etc/systemd/user/a.service"), w.now.addDays(-1)); }, 1},
      {"a day passes for the job's age", [](TriageWorld& w, auto&) { w.now = w.now.addDays(1); }, 1},
      {"an hour passes within the same day's age", [](TriageWorld& w, auto&) { w.now = w.now.addSecs(3600); }, 0},
      {"a signature is read",
       [](TriageWorld& w, auto&) {
         // Index 1 is the tool with PID 2, whose ad-hoc signature is replaced by an error. That
         // error makes the date of its file matter in the next step.
         SignatureInfo s;
         s.kind = SigningKind::unknown;
         s.error = QStringLiteral("The file differs from the one its package installed.");
         w.processes[1].signature = s;
       },
       1},
      {"the executable with the signature error is written",
       [](TriageWorld& w, auto& dates) { dates.insert(QStringLiteral("/opt/tool/bin/tool"), w.now); }, 1},
      {"a pid is reused",
       [](TriageWorld& w, auto&) {
         // The last entry is PID 5. Start time, path and name change while the number stays, so an
         // answer remembered by PID alone would be wrong.
         ProcessEntry& p = w.processes.last();
         p.startTime = w.now;
         p.path = QStringLiteral("/usr/bin/true");
         p.name = QStringLiteral("true");
       },
       1},
      {"the same pid listed twice is read as it is",
       [](TriageWorld& w, auto&) { w.processes.append(w.processes.first()); }, 0},
  };
  // The memo lives across all steps and carries the earlier results. One made inside the loop
  // would evaluate every process each time.
  TriageRules::Memo memo;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(w, dates);
    // Evaluated without a memo from the same input, this is the yardstick for the next call. The
    // -1 matches no process, so none is skipped.
    const QList<Finding> fresh = TriageRules::evaluate(w.processes, w.ports, w.jobs, w.now, -1, dates);
    const QList<Finding> remembered = TriageRules::evaluate(w.processes, w.ports, w.jobs, w.now, -1, dates, memo);
    EXPECT_EQ(remembered, fresh);
    // The job steps show why time needs care: the file is one day old, then two after a day
    // passes, and an hour later still two. Only the change from one to two days runs the rules
    // again.
    EXPECT_EQ(memo.evaluatedLast(), step.evaluated);
  }

  // Another home folder moves the temporary locations every process is read against.
  TriageRules::setHomeDirectory(QStringLiteral("/home/bob"));
  TriageRules::evaluate(w.processes, w.ports, w.jobs, w.now, -1, dates, memo);
  // The list has five entries by now, but PID 1 is in it twice, so four processes are evaluated.
  EXPECT_EQ(memo.evaluatedLast(), 4);
}

// A listener no listed process holds is judged as an owner of which nothing is known, one per
// owner word and user; loopback listeners stay out as they do for processes.
TEST_F(TriageRulesTest, HiddenListenersAreJudgedAsUnknownOwners) {
  TriageWorld w;
  // Adds a listener whose socket is known but whose process is not, so the PID is 0. needsRoot
  // picks the owner word: "needs root" when true, "no process" when false.
  const auto hidden = [&](const char* address, quint16 port, quint32 uid, bool needsRoot) {
    SocketInfo socket{0, QStringLiteral("TCP"), QString::fromLatin1(address), port, QStringLiteral("*"), 0,
                      QStringLiteral("LISTEN"), true};
    w.ports << PortEntry::hidden({socket, uid, needsRoot}, uid == 0 ? QStringLiteral("root") : QStringLiteral("bob"));
  };
  // The three root listeners share owner word and user and so form one owner. The last listener
  // belongs to bob and forms a second one.
  hidden("*", 2024, 0, true);
  hidden("*", 9229, 0, true);
  hidden("127.0.0.1", 631, 0, true);
  hidden("*", 8080, 1000, false);
  const auto findings = w.evaluate();

  const Finding* root = find(findings, R::rootInbound);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->processName, QStringLiteral("needs root"));
  // Without a path the key is the name, and the user is added so that two accounts with the same
  // owner word stay apart.
  EXPECT_EQ(root->key, QStringLiteral("name:needs root (root)"));
  // There is no process behind this finding, so it has no PID, path or start time, and the
  // subtitle ends with the user where the PID would stand.
  EXPECT_TRUE(root->pids.isEmpty());
  EXPECT_FALSE(root->path.has_value());
  EXPECT_FALSE(root->timestamp.has_value());
  EXPECT_EQ(root->subtitle, QStringLiteral("needs root \u00B7 *:2024 \u00B7 root"));
  // Port 631 is on loopback and is missing here, although it belongs to the same owner.
  EXPECT_EQ(evidence(*root, "Listening on"), QStringLiteral("*:2024, *:9229"));
  EXPECT_EQ(evidence(*root, "Package"), QStringLiteral("Unknown"));

  const Finding* debug = find(findings, R::debugPortExposed);
  ASSERT_TRUE(debug);
  // The debug port rule looks at each port of the owner and names just the one that matched.
  EXPECT_EQ(evidence(*debug, "Bound to"), QStringLiteral("*:9229"));

  QStringList exposed;
  for (const Finding& f : findings)
    if (f.rule == R::exposedListener) exposed << f.subtitle;
  // Only bob's listener is left for this rule. The root owner already has a debug port finding,
  // which takes its place as it does for processes.
  EXPECT_EQ(exposed, QStringList{QStringLiteral("no process \u00B7 *:8080 \u00B7 bob")});
}
