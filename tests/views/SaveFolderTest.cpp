#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/UserDefaults.h"
#include "views/kit/SaveFolder.h"

namespace {

TEST(SaveFolder, TheLastFolderThenDocumentsThenHome) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString last = dir.filePath(QStringLiteral("exports"));
  const QString documents = dir.filePath(QStringLiteral("Documents"));
  const QString home = dir.path();
  ASSERT_TRUE(QDir().mkpath(last));
  ASSERT_TRUE(QDir().mkpath(documents));
  QFile file(dir.filePath(QStringLiteral("a-file")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString gone = dir.filePath(QStringLiteral("gone"));
  struct Case {
    QString last, documents, expected;
  };
  const Case cases[] = {
      {last, documents, last},
      {QString(), documents, documents},
      {gone, documents, documents},                           // the last folder was removed since
      {dir.filePath(QStringLiteral("a-file")), documents, documents},  // a file where the folder was
      {QStringLiteral("exports"), documents, documents},      // never a relative path (the working folder)
      {gone, gone, home},                                     // no Documents folder in this account
      {QString(), QString(), home},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SaveFolder::start(c.last, c.documents, home), c.expected) << c.last.toStdString();
}

TEST(SaveFolder, RemembersTheFolderOfTheSavedFile) {
  QTemporaryDir dir;
  UserDefaults defaults(QStringLiteral("test"), dir.path());
  const QString folder = dir.filePath(QStringLiteral("notes"));
  ASSERT_TRUE(QDir().mkpath(folder));
  SaveFolder::remember(defaults, folder + QStringLiteral("/chat.md"));
  EXPECT_EQ(defaults.object(QLatin1String(SaveFolder::kKey)), QVariant(folder));
  EXPECT_EQ(SaveFolder::start(defaults), folder);
  SaveFolder::remember(defaults, QString());  // a cancelled dialog changes nothing
  EXPECT_EQ(SaveFolder::start(defaults), folder);
  // A stored value of another type is passed over.
  defaults.setObject(QVariant(5), QLatin1String(SaveFolder::kKey));
  EXPECT_NE(SaveFolder::start(defaults), folder);
}

}  // namespace
