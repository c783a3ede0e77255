#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "models/AskBackend.h"

// Finding the claude and codex tools and reading their versions. Each call may run child
// processes (the login shell, "--version"), so detection runs off the GUI thread.
namespace AskTools {

// Where a tool was found.
enum class Source { customPath, searchFolder, loginShell };
QString sourceName(Source source);

struct Found {
  QString path;
  Source source = Source::searchFolder;
};

// The machine the search reads; live() is this user's, tests inject their own.
struct Context {
  QStringList searchDirectories;  // AskCommand::searchDirectories() of the real home folder
  QString loginShell;             // empty: the user's, looked up only when a lookup runs
  int timeoutMs = 5000;           // for the login shell and "--version"
};
Context live();

// The shell of a password entry, or /bin/sh when it is empty or not an executable file.
QString usableShell(const QString& passwordShell);
// The real user's shell from the password database (getpwuid_r), through usableShell.
QString loginShellOfUser();

// True for an absolute path naming an executable regular file (links followed).
bool isExecutableFile(const QString& path);

// The custom path when it is an executable file, else the first search folder holding one,
// else (only when loginShell is set) what the login shell reports.
std::optional<Found> find(AskBackend tool, const std::optional<QString>& custom, bool loginShell,
                          const Context& context = live());
std::optional<QString> locate(AskBackend tool, const std::optional<QString>& custom, bool loginShell,
                              const Context& context = live());

// The path the user's login shell reports for the name ("command -v"): the last non-empty line
// of its output, so a profile that prints a banner still works; none unless it exits 0 in time.
std::optional<QString> loginShellLookup(const QString& name, const Context& context = live());

// The version the executable prints for "--version", or none.
std::optional<QString> readVersion(const QString& executable, const Context& context = live());
// The first piece of the output that starts with a digit and contains "." once "v", ",", "("
// and ")" are trimmed from its ends.
std::optional<QString> parseVersion(const QString& output);

}  // namespace AskTools
