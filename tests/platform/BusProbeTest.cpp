// A D-Bus address is tried by our own hand before Qt is given it: a listener that takes connections and never
// answers is told apart, within the time, from one that answers and from none at all.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/BusProbe.h"
#include "support/BusListener.h"

namespace {

TEST(BusProbe, ASilentListenerIsToldFromAnAnsweringOneAndFromNone) {
  // A socket's address holds 108 bytes, less than a long TMPDIR may take.
  QTemporaryDir dir(QStringLiteral("/tmp/qv-bus-XXXXXX"));
  ASSERT_TRUE(dir.isValid());
  const QString silentPath = dir.path() + QStringLiteral("/silent");
  const QString answeringPath = dir.path() + QStringLiteral("/answering space");
  const BusListener silent(silentPath, false);
  const BusListener answering(answeringPath, true);
  ASSERT_TRUE(silent.ok());
  ASSERT_TRUE(answering.ok());
  EXPECT_EQ(BusProbe::probe(QStringLiteral("unix:path=") + silentPath, 300), BusProbe::Reach::silent);
  // Values are escaped as D-Bus addresses escape them; extra keys (guid=) are ignored.
  EXPECT_EQ(BusProbe::probe(QStringLiteral("unix:path=") + QString(answeringPath).replace(QLatin1Char(' '), QStringLiteral("%20")) +
                                QStringLiteral(",guid=0123"),
                            5000),
            BusProbe::Reach::answered);
  EXPECT_EQ(BusProbe::probe(QStringLiteral("unix:path=") + dir.path() + QStringLiteral("/none"), 300),
            BusProbe::Reach::refused);
  // The next entry is tried when one is refused, as libdbus does.
  EXPECT_EQ(BusProbe::probe(QStringLiteral("unix:path=") + dir.path() + QStringLiteral("/none;unix:path=") + silentPath, 300),
            BusProbe::Reach::silent);
  EXPECT_EQ(BusProbe::probe(QStringLiteral("tcp:host=localhost,port=1"), 300), BusProbe::Reach::unknown);
  EXPECT_EQ(BusProbe::probe(QStringLiteral("unix:path=%zz"), 300), BusProbe::Reach::refused);
  EXPECT_EQ(BusProbe::probe(QStringLiteral("unix:path=/") + QString(200, QLatin1Char('x')), 300), BusProbe::Reach::refused);
  EXPECT_EQ(BusProbe::probe(QString(), 300), BusProbe::Reach::refused);
}

}  // namespace
