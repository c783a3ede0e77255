/*
 * Tests the choice and preparation of the private work folder: below the runtime folder if that is
 * usable, else below the home's cache folder. Homes builds a temporary runtime and home folder,
 * the tests bend them into links, files or open folders, and prepare() must then return a path or
 * an error with a reason. The uid is passed in, so ownership can be tested without a second
 * account.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "services/AskWorkFolder.h"

namespace {

// Uses lstat, so a link is judged itself and not its target. The mask drops the file type and
// keeps the permission bits; a failed call gives 0, which cannot pass for the expected 0700.
mode_t modeOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

struct Homes {
  // Must stay the first member: runtime and home are initialised from its path, in the order of
  // declaration.
  QTemporaryDir dir;
  QString runtime = dir.path() + QStringLiteral("/run");
  QString home = dir.path() + QStringLiteral("/home");
  uid_t uid = ::getuid();
  // mkpath leaves the mode to the umask, so the runtime folder is set to 0700 afterwards; home
  // keeps what it got.
  Homes() {
    QDir().mkpath(runtime);
    QDir().mkpath(home);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
  }
};

TEST(AskWorkFolderTest, NewFolderIsCreatedPrivateUnderTheRuntimeFolder) {
  Homes h;
  const AskWorkFolder::Result result = AskWorkFolder::prepare(h.runtime, h.home, h.uid);
  ASSERT_TRUE(result.ok()) << result.error.toStdString();
  EXPECT_EQ(result.path, h.runtime + QStringLiteral("/quorvane/ask"));
  EXPECT_EQ(modeOf(result.path), 0700u);
  // The folder in between must be private too, since whoever may write there could swap the ask
  // folder.
  EXPECT_EQ(modeOf(h.runtime + QStringLiteral("/quorvane")), 0700u);
  // A second run finds it ready.
  EXPECT_EQ(AskWorkFolder::prepare(h.runtime, h.home, h.uid).path, result.path);
}

TEST(AskWorkFolderTest, WithoutAUsableRuntimeFolderTheCacheFolderIsUsed) {
  Homes h;
  // Note the capital letter here, where the folder below the runtime folder is written in lower
  // case.
  const QString cache = h.home + QStringLiteral("/.cache/Quorvane/ask");
  struct Case {
    const char* name;
    QString runtime;
  };
  // The link leads to a runtime folder that is itself usable, so being a link is the sole ground
  // for passing it over.
  QFile::link(h.runtime, h.dir.path() + QStringLiteral("/runlink"));
  QFile plain(h.dir.path() + QStringLiteral("/runfile"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  const Case cases[] = {
      {"unset", QString()},
      {"missing", h.dir.path() + QStringLiteral("/nowhere")},
      {"a link to a folder", h.dir.path() + QStringLiteral("/runlink")},
      {"a file", plain.fileName()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AskWorkFolder::location(c.runtime, h.home, h.uid), cache) << c.name;
    // The cases share one home, so the first pass creates the cache folder and the later ones must
    // accept it as it stands.
    const AskWorkFolder::Result result = AskWorkFolder::prepare(c.runtime, h.home, h.uid);
    EXPECT_EQ(result.path, cache) << c.name << ": " << result.error.toStdString();
    EXPECT_EQ(modeOf(cache), 0700u) << c.name;
  }
}

TEST(AskWorkFolderTest, UnsafeFoldersAreRefused) {
  struct Case {
    const char* name;
    std::function<void(const Homes&)> arrange;
    const char* reason;
  };
  const Case cases[] = {
      {"the folder is a link to a shared folder",
       [](const Homes& h) {
         QDir().mkpath(h.runtime + QStringLiteral("/quorvane"));
         QDir().mkpath(h.dir.path() + QStringLiteral("/shared"));
         QFile::link(h.dir.path() + QStringLiteral("/shared"), h.runtime + QStringLiteral("/quorvane/ask"));
       },
       "it is a link"},
      {"a parent is a link",
       [](const Homes& h) {
         // The linked folder already holds a real ask folder, so looking at the last part of the
         // path alone would miss the link above it.
         QDir().mkpath(h.dir.path() + QStringLiteral("/shared/ask"));
         QFile::link(h.dir.path() + QStringLiteral("/shared"), h.runtime + QStringLiteral("/quorvane"));
       },
       "it is a link"},
      {"the folder is open to others",
       [](const Homes& h) {
         QDir().mkpath(h.runtime + QStringLiteral("/quorvane/ask"));
         ::chmod(QFile::encodeName(h.runtime + QStringLiteral("/quorvane/ask")).constData(), 0755);
       },
       "other users can open it"},
      {"a file stands where the folder should be",
       [](const Homes& h) {
         QDir().mkpath(h.runtime + QStringLiteral("/quorvane"));
         QFile f(h.runtime + QStringLiteral("/quorvane/ask"));
         (void)f.open(QIODevice::WriteOnly);
       },
       "it is not a folder"},
  };
  for (const Case& c : cases) {
    // A fresh tree for each case, since arrange leaves links and files behind that would spoil the
    // next.
    Homes h;
    c.arrange(h);
    const AskWorkFolder::Result result = AskWorkFolder::prepare(h.runtime, h.home, h.uid);
    // The runtime folder itself is fine in these cases, so a bad folder below it ends in an error
    // and not in a quiet move to the cache folder.
    EXPECT_FALSE(result.ok()) << c.name;
    EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.reason))) << c.name << ": " << result.error.toStdString();
  }
}

TEST(AskWorkFolderTest, FoldersOfAnotherUserAreRefused) {
  Homes h;
  // Seen as another user, the runtime folder is not theirs, so the cache folder is tried, whose
  // parent belongs to the account that made it.
  const uid_t other = h.uid + 1;
  const AskWorkFolder::Result result = AskWorkFolder::prepare(h.runtime, h.home, other);
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(result.error.contains(QStringLiteral("belongs to another user"))) << result.error.toStdString();
  // With no home there is no cache folder to turn to either, so this must fail as well.
  EXPECT_FALSE(AskWorkFolder::prepare(h.runtime, QString(), other).ok());
}

}  // namespace
