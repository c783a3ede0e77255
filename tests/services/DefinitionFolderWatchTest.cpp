// The unit and autostart folders are watched: an entry written, edited in place, replaced by an editor's rename or
// removed is told, and so is one written into a folder that did not exist when the watch began.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>

#include "services/DefinitionFolderWatch.h"
#include "services/LaunchManagerWatch.h"
#include "support/TestSupport.h"

namespace {
namespace folderwatch {

bool write(const QString& path, const QByteArray& text, QIODevice::OpenMode mode = QIODevice::WriteOnly) {
  QFile f(path);
  return f.open(mode) && f.write(text) == text.size();
}

const QByteArray kEntry = "[Desktop Entry]\nType=Application\nName=Sync\nExec=/bin/true\n";

TEST(DefinitionFolderWatch, TellsEveryChangeOfAnEntryAndOfAFolderMadeLater) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString config = root.filePath(QStringLiteral("home/.config"));
  const QString autostart = config + QStringLiteral("/autostart");
  const QString units = config + QStringLiteral("/systemd/user");
  const QString entry = autostart + QStringLiteral("/sync.desktop");
  ASSERT_TRUE(QDir().mkpath(config));
  ASSERT_TRUE(write(config + QStringLiteral("/other.conf"), "x"));

  struct Step {
    const char* what;
    std::function<bool()> act;
  };
  const Step steps[] = {
      // Neither folder exists yet: their parent is watched.
      {"the autostart folder is made", [&] { return QDir().mkpath(autostart); }},
      {"an entry is written", [&] { return write(entry, kEntry); }},
      {"the entry is edited in place", [&] { return write(entry, "Hidden=true\n", QIODevice::Append); }},
      {"an editor writes a copy and renames it over the entry",
       [&] {
         const QString copy = autostart + QStringLiteral("/.sync.desktop.swp");
         return write(copy, kEntry) && std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(entry).constData()) == 0;
       }},
      {"the replaced entry is edited in place again", [&] { return write(entry, "Hidden=false\n", QIODevice::Append); }},
      {"the entry is removed", [&] { return QFile::remove(entry); }},
      {"a unit folder is made with a unit in it",
       [&] { return QDir().mkpath(units) && write(units + QStringLiteral("/a.service"), "[Service]\nExecStart=/bin/true\n"); }},
      {"the autostart folder is removed", [&] { return QDir(autostart).removeRecursively(); }},
      {"it is made again with an entry", [&] { return QDir().mkpath(autostart) && write(entry, kEntry); }},
  };
  DefinitionFolderWatch watch({units, autostart}, {autostart});
  QSignalSpy told(&watch, &DefinitionFolderWatch::changed);
  EXPECT_TRUE(watch.watchedPaths().contains(config)) << watch.watchedPaths().join(QLatin1Char(' ')).toStdString();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const qsizetype before = told.count();
    ASSERT_TRUE(step.act());
    ASSERT_TRUE(testsupport::waitUntil([&] { return told.count() > before; }));
  }
  // Once the folders exist, they are watched themselves, with the entry; the parent no longer.
  ASSERT_TRUE(testsupport::waitUntil([&] { return watch.watchedPaths().contains(entry); }));
  EXPECT_TRUE(watch.watchedPaths().contains(autostart));
  EXPECT_TRUE(watch.watchedPaths().contains(units));
  EXPECT_FALSE(watch.watchedPaths().contains(config));
  // Unit files are not watched one by one: the manager reads them only at a reload, which it signals.
  EXPECT_FALSE(watch.watchedPaths().contains(units + QStringLiteral("/a.service")));
}

// A link or FIFO named like an entry, a folder that is a file, a relative path: watched as far as they can be,
// never a hang or a crash.
TEST(DefinitionFolderWatch, OddFilesAndPathsAreWatchedAsFarAsTheyCanBe) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString autostart = root.filePath(QStringLiteral("autostart"));
  ASSERT_TRUE(QDir().mkpath(autostart));
  ASSERT_EQ(::mkfifo(QFile::encodeName(autostart + QStringLiteral("/fifo.desktop")).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("nowhere")), autostart + QStringLiteral("/dangling.desktop")));
  ASSERT_TRUE(write(root.filePath(QStringLiteral("file")), "x"));
  DefinitionFolderWatch watch({autostart, root.filePath(QStringLiteral("file/sub")), QStringLiteral("relative/x")},
                              {autostart});
  QSignalSpy told(&watch, &DefinitionFolderWatch::changed);
  EXPECT_TRUE(watch.watchedPaths().contains(autostart));
  EXPECT_TRUE(watch.watchedPaths().contains(root.path()));  // the nearest folder above a file
  ASSERT_TRUE(write(autostart + QStringLiteral("/new.desktop"), kEntry));
  ASSERT_TRUE(testsupport::waitUntil([&] { return told.count() > 0; }));
}

// The Launch view's watch tells an autostart change as a change of the definitions.
TEST(DefinitionFolderWatch, TheLaunchWatchTellsAnEntryAsAChangeOfTheDefinitions) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString autostart = root.filePath(QStringLiteral(".config/autostart"));
  const QList<LaunchFolder> folders{{root.filePath(QStringLiteral(".config/systemd/user")), LaunchItemKind::agent,
                                     LaunchItemScope::user, false},
                                    {autostart, LaunchItemKind::agent, LaunchItemScope::user, true}};
  LaunchManagerWatch watch(folders, false);
  QSignalSpy told(&watch, &LaunchManagerWatch::changed);
  ASSERT_TRUE(QDir().mkpath(autostart));
  ASSERT_TRUE(write(autostart + QStringLiteral("/sync.desktop"), kEntry));
  LaunchItemScanner::LaunchChanges seen;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    if (told.count() > 0) seen.merge(watch.take());
    return seen.definitions;
  }));
}

}  // namespace folderwatch
}  // namespace
