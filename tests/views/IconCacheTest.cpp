/*
 * Checks that an application's icon is looked up once and that callers get a drawable image even
 * without a path or an icon. IconCache turns an entry's path into a key, asks its Workspace
 * callbacks on a miss and keeps the answer. CountingCache supplies callbacks that record their
 * calls, so a cache hit shows as a lookup that did not happen. The WorkspaceIcons tests match
 * executables to desktop files in fixture folders.
 */
#include <QPixmap>

#include "views/kit/IconCache.h"
#include "views/kit/WorkspaceIcons.h"

namespace {

// Each call makes a new QIcon with its own cacheKey(), so equal keys on two results show that one
// lookup served both.
QIcon solidIcon(Qt::GlobalColor colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(colour);
  return QIcon(pixmap);
}

ProcessEntry entryAt(std::optional<QString> path) {
  ProcessEntry entry;
  entry.pid = 42;
  entry.name = QStringLiteral("example");
  entry.path = std::move(path);
  return entry;
}

// A cache over a workspace that counts its calls.
struct CountingCache {
  QStringList fileLookups;
  int genericLookups = 0;
  // The callbacks capture this, so the struct must not be copied or moved. The counters stand
  // before the cache and so are ready before it and outlive it.
  IconCache cache{IconCache::Workspace{
      [this](const QString& path) {
        fileLookups << path;
        return solidIcon(Qt::red);
      },
      [this] {
        ++genericLookups;
        return solidIcon(Qt::gray);
      },
  }};
};

TEST(IconCache, KeyIsTheOutermostBundleOrThePath) {
  // The key ends at the first folder with the suffix ".app", so a bundle inside another shares the
  // outer one's icon. The match is case-sensitive and needs the whole suffix: "Example.APP" and
  // "my.application" keep their full paths.
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("/Applications/Example.app/Contents/MacOS/Example"), QStringLiteral("/Applications/Example.app")},
      {QStringLiteral("/Applications/Outer.app/Contents/Resources/Inner.app/Contents/MacOS/Inner"),
       QStringLiteral("/Applications/Outer.app")},
      {QStringLiteral("/usr/sbin/sshd"), QStringLiteral("/usr/sbin/sshd")},
      {QStringLiteral("/Applications/Example.app"), QStringLiteral("/Applications/Example.app")},
      {QStringLiteral("/Applications/Example.APP/Contents/MacOS/Example"),
       QStringLiteral("/Applications/Example.APP/Contents/MacOS/Example")},
      {QStringLiteral("/opt/my.application/bin/tool"), QStringLiteral("/opt/my.application/bin/tool")},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(IconCache::key(path), key) << path.toStdString();
}

TEST(IconCache, OneWorkspaceCallPerKey) {
  CountingCache counting;
  const QIcon first = counting.cache.icon(entryAt(QStringLiteral("/Applications/Outer.app/Contents/MacOS/Outer")));
  const QIcon second = counting.cache.icon(
      entryAt(QStringLiteral("/Applications/Outer.app/Contents/Resources/Inner.app/Contents/MacOS/Inner")));
  // Inner lies inside Outer, so both paths have the same key and the second request is a hit.
  EXPECT_EQ(counting.fileLookups, QStringList{QStringLiteral("/Applications/Outer.app")});
  EXPECT_EQ(first.cacheKey(), second.cacheKey());

  counting.cache.icon(entryAt(QStringLiteral("/usr/sbin/sshd")));
  counting.cache.icon(entryAt(QStringLiteral("/usr/sbin/sshd")));
  counting.cache.icon(entryAt(QStringLiteral("/Applications/Example.APP/Contents/MacOS/Example")));
  EXPECT_EQ(counting.fileLookups, (QStringList{QStringLiteral("/Applications/Outer.app"), QStringLiteral("/usr/sbin/sshd"),
                                               QStringLiteral("/Applications/Example.APP/Contents/MacOS/Example")}));
  // Five requests in all, but three keys: Outer.app, sshd and the path with "Example.APP".
  EXPECT_EQ(counting.cache.cachedCount(), 3);
  EXPECT_EQ(counting.genericLookups, 0);
}

