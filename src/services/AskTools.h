#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "models/AskBackend.h"

// Finding the claude and codex tools and reading their versions. Each call may run child
// processes (the login shell, "--version"), so detection runs off the GUI thread.
namespace AskTools {

// Where a tool was found.
enum class Source { customPath, applicationPath, searchFolder, loginShell };
QString sourceName(Source source);

struct Found {
  QString path;
  Source source = Source::searchFolder;
};

// The machine the search reads; live() is this user's, tests inject their own.
struct Context {
  QStringList searchDirectories;  // AskCommand::searchDirectories() of the real home folder
  QString loginShell;             // empty: the user's ($SHELL, else the account's), looked up only when a lookup runs
  int timeoutMs = 5000;           // for the login shell and "--version"
  std::optional<QString> applicationPath;  // the application's own PATH, searched before the folders
  std::optional<QString> home;             // HOME for the login shell; none: as the environment gives it
};
Context live();

// The absolute folders of a PATH value, in order, each once.
QStringList pathFolders(const std::optional<QString>& path);
// Every folder a search looks in, in order: the application's PATH, then the search folders.
QStringList searchedFolders(const Context& context);

// The shell a lookup runs: $SHELL when it names an executable file, else the account's.
QString userShell();

// The shell of a password entry, or /bin/sh when it is empty or not an executable file.
QString usableShell(const QString& passwordShell);
// The real user's shell from the password database (getpwuid_r), through usableShell.
QString loginShellOfUser();

// True for an absolute path naming an executable regular file (links followed).
bool isExecutableFile(const QString& path);

// The custom path when it is an executable file, else the first folder of the application's
// PATH holding one, else the first search folder holding one, else (only when loginShell is
// set) what the login shell reports.
std::optional<Found> find(AskBackend tool, const std::optional<QString>& custom, bool loginShell,
                          const Context& context = live());
std::optional<QString> locate(AskBackend tool, const std::optional<QString>& custom, bool loginShell,
                              const Context& context = live());

// The path the user's shell, started as an interactive login shell so that both its login
// profile and its interactive start-up file (~/.bashrc) count, reports for the name
// ("command -v"): the last non-empty line of its output, so a profile that prints a banner
// still works; none unless it exits 0 in time.
std::optional<QString> loginShellLookup(const QString& name, const Context& context = live());

// The version the executable prints for "--version", or none.
std::optional<QString> readVersion(const QString& executable, const Context& context = live());
// The first piece of the output that starts with a digit and contains "." once "v", ",", "("
// and ")" are trimmed from its ends.
std::optional<QString> parseVersion(const QString& output);

}  // namespace AskTools
