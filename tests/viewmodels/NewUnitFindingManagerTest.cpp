// The new-unit finding against a real user manager: a month-old unit given a drop-in today that
// runs a program from /tmp raises it in the store, through the store's own job lookup.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "StoreFixture.h"
#include "support/ManagerEnvironment.h"
#include "support/RecentDropIn.h"

namespace {

using namespace storetest;

TEST(StoreNewUnitFinding, ADropInOfTodayOnAnOldUnitIsRaised) {
  QUORVANE_START_USER_MANAGER_OR_SKIP(manager);
  QTemporaryDir machine;
  const ManagerEnvironment environment(*manager, machine.path());
  QString why;
  const auto scenario = RecentDropIn::start(*manager, &why);
  if (!scenario) GTEST_SKIP() << why.toStdString();

  // The machine as the window reads it: the live scan, signatures, job lookup and clock.
  StoreHarness h;
  const ProcessListServices live = ProcessListServices::live();
  h.store = std::make_unique<ProcessListViewModel>([&] {
    ProcessListServices s = h.services();
    s.scan = live.scan;
    s.readSignature = live.readSignature;
    s.fileIdentity = live.fileIdentity;
    s.jobForProcess = live.jobForProcess;
    s.now = live.now;
    s.uid = static_cast<quint32>(::getuid());
    return s;
  }());
  ASSERT_TRUE(h.refreshNow());
  const Finding* found = nullptr;
  for (const Finding& f : h.store->findings())
    if (f.rule == FindingRule::newLaunchJob && f.pids.contains(qint32(scenario->pid))) found = &f;
  ASSERT_NE(found, nullptr) << "no new-unit finding for pid " << scenario->pid;
  EXPECT_EQ(found->title(), QStringLiteral("User service added today"));
  QStringList evidence;
  for (const Evidence& e : found->evidence) evidence << e.label + QStringLiteral(": ") + e.value;
  EXPECT_TRUE(evidence.contains(QStringLiteral("Unit: aged.service"))) << evidence.join('\n').toStdString();
  EXPECT_TRUE(evidence.contains(QStringLiteral("Unit File: ") + scenario->unitPath)) << evidence.join('\n').toStdString();
}

}  // namespace
