#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "platform/PropertyList.h"

namespace {

TEST(PropertyListTest, ReadsXmlWithEveryType) {
  const auto value = PropertyList::readFile(testsupport::fixture(QStringLiteral("plist/agent.plist")));
  ASSERT_TRUE(value.has_value());
  const QVariantMap map = value->toMap();
  EXPECT_EQ(map.value(QStringLiteral("Label")).toString(), QStringLiteral("com.example.agent"));
  EXPECT_EQ(map.value(QStringLiteral("ProgramArguments")).toList().size(), 2);
  EXPECT_EQ(map.value(QStringLiteral("RunAtLoad")).typeId(), QMetaType::Bool);
  EXPECT_EQ(map.value(QStringLiteral("StartInterval")).toLongLong(), 300);
  EXPECT_EQ(map.value(QStringLiteral("Nice")).toLongLong(), -5);
  EXPECT_EQ(map.value(QStringLiteral("Ratio")).toDouble(), 0.5);
  EXPECT_EQ(map.value(QStringLiteral("When")).toDateTime(), QDateTime::fromString(QStringLiteral("2024-01-02T03:04:05Z"), Qt::ISODate));
  EXPECT_EQ(map.value(QStringLiteral("Blob")).toByteArray(), QByteArray("hello"));
}

TEST(PropertyListTest, XmlRoundTrip) {
  const auto value = PropertyList::readFile(testsupport::fixture(QStringLiteral("plist/agent.plist")));
  ASSERT_TRUE(value.has_value());
  const auto again = PropertyList::parse(PropertyList::toXml(*value));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->toMap(), value->toMap());
}

TEST(PropertyListTest, RejectsWhatIsNotARegularPropertyList) {
  QTemporaryDir dir;
  EXPECT_FALSE(PropertyList::readFile(testsupport::fixture(QStringLiteral("plist/broken.plist"))).has_value());
  EXPECT_FALSE(PropertyList::readFile(dir.path() + QStringLiteral("/missing.plist")).has_value());
  EXPECT_FALSE(PropertyList::readFile(dir.path()).has_value());
  const QString fifo = dir.path() + QStringLiteral("/fifo.plist");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  EXPECT_FALSE(PropertyList::readFile(fifo).has_value());  // must not block
  EXPECT_FALSE(PropertyList::readFile(testsupport::fixture(QStringLiteral("plist/agent.plist")), 10).has_value());
}

}  // namespace
