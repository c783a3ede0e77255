#include <gtest/gtest.h>

#include <QCoreApplication>

#include "models/SignatureInfo.h"
#include "platform/OSRelease.h"
#include "support/TestSupport.h"

int main(int argc, char** argv) {
  testsupport::pinEnvironment();
  QCoreApplication app(argc, argv);
  setDistributionName(OSRelease::distributionName());
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  // Work a test left running must end before static objects go; a background read that outlives
  // them crashes the program after every test has passed.
  testsupport::drainBackgroundWork();
  return status;
}
