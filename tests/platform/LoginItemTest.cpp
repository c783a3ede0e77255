/*
 * Checks how a login entry is written, read back, judged, and switched on and off. The first two
 * tests are plain string work on DesktopEntry; the rest build a Fixture, which lays out a user and
 * a system autostart folder plus small executable scripts, and passes their paths to LoginItem in
 * an Environment. Programs must lie outside temporary folders, since usableProgram refuses one
 * found there, so those tests run the skip macro before the Fixture is made. Within a test the
 * steps build on the files left by earlier ones, so their order matters.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/DesktopEntry.h"
#include "platform/LoginItem.h"
#include "support/TestSupport.h"

namespace {

using Status = LoginItem::Status;

// Each path goes through both writers, and the Exec text is then read back with execProgram, so a
// change to the escaping on one side alone fails here.
TEST(LoginItemTest, ExecLineOfAwkwardPaths) {
  struct Case {
    QString program;
    std::optional<QString> exec;  // none: the path cannot be written in the file
    QString tryExec;               // the same path as a plain string value
  };
  // Exec is escaped twice, first as a quoted argument and then as a string value; TryExec gets
  // only the second step. So "$" becomes \$ and then \\$ in Exec but stays "$" in TryExec, and one
  // backslash becomes four in Exec and two in TryExec. "%" is doubled in Exec alone, where a
  // single one starts a field code. Trailing spaces need no escape in Exec because the closing
  // quote ends the value.
  const Case cases[] = {
      {"/usr/bin/quorvane", R"("/usr/bin/quorvane")", "/usr/bin/quorvane"},
      {"/opt/My Apps/quorvane", R"("/opt/My Apps/quorvane")", "/opt/My Apps/quorvane"},
      {"/opt/$HOME/quorvane", R"("/opt/\\$HOME/quorvane")", "/opt/$HOME/quorvane"},
      {"/opt/100%/quorvane", R"("/opt/100%%/quorvane")", "/opt/100%/quorvane"},
      {"/opt/%f/quorvane", R"("/opt/%%f/quorvane")", "/opt/%f/quorvane"},
      {R"(/opt/back\slash/quorvane)", R"("/opt/back\\\\slash/quorvane")", R"(/opt/back\\slash/quorvane)"},
      {"/opt/tick`id`/quorvane", R"("/opt/tick\\`id\\`/quorvane")", "/opt/tick`id`/quorvane"},
      {R"(/opt/say "hi"/quorvane)", R"("/opt/say \\"hi\\"/quorvane")", R"(/opt/say "hi"/quorvane)"},
      {"/opt/semi;colon & pipe|/quorvane", R"("/opt/semi;colon & pipe|/quorvane")", "/opt/semi;colon & pipe|/quorvane"},
      {"/opt/café/quorvane", R"("/opt/café/quorvane")", "/opt/café/quorvane"},
      // Readers trim the end of a value; the escape keeps the spaces.
      {"/opt/quorvane  ", R"("/opt/quorvane  ")", R"(/opt/quorvane\s\s)"},
      {"/opt/line\nbreak/quorvane", std::nullopt, {}},
      {"/opt/tab\there/quorvane", std::nullopt, {}},
      {"relative/quorvane", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program.toStdString());
    const std::optional<QString> exec = DesktopEntry::execValue(c.program);
    EXPECT_EQ(exec, c.exec);
    // A path with a line break or a tab, or a relative one, must be refused by all three functions
    // alike, so that no entry is written with only one of its two path lines.
    if (!exec) {
      EXPECT_FALSE(DesktopEntry::stringValue(c.program).has_value());
      EXPECT_FALSE(LoginItem::entryFor(c.program).has_value());
      continue;
    }
    // What a session reads back is the same path.
    EXPECT_EQ(DesktopEntry::execProgram(*exec), c.program);
    EXPECT_EQ(DesktopEntry::stringValue(c.program), c.tryExec);
    // The session skips the entry once the program is gone: TryExec names it.
    ASSERT_TRUE(LoginItem::entryFor(c.program).has_value());
    // The whole text is compared, key order and last newline included. Later tests append lines
    // such as Hidden=true to this text, which works only while it ends in a newline and holds a
    // single group.
    EXPECT_EQ(*LoginItem::entryFor(c.program),
              QByteArray("[Desktop Entry]\nType=Application\nName=Quorvane\nExec=") + exec->toUtf8() +
                  QByteArray("\nTryExec=") + c.tryExec.toUtf8() + QByteArray("\nTerminal=false\n"));
  }
}

// Reading is more lenient than writing: a bare "quorvane" is returned although execValue refuses
// relative paths. Only the first word comes back, arguments and field codes are dropped, and an
// unclosed quote or an empty value gives none.
TEST(LoginItemTest, ExecProgramOfEntriesWrittenByOthers) {
  struct Case {
    QString exec;
    std::optional<QString> program;
  };
  const Case cases[] = {
      {"/usr/bin/quorvane --hidden", "/usr/bin/quorvane"},
      {R"("/opt/a b/quorvane" %U)", "/opt/a b/quorvane"},
      // The string escape comes first: an escaped space still separates words.
      {R"(/opt/a\sb/quorvane)", "/opt/a"},
      {R"("/opt/a\sb/quorvane")", "/opt/a b/quorvane"},
      {"quorvane", "quorvane"},
      {R"("/opt/unterminated)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopEntry::execProgram(c.exec), c.program) << c.exec.toStdString();
}

// A user's autostart folder, a system-wide one, and programs outside every temporary folder.
struct Fixture {
  QTemporaryDir home;
  // A folder of its own: ctest runs the tests of this file side by side.
  QTemporaryDir programsDir{testsupport::folderOutsideTemporaryLocations() + QStringLiteral("/login-item-XXXXXX")};
  // Initialised from programsDir, so it has to stay declared below it.
  QString programs = programsDir.path();

  // The user's autostart folder is deliberately not made here: enabling has to create it, and one
  // test puts a plain file in its place.
  Fixture() {
    QDir().mkpath(programs + QStringLiteral("/with space"));
    QDir().mkpath(system());
  }

  QString user() const { return home.path() + QStringLiteral("/config/autostart"); }
  QString system() const { return home.path() + QStringLiteral("/xdg/autostart"); }
  // Both folders use the same file name, and that is what lets the user's entry override the
  // system-wide one.
  QString userEntry() const { return user() + QLatin1Char('/') + QString::fromLatin1(LoginItem::kFileName); }
  QString systemEntry() const { return system() + QLatin1Char('/') + QString::fromLatin1(LoginItem::kFileName); }

  // Creates an executable script and returns its path as built, not canonical. The parent folder
  // must exist already, as open() makes none; "with space" comes from the constructor. A failed
  // open is only an EXPECT because ASSERT needs a function returning void.
  QString program(const QString& name) const {
    const QString path = programs + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    ::chmod(QFile::encodeName(path).constData(), 0755);
    return path;
  }
  // Passing none for the program stands for a run without a usable executable, which status
  // reports as unavailable.
  LoginItem::Environment environment(const std::optional<QString>& program) const {
    LoginItem::Environment e;
    e.autostartFolder = user();
    e.systemAutostartFolders = {system()};
    e.program = program;
    return e;
  }
  // Makes missing parent folders and replaces old contents. A failed ASSERT leaves only this
  // function, so the calling test goes on.
  static void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // A file that cannot be opened gives "(none)", so that it never compares equal to an empty one.
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
  }
};

TEST(LoginItemTest, StatusOfTheEffectiveEntry) {
  SKIP_WITHOUT_FOLDER_OUTSIDE_TEMPORARY_LOCATIONS();
  Fixture fx;
  // The canonical form is what usableProgram returns, so the environment holds the path in the
  // form it has for a real program.
  const QString ours = QFileInfo(fx.program(QStringLiteral("with space/quorvane"))).canonicalFilePath();
  const QString other = fx.program(QStringLiteral("old-quorvane"));
  ASSERT_TRUE(LoginItem::entryFor(ours).has_value()) << ours.toStdString();
  ASSERT_TRUE(LoginItem::entryFor(other).has_value()) << other.toStdString();
  const QByteArray oursEntry = *LoginItem::entryFor(ours);
  struct Case {
    const char* name;
    std::optional<QByteArray> user;
    std::optional<QByteArray> system;
    Status status;
  };
  // The user's file replaces the system-wide one as a whole, with no merging of keys: a file
  // holding just Hidden=true switches the system's entry off. The stale path names a program that
  // exists and can run but is not the environment's, so existing is not enough to count as
  // enabled.
  const Case cases[] = {
      {"none", std::nullopt, std::nullopt, Status::disabled},
      {"ours", oursEntry, std::nullopt, Status::enabled},
      {"a stale path", *LoginItem::entryFor(other), std::nullopt, Status::disabled},
      {"a path that is gone", "[Desktop Entry]\nExec=/nonexistent/quorvane\n", std::nullopt, Status::disabled},
      {"hidden", oursEntry + "Hidden=true\n", std::nullopt, Status::disabled},
      {"Hidden in another group only", oursEntry + "[Desktop Action x]\nHidden=true\n", std::nullopt, Status::enabled},
      {"system-wide ours", std::nullopt, oursEntry, Status::enabled},
      {"system-wide ours hidden by the user", QByteArray("[Desktop Entry]\nHidden=true\n"), oursEntry,
       Status::disabled},
      {"the user's entry overrides the system's", *LoginItem::entryFor(other), oursEntry, Status::disabled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One Fixture serves all rows, so both files are cleared first; an entry left from the row
    // before would decide the status of this one.
    QFile::remove(fx.userEntry());
    QFile::remove(fx.systemEntry());
    if (c.user) Fixture::write(fx.userEntry(), *c.user);
    if (c.system) Fixture::write(fx.systemEntry(), *c.system);
    EXPECT_EQ(LoginItem::status(fx.environment(ours)), c.status);
    // Without a program the answer is unavailable whatever the two files say.
    EXPECT_EQ(LoginItem::status(fx.environment(std::nullopt)), Status::unavailable);
  }
}

TEST(LoginItemTest, EnableAndDisable) {
  SKIP_WITHOUT_FOLDER_OUTSIDE_TEMPORARY_LOCATIONS();
  Fixture fx;
  const QString ours = QFileInfo(fx.program(QStringLiteral("with space/quorvane"))).canonicalFilePath();
  const LoginItem::Environment environment = fx.environment(ours);

  // The user's folder does not exist yet, so this also covers creating it.
  EXPECT_EQ(LoginItem::setEnabled(true, environment), std::nullopt);
  EXPECT_EQ(Fixture::read(fx.userEntry()), *LoginItem::entryFor(ours));
  EXPECT_EQ(LoginItem::status(environment), Status::enabled);

  // Only the user's entry: disabling removes it, and again is no error.
  EXPECT_EQ(LoginItem::setEnabled(false, environment), std::nullopt);
  EXPECT_FALSE(QFileInfo::exists(fx.userEntry()));
  EXPECT_EQ(LoginItem::setEnabled(false, environment), std::nullopt);

  // A system-wide entry of the same name would come back: disabling hides it.
  Fixture::write(fx.systemEntry(), *LoginItem::entryFor(ours));
  EXPECT_EQ(LoginItem::status(environment), Status::enabled);
  EXPECT_EQ(LoginItem::setEnabled(false, environment), std::nullopt);
  // The hiding entry names no program; Hidden=true under the shared file name is enough to mask
  // the system-wide entry.
  EXPECT_EQ(Fixture::read(fx.userEntry()), QByteArray("[Desktop Entry]\nType=Application\nName=Quorvane\nHidden=true\n"));
  EXPECT_EQ(LoginItem::status(environment), Status::disabled);
  // The system-wide entry is still in place, so enabling has to undo the Hidden=true left by the
  // step above.
  EXPECT_EQ(LoginItem::setEnabled(true, environment), std::nullopt);
  EXPECT_EQ(LoginItem::status(environment), Status::enabled);

  // Enabling with no usable program writes nothing.
  QFile::remove(fx.userEntry());
  EXPECT_TRUE(LoginItem::setEnabled(true, fx.environment(std::nullopt)).has_value());
  EXPECT_FALSE(QFileInfo::exists(fx.userEntry()));
}

TEST(LoginItemTest, UnwritableFolderGivesTheErrorText) {
  SKIP_WITHOUT_FOLDER_OUTSIDE_TEMPORARY_LOCATIONS();
  Fixture fx;
  const QString ours = fx.program(QStringLiteral("quorvane"));
  // A file where the folder should be stops root as well.
  Fixture::write(fx.user(), "not a folder");
  const std::optional<QString> error = LoginItem::setEnabled(true, fx.environment(ours));
  ASSERT_TRUE(error.has_value());
  // When the folder itself cannot be made, the message names the folder; when only the file is
  // refused, as further down, it names the entry's full path.
  EXPECT_TRUE(error->contains(fx.user())) << error->toStdString();
  EXPECT_EQ(Fixture::read(fx.user()), QByteArray("not a folder"));

  // Root is not bound by permission bits, so mode 0500 would refuse it nothing and the write would
  // succeed.
  if (::geteuid() != 0) {
    QFile::remove(fx.user());
    QDir().mkpath(fx.user());
    ::chmod(QFile::encodeName(fx.user()).constData(), 0500);
    const std::optional<QString> denied = LoginItem::setEnabled(true, fx.environment(ours));
    ::chmod(QFile::encodeName(fx.user()).constData(), 0700);
    // The mode is set back to 0700 before this assertion, which may end the test, so the temporary
    // folder can still be emptied and removed.
    ASSERT_TRUE(denied.has_value());
    EXPECT_TRUE(denied->contains(fx.userEntry())) << denied->toStdString();
  }
}

// The autostart folder belongs to the desktop: enabling keeps its mode and never writes through
// a link standing in its place.
TEST(LoginItemTest, TheSharedAutostartFolderIsLeftAsItIs) {
  SKIP_WITHOUT_FOLDER_OUTSIDE_TEMPORARY_LOCATIONS();
  Fixture fx;
  const QString ours = fx.program(QStringLiteral("quorvane"));
  QDir().mkpath(fx.user());
  ::chmod(QFile::encodeName(fx.user()).constData(), 0755);
  EXPECT_EQ(LoginItem::setEnabled(true, fx.environment(ours)), std::nullopt);
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(fx.user()).constData(), &info), 0);
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky, so
  // a change to one of those fails too.
  EXPECT_EQ(info.st_mode & 07777, mode_t(0755));

  const QString elsewhere = fx.home.path() + QStringLiteral("/elsewhere");
  QDir().mkpath(elsewhere);
  ::chmod(QFile::encodeName(elsewhere).constData(), 0755);
  // The link below takes this very name, and QFile::link fails when something already stands
  // there.
  QDir(fx.user()).removeRecursively();
  ASSERT_TRUE(QFile::link(elsewhere, fx.user()));
  // A link to a folder of the user's own (dotfiles) is written through and stays a link.
  EXPECT_EQ(LoginItem::setEnabled(true, fx.environment(ours)), std::nullopt);
  EXPECT_TRUE(QFileInfo(fx.user()).isSymLink());
  ASSERT_EQ(::stat(QFile::encodeName(elsewhere).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, mode_t(0755));
  // The entry turning up in the target shows that the write followed the link.
  EXPECT_FALSE(QDir(elsewhere).isEmpty());
}

TEST(LoginItemTest, UsableProgram) {
  SKIP_WITHOUT_FOLDER_OUTSIDE_TEMPORARY_LOCATIONS();
  Fixture fx;
  const QString good = fx.program(QStringLiteral("quorvane"));
  const QString plain = fx.programs + QStringLiteral("/not-executable");
  // write() sets no execute bit, which is the one thing that rules this file out.
  Fixture::write(plain, "data");
  const QString link = fx.programs + QStringLiteral("/link");
  QFile::link(good, link);
  QTemporaryDir temporary;
  // GLib would not load an entry for it: the check runs before "%%" is expanded.
  const QString percent = fx.program(QStringLiteral("100%quorvane"));
  // Same contents and mode as the good program, so only its location can be the reason for
  // refusing it.
  const QString inTemp = temporary.path() + QStringLiteral("/quorvane");
  Fixture::write(inTemp, "#!/bin/sh\n");
  ::chmod(QFile::encodeName(inTemp).constData(), 0755);

  struct Case {
    QString path;
    std::optional<QString> program;
  };
  // The folder row matters because a folder carries execute bits too: the check has to ask for a
  // regular file as well as for permission to run it.
  const Case cases[] = {
      {good, QFileInfo(good).canonicalFilePath()},
      {link, QFileInfo(good).canonicalFilePath()},  // the canonical path, not the link
      {plain, std::nullopt},
      {fx.programs, std::nullopt},
      {fx.programs + QStringLiteral("/missing"), std::nullopt},
      {inTemp, std::nullopt},
      {percent, std::nullopt},
      {QString(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(LoginItem::usableProgram(c.path), c.program) << c.path.toStdString();
}

}  // namespace
