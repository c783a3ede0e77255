#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/LaunchItem.h"
#include "platform/LaunchFolders.h"
#include "services/LaunchManagerAnswer.h"
#include "services/DesktopApps.h"

// Reads start-up definitions (systemd units and autostart entries) from the standard folders
// and the service managers' live view of them. Stateless apart from the injectable
// environment; every function may block, so none is called on the GUI thread.
namespace LaunchItemScanner {

// Where the definitions and the service managers are. The real one uses the user's home, uid,
// desktop and systemctl; tests and tools point it at fixture folders and a fake systemctl.
struct Environment {
  LaunchFolders folders;
  QString home;
  quint32 uid = 0;
  QString systemctl;
  QStringList desktops;   // $XDG_CURRENT_DESKTOP, for OnlyShowIn/NotShowIn
  int timeoutMs = 15000;  // a systemctl run that takes longer is killed
  bool useBus = false;    // ask the managers over D-Bus first (the real environment does)
  // systemctl edits unit files itself and tells no manager (see systemctlInstallsClientSide).
  bool installsClientSide = false;
  // The machine runs systemd as PID 1 (/run/systemd/system): without it systemctl cannot reach a system manager
  // and is not run for one.
  bool systemBooted = true;
  QString packages = QStringLiteral("/var/lib/dpkg");  // the package database that says which files are packaged

