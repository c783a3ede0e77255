#include <gtest/gtest.h>

#include "viewmodels/StoreFixture.h"

using namespace storetest;

// The window's refresh gives each interpreter what it runs through the one service the probe uses
// too, and its findings follow from the script: a packaged python3 running a script from /tmp
// raises the temporary-location finding, keyed by the script.
TEST(StoreScripts, TheRefreshJudgesAnInterpreterByItsScript) {
  StoreHarness h;
  const QString python = QStringLiteral("/usr/bin/python3.11");
  SignatureInfo packaged;
  packaged.kind = SigningKind::apple;
  packaged.identifier = QStringLiteral("python3.11-minimal");
  h.machine->signatures.insert(python, packaged);
  h.setScan({process(20, QStringLiteral("python3"), 501, python), process(21, QStringLiteral("python3"), 501, python)});
  std::atomic<int> calls{0};
  ProcessListServices services = h.services();
  services.attachScripts = [&calls](QList<ProcessEntry>& processes) {
    ++calls;
    for (ProcessEntry& p : processes) {
      if (p.pid != 20) continue;
      ScriptInfo script;
      script.interpreter = *p.path;
      script.path = QStringLiteral("/tmp/job/x.py");
      script.signature.kind = SigningKind::unsigned_;
      p.script = ScriptRef(script);
    }
  };
  h.store = std::make_unique<ProcessListViewModel>(services);
  ASSERT_TRUE(h.refreshNow());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !h.store->findings().isEmpty(); }));
  EXPECT_GE(calls.load(), 1);
  const QList<Finding> findings = h.store->findings();
  ASSERT_EQ(findings.size(), 1);
  EXPECT_EQ(findings[0].rule, FindingRule::volatileLocation);
  EXPECT_EQ(findings[0].key, QStringLiteral("path:/tmp/job/x.py"));
  EXPECT_EQ(findings[0].pids, QList<qint32>{20});
  bool carried = false;
  for (const ProcessEntry& p : h.store->processes())
    if (p.pid == 20) carried = p.script && p.script->path == QStringLiteral("/tmp/job/x.py");
  EXPECT_TRUE(carried);
}
