/*
 * Tests how the claude and codex tools are located, which shell is asked for them and how their
 * version is read. A ToolWorld holds a temporary tree of copied tools and small shell scripts, and
 * its context() hands AskTools the folders, shell and time limit to work with. Tables of cases
 * then go through find, locate, loginShellLookup, usableShell, readVersion and parseVersion. Where
 * HOME, SHELL or FAKE_TOOL_MODE matters, a ScopedEnv must be in place before the call, because the
 * started process inherits the environment as it is then.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "services/AskCommand.h"
#include "services/AskToolFixture.h"
#include "services/AskTools.h"

namespace {

// A home folder and a spare folder with executable stand-ins for the tools.
struct ToolWorld {
  // Deleted with all it holds when the ToolWorld ends, so paths built from it are good only inside
  // the test that made it.
  QTemporaryDir root;
  QString home() const { return root.filePath(QStringLiteral("home")); }

  QString install(const QString& folder, const QString& name, bool executable = true) {
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    // QFile::copy does not overwrite, so a second install of the same name in the same folder
    // would leave the first file there.
    QFile::copy(asktest::fakeTool(), path);
    // The mode is set outright because a copy takes over the permissions of its source. Without
    // the execute bit the same bytes become a file that must not be taken for a tool.
    QFile::setPermissions(path, executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                           : QFile::ReadOwner | QFile::WriteOwner);
    return path;
  }
  // A stand-in login shell that runs the given body whatever it is asked.
  QString shell(const QString& name, const QString& body) {
    const QString path = root.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n" + body.toUtf8() + "\n");
    // Closed before the script is run: this flushes the text to disk, and Linux refuses to execute
    // a file that is still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }
  // With /bin/false as the shell a lookup gets no output and a failing exit, so a test that
  // expects an answer from the shell must name one. The limit is 1000 ms; the two empty optionals
  // leave applicationPath and home unset, and a test that needs them sets them on its own copy.
  AskTools::Context context(const QString& shell = QStringLiteral("/bin/false")) const {
    return {AskCommand::searchDirectories(home()), shell, 1000, std::nullopt, std::nullopt};
  }
};

// Four of the five claude cases end at the copy in ~/.local/bin: a custom path that is empty, a
// folder or not executable does not fail the search but lets it go on to the search folders.
TEST(AskToolsTest, LocateTakesCustomPathThenSearchFoldersThenLoginShell) {
  ToolWorld world;
  const QString inLocalBin = world.install(world.home() + QStringLiteral("/.local/bin"), QStringLiteral("claude"));
  const QString custom = world.install(world.root.filePath(QStringLiteral("mine")), QStringLiteral("my-claude"));
  const QString notExecutable =
      world.install(world.root.filePath(QStringLiteral("plain")), QStringLiteral("claude"), false);
  // Lies outside the search folders, so codex is found only in the case that allows the login
  // shell, whose script echoes this path.
  const QString elsewhere = world.install(world.root.filePath(QStringLiteral("elsewhere")), QStringLiteral("codex"));
  const QString shell = world.shell(QStringLiteral("sh-codex"), QStringLiteral("echo ") + elsewhere);

  struct Case {
    AskBackend tool;
    std::optional<QString> custom;
    bool loginShell;
    std::optional<QString> expected;
    // Compared only when a path is both expected and found; the codex case without a result
    // carries a value nobody reads.
    AskTools::Source source;
  };
  using S = AskTools::Source;
  const Case cases[] = {
      {AskBackend::claude, std::nullopt, false, inLocalBin, S::searchFolder},
      {AskBackend::claude, custom, false, custom, S::customPath},
      {AskBackend::claude, notExecutable, false, inLocalBin, S::searchFolder},
      {AskBackend::claude, QString(), false, inLocalBin, S::searchFolder},
      {AskBackend::claude, world.root.path(), false, inLocalBin, S::searchFolder},  // a folder is no tool
      {AskBackend::codex, std::nullopt, false, std::nullopt, S::searchFolder},
      {AskBackend::codex, std::nullopt, true, elsewhere, S::loginShell},
  };
  for (const Case& c : cases) {
    const auto found = AskTools::find(c.tool, c.custom, c.loginShell, world.context(shell));
    // Reducing the result to an optional path makes a miss and an unwanted hit fail in the same
    // comparison, without dereferencing an empty result.
    EXPECT_EQ(found ? std::optional(found->path) : std::nullopt, c.expected) << c.custom.value_or("-").toStdString();
    if (found && c.expected) {
      EXPECT_EQ(found->source, c.source);
    }
  }
}

// Each body is tried twice: loginShellLookup shows which line is taken from the shell's output,
// and locate shows whether that line then passes as a tool. The relative path, the folder and the
// alias text get through the first and are turned down by the second.
TEST(AskToolsTest, LoginShellLookupAcceptsOnlyAnExecutableFileItNamesInTime) {
  ToolWorld world;
  const QString tool = world.install(world.root.filePath(QStringLiteral("bin")), QStringLiteral("claude"));
  struct Case {
    const char* name;
    QString body;
    std::optional<QString> lookup;  // what the shell reports
    bool located;                   // whether locate takes it
  };
  // The banner body prints a greeting, an empty line, the path and a line of two blanks; the path
  // is returned, as the last line with text in it. "reads input" runs cat, which ends only when
  // its input does, so the shell must not be left waiting on an open stdin. "fails" prints the
  // right path but exits with 1, so the exit status counts as well as the output.
  const Case cases[] = {
      {"plain", QStringLiteral("echo ") + tool, tool, true},
      {"banner", QStringLiteral("echo 'Welcome back!'; echo; echo ") + tool + QStringLiteral("; echo '  '"), tool,
       true},
      {"reads input", QStringLiteral("cat; echo ") + tool, tool, true},
      {"hangs", QStringLiteral("sleep 30; echo ") + tool, std::nullopt, false},
      {"fails", QStringLiteral("echo ") + tool + QStringLiteral("; exit 1"), std::nullopt, false},
      {"relative", QStringLiteral("echo bin/claude"), QStringLiteral("bin/claude"), false},
      {"folder", QStringLiteral("echo ") + world.root.path(), world.root.path(), false},
      {"alias", QStringLiteral("echo \"alias claude='npx claude'\""), QStringLiteral("alias claude='npx claude'"),
       false},
  };
  for (const Case& c : cases) {
    // The case name doubles as the script's file name, so "reads input" becomes reads-input and no
    // two cases share a script.
    const QString shell = world.shell(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')), c.body);
    AskTools::Context context = world.context(shell);
    // A shell that answers gets all the time a busy machine may need; the one that hangs is cut
    // off soon, since only the cut-off is under test.
    context.timeoutMs = QByteArrayView(c.name) == "hangs" ? 250 : 10000;
    EXPECT_EQ(AskTools::loginShellLookup(QStringLiteral("claude"), context), c.lookup) << c.name;
    EXPECT_EQ(AskTools::locate(AskBackend::claude, std::nullopt, true, context).has_value(), c.located) << c.name;
  }
}

TEST(AskToolsTest, TheLoginShellComesFromThePasswordEntry) {
  ToolWorld world;
  const QString fish = world.shell(QStringLiteral("fish"), QStringLiteral("exit 0"));
  const QString notExecutable = world.install(world.root.filePath(QStringLiteral("x")), QStringLiteral("sh"), false);
  struct Case {
    QString entry;
    QString expected;
  };
  // An entry is kept only if it is an absolute path to an executable file. The empty,
  // non-executable, relative and folder entries each give /bin/sh, so the caller gets a shell to
  // run in these cases too.
  const Case cases[] = {
      {fish, fish},
      {QString(), QStringLiteral("/bin/sh")},
      {notExecutable, QStringLiteral("/bin/sh")},
      {QStringLiteral("zsh"), QStringLiteral("/bin/sh")},  // not absolute
      {world.root.path(), QStringLiteral("/bin/sh")},
  };
  for (const Case& c : cases) EXPECT_EQ(AskTools::usableShell(c.entry), c.expected) << c.entry.toStdString();
  // The account's real shell differs between machines, so nothing more than an absolute path can
  // be expected.
  EXPECT_TRUE(AskTools::loginShellOfUser().startsWith(QLatin1Char('/')));

  // A real login shell finds the tool through the PATH the user's profile sets.
  const QString tool = world.install(world.root.filePath(QStringLiteral("bin")), QStringLiteral("codex"));
  QDir().mkpath(world.home());
  QFile profile(world.home() + QStringLiteral("/.profile"));
  ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
  // The greeting puts a line ahead of the answer, as real profiles do, and the folder goes to the
  // front of PATH so that this codex wins over one the machine may have.
  profile.write("echo 'Have a nice day'\nPATH=\"" + world.root.filePath(QStringLiteral("bin")).toUtf8() + ":$PATH\"\n");
  profile.close();
  // A login sh reads $HOME/.profile, and this context names no home, so the variable has to point
  // here before the lookup starts the shell.
  asktest::ScopedEnv home("HOME", world.home().toUtf8());
  EXPECT_EQ(AskTools::loginShellLookup(QStringLiteral("codex"), world.context(QStringLiteral("/bin/sh"))), tool);
  // Only a plain tool name goes into the shell's line.
  EXPECT_EQ(AskTools::loginShellLookup(QStringLiteral("codex; touch x"), world.context(QStringLiteral("/bin/sh"))),
            std::nullopt);
}

// A tool on the application's own PATH is found before the fixed folders, and one that only
// ~/.bashrc adds to PATH is found by the user's shell; the searched list names both kinds.
TEST(AskToolsTest, TheApplicationsPathAndTheInteractiveStartUpFilesCount) {
  ToolWorld world;
  const QString onPath = world.install(world.root.filePath(QStringLiteral("app-path")), QStringLiteral("claude"));
  const QString inLocalBin = world.install(world.home() + QStringLiteral("/.local/bin"), QStringLiteral("claude"));
  AskTools::Context context = world.context();
  // Splits at the colons into "relative", app-path with a closing slash, an empty entry and
  // app-path again. The relative entry must be dropped, and the two spellings of app-path must
  // merge into one, which is why the count below is 1.
  context.applicationPath = QStringLiteral("relative:") + world.root.filePath(QStringLiteral("app-path")) +
                            QStringLiteral("/::") + world.root.filePath(QStringLiteral("app-path"));
  const auto found = AskTools::find(AskBackend::claude, std::nullopt, false, context);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->path, onPath);
  EXPECT_EQ(found->source, AskTools::Source::applicationPath);
  const QStringList searched = AskTools::searchedFolders(context);
  ASSERT_FALSE(searched.isEmpty());
  EXPECT_EQ(searched.first(), world.root.filePath(QStringLiteral("app-path")));
  EXPECT_EQ(searched.count(world.root.filePath(QStringLiteral("app-path"))), 1);
  EXPECT_FALSE(searched.contains(QStringLiteral("relative")));
  EXPECT_TRUE(searched.contains(world.home() + QStringLiteral("/.local/bin")));
  // Without the application's PATH the same search reaches the copy in ~/.local/bin, which shows
  // that both were there to be found.
  context.applicationPath.reset();
  EXPECT_EQ(AskTools::locate(AskBackend::claude, std::nullopt, false, context), inLocalBin);

  // The checks above have run by now, so the skip gives up only the bash part.
  if (!AskTools::isExecutableFile(QStringLiteral("/bin/bash"))) GTEST_SKIP() << "no /bin/bash on this machine";
  const QString nvm = world.install(world.home() + QStringLiteral("/.nvm/bin"), QStringLiteral("codex"));
  QFile rc(world.home() + QStringLiteral("/.bashrc"));
  ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
  // The first line returns unless $- contains i, so PATH is extended only in an interactive bash;
  // a plain login shell would never see the .nvm folder.
  rc.write("case $- in *i*) ;; *) return;; esac\necho 'welcome'\nexport PATH=\"$HOME/.nvm/bin:$PATH\"\n");
  rc.close();
  AskTools::Context bash = world.context(QStringLiteral("/bin/bash"));
  bash.home = world.home();
  bash.timeoutMs = 20000;
  const auto viaShell = AskTools::find(AskBackend::codex, std::nullopt, true, bash);
  ASSERT_TRUE(viaShell.has_value());
  EXPECT_EQ(viaShell->path, nvm);
  EXPECT_EQ(viaShell->source, AskTools::Source::loginShell);
}

// SHELL is used when it names a usable shell. Otherwise the account's shell is taken, and the
// second block compares with loginShellOfUser() because that value depends on the machine.
TEST(AskToolsTest, TheShellIsTheEnvironmentsThenTheAccounts) {
  ToolWorld world;
  const QString zsh = world.shell(QStringLiteral("zsh"), QStringLiteral("exit 0"));
  {
    asktest::ScopedEnv shell("SHELL", zsh.toUtf8());
    EXPECT_EQ(AskTools::userShell(), zsh);
  }
  {
    asktest::ScopedEnv shell("SHELL", "not-a-path");
    EXPECT_EQ(AskTools::userShell(), AskTools::loginShellOfUser());
  }
}

TEST(AskToolsTest, ReadVersion) {
  ToolWorld world;
  struct Case {
    const char* mode;
    std::optional<QString> version;
  };
  const Case cases[] = {
      {"echo", QStringLiteral("2.0.14")},
      {"no-version", std::nullopt},
      {"hang-version", std::nullopt},                   // ended at the limit, printed nothing before
      {"late-version", QStringLiteral("0.46.0")},       // what it printed before the limit counts
  };
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so each case starts the tool with its own mode and the old
    // value is back before the next.
    asktest::ScopedEnv mode("FAKE_TOOL_MODE", QByteArray(c.mode));
    EXPECT_EQ(AskTools::readVersion(asktest::fakeTool(QStringLiteral("codex")), world.context()), c.version) << c.mode;
  }
  // A path with no file behind it gives no version, the same answer as a tool that prints none.
  EXPECT_EQ(AskTools::readVersion(world.root.filePath(QStringLiteral("none")), world.context()), std::nullopt);
}

TEST(AskToolsTest, ParseVersion) {
  struct Case {
    const char* output;
    std::optional<QString> version;
  };
  // The first word that holds a dotted number counts, without a leading bracket or v and without
  // closing punctuation. In "build 7 released 1.0," the 7 is passed over for want of a dot and the
  // comma is cut, leaving 1.0. "beta.1" fails because no digit stands before its dot, and digits
  // are recognised by Unicode, so the Arabic ones pass unchanged.
  const Case cases[] = {
      {"codex-cli 0.46.0\n", QStringLiteral("0.46.0")},
      {"2.0.14 (Claude Code)", QStringLiteral("2.0.14")},
      {"tool v1.2.3", QStringLiteral("1.2.3")},
      {"(v3.4)", QStringLiteral("3.4")},
      {"version 12", std::nullopt},
      {"beta.1", std::nullopt},
      {"", std::nullopt},
      {"  \n\t ", std::nullopt},
      {"build 7 released 1.0,", QStringLiteral("1.0")},
      {"\xd9\xa1.\xd9\xa2 arabic digits", QStringLiteral("\u0661.\u0662")},
      {"vv", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AskTools::parseVersion(QString::fromUtf8(c.output)), c.version) << c.output;
}

}  // namespace
