#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/RawValue.h"
#include "models/SignatureInfo.h"

enum class LaunchItemKind { agent, daemon };
QString toRaw(LaunchItemKind kind);
template <>
std::optional<LaunchItemKind> fromRaw<LaunchItemKind, QString>(const QString& raw);

enum class LaunchItemScope {
  user,    // the user's own units and autostart entries
  global,  // the machine-wide ones under /etc
  apple,   // the distribution's own under /usr/lib: shown as "System"
};
QString toRaw(LaunchItemScope scope);
template <>
std::optional<LaunchItemScope> fromRaw<LaunchItemScope, QString>(const QString& raw);

enum class LaunchItemStatus { running, loaded, unloaded, disabled };
QString toRaw(LaunchItemStatus status);
template <>
std::optional<LaunchItemStatus> fromRaw<LaunchItemStatus, QString>(const QString& raw);

enum class LaunchItemAction { load, unload, remove };
// "Load", "Unload", "Remove".
QString toRaw(LaunchItemAction action);

// Another program a unit runs besides its main one: an ExecStartPre=/ExecStartPost= command, or another process
// of its control group; judged like the main one.
struct LaunchCode {
  QString path;  // the program's absolute path (the running image for a process)
  QString role;  // "ExecStartPre", "ExecStartPost", "Process 123"
  std::optional<SignatureInfo> signature;
  bool operator==(const LaunchCode&) const = default;
};

// One start-up definition (a systemd unit or an autostart entry): ten fields from its file,
// then the live state. plistPath is the definition file's path.
struct LaunchItem {
  QString label;
  LaunchItemKind kind = LaunchItemKind::agent;
  LaunchItemScope scope = LaunchItemScope::user;
  QString plistPath;     // for display: a name that is not UTF-8 is decoded lossily
  QByteArray nativePath;  // the path's bytes as found on disk; empty: those of plistPath
  std::optional<QString> program;
  QStringList arguments;
  bool runAtLoad = false;
  std::optional<QString> keepAlive;
  std::optional<QString> schedule;
  bool disabledInPlist = false;
  bool tooLargeToRead = false;  // the file was listed but not read: its fields are defaults

  bool isDisabled = false;
  bool isLoaded = false;
  std::optional<qint32> pid;
  std::optional<QString> lastExitStatus;
  std::optional<SignatureInfo> signature;
  // The manager's own words; empty when no manager answered for it.
  QString loadState;      // "loaded", "not-found", "bad-setting", "error", "masked"
  QString loadError;      // why it did not load
  QString activeState;    // "active", "activating", "inactive", "failed", …
  QString subState;       // "running", "exited", "auto-restart", "dead", …
  QString result;         // "success", "exit-code", "signal", "core-dump", "timeout", …
  QString unitFileState;  // "enabled", "disabled", "static", "masked", "generated", "transient", …
  QString unreadable;     // why the definition file could not be read; empty when it could
  QStringList startPre;   // ExecStartPre= commands, as written
  QList<QStringList> starts;  // every ExecStart= command's words
  QStringList startPost;      // ExecStartPost= commands, as written
  // program is what the manager executes (its ExecStart= path, looked up as it does; an autostart entry's what its
  // command starts), never the running image; arguments[0] is only the name it is given.
  QList<LaunchCode> otherCode;
  // The main process's current image where it is not the program (a script that exec'd another), shown beside it
  // as "now running …" and judged too; the program stays what the manager executes.
  std::optional<LaunchCode> nowRunning;
  QStringList dropInPaths;   // the manager's drop-ins of a unit it loaded; empty: those our reading finds
  bool needsReload = false;  // the manager loaded an older version of its files: it runs that until a reload
  // The package that installed the definition file, when one did: it is never removed, only turned off.
  std::optional<QString> definitionPackage;

  LaunchItem() = default;

  QString id() const { return plistPath; }
  // The bytes that reach the file itself.
  QByteArray nativePlistPath() const;
  LaunchItemStatus status() const;
  // The state in systemd's words: "running (pid 12)", "exited", "inactive", "failed (exit-code, status 3)",
  // "activating (auto-restart)", "masked", "broken (bad setting)", "static", "transient", "generated",
  // "template", "unreadable (reason)", "too large".
  QString stateText() const;

  // The service manager that runs it: "system" for a daemon whatever its scope, else
  // "user@<uid>" (the current user's by default).
  QString domain() const;
  QString domain(quint32 uid) const;

  // A desktop entry from an autostart folder rather than a unit.
  bool isAutostart() const;
  // The unit the service manager knows it by: the label, or for an autostart entry the unit
  // the desktop's generator makes of it ("app-<id>@autostart.service").
  QString unitName() const;
  // A template ("name@.service") is never run itself, only its instances.
  bool isTemplate() const;

  QString labelSortKey() const;
  // The kind as the table shows it: "Autostart" for a desktop entry, else "System" or "User".
  QString kindWord() const;
  QString kindSortKey() const;  // the shown word
  QString scopeSortKey() const;
  int statusSortKey() const;
  qint32 pidSortKey() const { return pid.value_or(-1); }
  QString programSortKey() const;
  QString signerSortKey() const;

  bool operator==(const LaunchItem&) const = default;
};

// The title of a definition file's path: "Desktop Entry" for an autostart entry, else "Unit File".
QString definitionFileTitle(const QString& path);

// The shown word of a scope: "User", "Global", or "System" for the distribution's own.
QString scopeWord(LaunchItemScope scope);

size_t qHash(const LaunchItem& item, size_t seed = 0);