TEST(IconCache, NoPathGivesTheGenericIconMadeOnceAndNotCached) {
  CountingCache counting;
  const QIcon first = counting.cache.icon(entryAt(std::nullopt));
  const QIcon second = counting.cache.icon(entryAt(std::nullopt));
  EXPECT_FALSE(first.isNull());
  EXPECT_EQ(first.cacheKey(), second.cacheKey());
  EXPECT_EQ(counting.genericLookups, 1);
  EXPECT_TRUE(counting.fileLookups.isEmpty());
  // The generic icon is held apart from the keyed entries, so it does not count here.
  EXPECT_EQ(counting.cache.cachedCount(), 0);
}

TEST(IconCache, AWorkspaceWithoutAnIconStillGivesAnImage) {
  int fileLookups = 0;
  IconCache cache(IconCache::Workspace{[&](const QString&) {
                                         ++fileLookups;
                                         return QIcon();
                                       },
                                       [] { return solidIcon(Qt::gray); }});
  EXPECT_FALSE(cache.icon(entryAt(QStringLiteral("/usr/bin/gone"))).isNull());
  EXPECT_FALSE(cache.icon(entryAt(QStringLiteral("/usr/bin/gone"))).isNull());
  // The replacement for the null icon is remembered too; otherwise a file without an icon would be
  // looked up again on every request.
  EXPECT_EQ(fileLookups, 1);
}

// This cache asks the real desktop, whose icons differ between machines, so the test checks only
// that there is an image.
TEST(IconCache, SharedCacheAlwaysGivesAnImage) {
  EXPECT_FALSE(IconCache::shared().icon(entryAt(std::nullopt)).isNull());
  EXPECT_FALSE(IconCache::shared().icon(entryAt(QStringLiteral("/nonexistent/quorvane-test-binary"))).isNull());
  EXPECT_EQ(&IconCache::shared(), &IconCache::shared());
}

TEST(WorkspaceIcons, DesktopEntriesMatchTheExecutable) {
  // The order counts: for one desktop id, the entry in the earlier folder wins.
  const QStringList folders = {testsupport::fixture(QStringLiteral("applications/local")),
                               testsupport::fixture(QStringLiteral("applications/system"))};
  const std::pair<QString, std::optional<QString>> cases[] = {
      // Exec with a quoted absolute path and field codes
      {QStringLiteral("/opt/quorvane test/bin/qv-editor"), QStringLiteral("accessories-text-editor")},
      // a different folder, same file name: matched by name
      {QStringLiteral("/usr/local/bin/qv-editor"), QStringLiteral("accessories-text-editor")},
      // through "env VAR=value"
      {QStringLiteral("/usr/bin/qv-tool"), QStringLiteral("utilities-terminal")},
      // TryExec names the program too
      {QStringLiteral("/usr/bin/qv-viewer"), QStringLiteral("image-x-generic")},
      // the same desktop id in an earlier folder shadows the later one
      {QStringLiteral("/usr/bin/qv-shared"), QStringLiteral("user-home")},
      // a shell that starts an entry is not that entry
      {QStringLiteral("/bin/sh"), std::nullopt},
      // by the desktop file's own name, in a subfolder
      {QStringLiteral("/usr/libexec/qv-byid"), QStringLiteral("folder")},
      // hidden entries, action groups and links are not applications
      {QStringLiteral("/usr/bin/qv-gone"), std::nullopt},
      {QStringLiteral("/usr/bin/qv-action"), std::nullopt},
      {QStringLiteral("/usr/bin/qv-link"), std::nullopt},
      {QStringLiteral("/usr/bin/unknown-tool"), std::nullopt},
  };
  for (const auto& [path, icon] : cases) {
    // An empty optional means that no entry matched, which leaves the choice of a fallback icon to
    // the caller.
    EXPECT_EQ(WorkspaceIcons::desktopIconName(path, folders), icon) << path.toStdString();
  }
}

TEST(WorkspaceIcons, GenericExecutableIconComesFromTheTheme) {
  EXPECT_FALSE(WorkspaceIcons::executableIcon().isNull());
  // A file that does not exist and matches no desktop entry still gets an icon.
  EXPECT_FALSE(WorkspaceIcons::iconForFile(QStringLiteral("/nonexistent/quorvane-test-binary")).isNull());
}

}  // namespace
