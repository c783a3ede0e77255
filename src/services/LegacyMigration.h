#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/SystemLog.h"

class UserDefaults;

// The one-time import of the former product's settings and data folder, run first at start-up.
namespace LegacyMigration {

// Set once the import has run; a failed folder copy leaves it unset so the next start tries again.
inline constexpr const char* kDoneKey = "migratedFromNivalo";
// Set while a folder copy that failed waits for the next start. The data folder may exist by
// then (the same start made it for its own files), so the retry adds what it lacks instead of
// taking it for a folder that was there before the import.
inline constexpr const char* kFolderPendingKey = "migrationFolderPending";

struct Locations {
  QString formerSettings;          // the former settings domain's file, read and never changed
  QString formerData;              // the former data folder, copied and never changed
  std::optional<QString> newData;  // none when the data folder is unknown

  // ~/.config/Nivalo/com.velkaris.nivalo.json, ~/.local/share/Nivalo and ~/.local/share/Quorvane.
  static Locations standard();
};

struct Outcome {
  enum class Folder {
    none,     // no former folder, or no data folder
    copied,   // or, after a failed copy, merged into what the new folder holds
    present,  // the new folder was already there: never merged into or replaced
    failed,   // nothing left behind; tried again on the next start
  };
  bool ran = false;  // false when the import had already been done
  QStringList importedKeys;
  bool formerSettingsUnreadable = false;
  Folder folder = Folder::none;
  QString error;
};

Outcome run(const Locations& locations, UserDefaults& defaults, const LogSink& log);
// The standard locations and settings; failures go to the log only.
void run();

}  // namespace LegacyMigration
