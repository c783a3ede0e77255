#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/LaunchItem.h"
#include "platform/LaunchdFolders.h"

// Reads launchd job definitions from the five folders and launchd's live view of them.
// Stateless apart from the injectable environment; every function may block, so none is
// called on the GUI thread.
namespace LaunchItemScanner {

// Where launchd lives. The real one uses the user's home, uid and /bin/launchctl; tests and
// tools point it at fixture folders and a fake launchctl.
struct Environment {
  LaunchdFolders folders;
  QString home;
  quint32 uid = 0;
  QString launchctl;
  int timeoutMs = 15000;  // a launchctl run that takes longer is killed

  static Environment system();
};
Environment environment();
void setEnvironment(const Environment& environment);

struct Folder {
  QString path;
  LaunchItemKind kind;
  LaunchItemScope scope;
};
// The five folders in scan order.
QList<Folder> directories();

// Every parsable job definition, live fields unset, whatever the bytes of its file name. A
// regular file over the size limit (or the node budget) is listed with its label from the file
// name and tooLargeToRead set.
QList<LaunchItem> definitions();

struct RawPlist {
  std::optional<QString> text;
  bool tooLarge = false;  // the file, its objects or its text are over their limits
};
// The property list at path as XML text; no text when it is not a regular file (a link is
// refused), is not a property list, or is too large (file, node budget or text budget).
RawPlist rawPlistText(const QString& path);
RawPlist rawPlistText(const QByteArray& nativePath);
std::optional<QString> rawPlist(const QString& path);

struct LiveJob {
  std::optional<qint32> pid;
  std::optional<QString> lastExitStatus;
  bool operator==(const LiveJob&) const = default;
};

struct LiveState {
  QHash<QString, LiveJob> gui;
  QHash<QString, LiveJob> system;
  QHash<QString, bool> guiDisabled;
  QHash<QString, bool> systemDisabled;
};

struct RunResult {
  qint32 status = -1;
  QString output;  // standard output and error together
};

// Runs launchctl with the arguments. A launchctl that is missing, cannot start or overruns
// its time gives status -1 and a message as output (which parses to nothing).
RunResult run(const QStringList& arguments);
RunResult run(const QList<QByteArray>& arguments);

QHash<QString, LiveJob> parseList(const QString& text);
QHash<QString, LiveJob> parsePrint(const QString& text);
QHash<QString, bool> parseDisabled(const QString& text);

// Four launchctl runs: list, print system, print-disabled of the user's GUI domain and of system.
LiveState liveState();
// The items in the same order with their live fields taken from the state.
QList<LaunchItem> merge(const QList<LaunchItem>& items, const LiveState& state);

}  // namespace LaunchItemScanner
