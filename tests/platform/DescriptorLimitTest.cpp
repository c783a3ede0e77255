/*
 * Lowers the test's own soft limit on open files to a known value, lets DescriptorLimit raise it,
 * then has a shell report the limit it inherited, once through ChildProcess and once through a
 * plain QProcess.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include <sys/resource.h>

#include "platform/ChildProcess.h"
#include "platform/DescriptorLimit.h"

// The application raises its own soft limit; the programs it starts get the one it was started
// with, whichever way they are started.
TEST(DescriptorLimit, RaisedForTheApplicationAndRestoredForItsChildren) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= 512) GTEST_SKIP() << "the hard limit leaves nothing to raise";
  rlimit low = limit;
  // This has to happen before raise(), because 512 is the starting value both children must
  // report. A hard limit of 512 or less would leave no room for the check that the limit grew.
  low.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  DescriptorLimit::raise();
  EXPECT_GT(DescriptorLimit::current(), 512);

  ChildProcess::Request request;
  request.program = QStringLiteral("/bin/sh");
  request.arguments = {QStringLiteral("-c"), QStringLiteral("ulimit -Sn")};
  request.environment = ChildProcess::environmentWithPath(ChildProcess::applicationPath());
  const ChildProcess::Result guarded = ChildProcess::run(request);
  EXPECT_EQ(guarded.output.trimmed(), "512");

  QProcess process;
  process.setChildProcessModifier(DescriptorLimit::restoreInChild);
  process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ulimit -Sn")});
  ASSERT_TRUE(process.waitForFinished());
  EXPECT_EQ(process.readAllStandardOutput().trimmed(), "512");
}