  static Environment system();
};
Environment environment();
void setEnvironment(const Environment& environment);

// Whether systemctl enables and disables units without the manager, as it does where the system
// was not booted with systemd (no /run/systemd/system: a container) or when told to work offline;
// the manager then reads the change only at its next reload.
bool systemctlInstallsClientSide();

// The folders in scan order.
QList<LaunchFolder> directories();

// Largest definition file read; a larger one is listed with tooLargeToRead set.
constexpr qint64 kMaxFileBytes = 1 << 20;
// Text shown for one definition with its drop-ins: what the Raw card lays out quickly.
constexpr qsizetype kMaxRawBytes = 128 << 10;

// Every service unit (templates once) and autostart entry, live fields unset. A unit of the
// same name in an earlier folder hides later ones, as it does for systemd; a user autostart
// entry hides the machine-wide one of the same name. Aliases (links under another name) are
// not listed; a masked unit (a link to /dev/null) is. A file that cannot be parsed is listed
// with what could be read; one that cannot be read at all (a FIFO, a dangling link) is not.
QList<LaunchItem> definitions();

struct RawPlist {
  std::optional<QString> text;
  bool tooLarge = false;  // the file or its text with the drop-ins is over its limit
};
// The definition file as text, followed by each drop-in under its path; no text when it is not
// a regular file (a link is refused).
RawPlist rawPlistText(const QString& path);
RawPlist rawPlistText(const QByteArray& nativePath);
// The same with the drop-ins the manager named (those it loaded) in place of our own reading's; none: ours.
RawPlist rawPlistText(const QByteArray& nativePath, const QStringList& dropIns);
std::optional<QString> rawPlist(const QString& path);

// One unit as a service manager reports it.
struct LiveJob {
  QString loadState;      // "loaded", "not-found", "masked", …
  QString activeState;    // "active", "activating", "inactive", "failed", …
  QString unitFileState;  // "enabled", "disabled", "masked", "static", …; empty when unknown
  std::optional<qint32> pid;
  std::optional<QString> lastExitStatus;
  QString subState;
  QString result;
  QString loadError;
  QString fragmentPath;
  QString sourcePath;  // the file a generator made the unit from (an autostart entry's); empty for most units
  QList<QStringList> starts;  // ExecStart= argv lists as the manager runs them; empty when not asked
  QStringList startPre;
  QStringList startPost;
  QString program;         // the file the manager executes for the first ExecStart=; empty when not asked
  QString runningProgram;  // the main process's running image; empty when it does not run or cannot be read
  QList<LaunchCode> code;  // its other commands' programs and the other processes of its control group
  QStringList dropInPaths;
  bool needsReload = false;
  QString controlGroup;
  std::optional<QString> fragmentPackage;  // the package of the manager's unit file, when one installed it
  bool operator==(const LiveJob&) const = default;
};

struct LiveState {
  QHash<QString, LiveJob> user;    // the user's manager, by unit name
  QHash<QString, LiveJob> system;  // the system manager
  bool userAnswered = false;
  bool systemAnswered = false;
  // The manager was reached but did not answer in time; a stale one's states are its last answer's.
  bool userStalled = false;
  bool systemStalled = false;
  bool userStale = false;
  bool systemStale = false;
  // Services the manager runs or knows that no scanned file defines (instances, transient and generated
  // units, other folders of its search path): listed as items of their own.
  QList<LaunchItem> extra;
  // The managers' own answers when they came over D-Bus, so that a later change is asked about alone.
  std::optional<LaunchManagerAnswer> userAnswer;
  std::optional<LaunchManagerAnswer> systemAnswer;
  // The user's programs the desktop started itself from an entry, by entry id (asked only when
  // autostart entries are listed).
  QHash<QString, DesktopApps::Running> desktopApps;
  QHash<qint32, QString> desktopAppImages;  // the running image of each of those programs, by pid
  bool anyAnswered() const { return userAnswered || systemAnswered; }
  bool anyStalled() const { return userStalled || systemStalled; }
};

// What changed at one manager since its last answer, as its signals said.
struct ManagerChanges {
  bool watched = false;     // its signals arrive: with nothing changed it is not asked again
  bool everything = false;  // ask it all again (a reload, the first answer, a lost connection)
  bool files = false;       // unit files were enabled, disabled, masked or linked
  QSet<QString> units;      // services loaded, unloaded or changed
  bool stalled = false;     // it stopped answering: its last answer is kept, marked as old, and it is not asked
  bool quiet() const { return watched && !everything && !files && units.isEmpty() && !stalled; }
  void merge(const ManagerChanges& later);
};

struct LaunchChanges {
  ManagerChanges user;
  ManagerChanges system;
  bool definitions = false;  // a unit folder changed
  void merge(const LaunchChanges& later);
};

struct RunResult {
  qint32 status = -1;
  QString output;  // standard output and error together
};

// Runs systemctl with the arguments. One that is missing, cannot start or overruns its time
// gives status -1 and a message as output.
RunResult run(const QStringList& arguments);
RunResult run(const QList<QByteArray>& arguments);

// Whose a unit file is by where it lives: under the home or the user's runtime folder ($XDG_RUNTIME_DIR, or
// /run/user/UID) the user's; under /etc, /run, /usr/local the machine's; else under /usr or /lib the distribution's.
LaunchItemScope scopeOfPath(const QString& path, const QString& home, quint32 uid);

// The properties systemctl show prints, one block per unit, keyed by Id.
QHash<QString, LiveJob> parseShow(const QString& text);
// One systemctl show of the units for the user's manager or the machine's; null when systemctl failed as a whole.
std::optional<QHash<QString, LiveJob>> showJobs(bool user, const QStringList& units);
// Whether systemd would take the text as a unit name of any type (so one odd file name is never passed to
// the manager and cannot fail a query).
bool isValidUnitName(const QString& name);

// Each manager's whole answer: over D-Bus one ListUnits (a unit it has not loaded is inactive, its file state our
// reading's), else one systemctl show for every unit of the items (never one run per unit).
LiveState liveState(const QList<LaunchItem>& items);
// The state again after the changes: a manager that signalled nothing keeps its last answer and is not asked, one
// that signalled a few units is asked about those alone, one that is not watched is asked for everything.
LiveState liveState(const QList<LaunchItem>& items, const LiveState& previous, const LaunchChanges& changes);
// The items in the same order with their live fields taken from the state.
QList<LaunchItem> merge(const QList<LaunchItem>& items, const LiveState& state);
// What the merge of every item reads besides the item and the state, read once per merge.
struct MergeContext {
  Environment env;
  bool generator = false;  // the desktop's autostart generator is installed
  static MergeContext current();
};
// One item (a definition or one of the state's extra units) with its live fields taken from the state.
LaunchItem mergeItem(LaunchItem item, const LiveState& state, const MergeContext& context);

}  // namespace LaunchItemScanner
