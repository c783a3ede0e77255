#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/LaunchItem.h"
#include "services/DefinitionFiles.h"
#include "services/SystemdUnitText.h"
#include "services/UnitSpecifiers.h"

// A service unit read as its manager would load it, for when no manager answers: the file with its
// drop-ins, every command with its specifiers resolved, the timer that starts it, and the state its
// files and links give (masked, enabled, disabled, static).
namespace UnitReading {

struct Commands {
  QList<QStringList> words;  // each command's argv as run (argv[0] only the name the program is given)
  QStringList programs;      // each command's program as written (before the search path), beside its words
  QString refused;           // why the manager would refuse the unit: "%Z in ExecStart="; empty when it would not
};
// Every command of the [Service] key, in order.
Commands commands(const SystemdUnitText& unit, const QString& key, const QString& unitName, const QString& fragment,
                  const UnitSpecifiers::Manager& manager);

// "hourly · 5min after boot · Every 1h" from the timer's triggers as the manager keeps them: an empty
// assignment of any of them clears them all; one whose specifier cannot be resolved is dropped.
std::optional<QString> timerSummary(const DefinitionFiles::Timer& timer, const UnitSpecifiers::Manager& manager);

// The unit file state systemctl would say from the files: "masked", "enabled", "linked", "disabled",
// "indirect" or "static".
QString fileState(const SystemdUnitText& unit, const DefinitionFiles::Unit& found, const DefinitionFiles::Tree& tree);

// Fills the item's program, commands, restart and schedule from the unit's text (drop-ins applied); loadError
// says which setting the manager would refuse ("%Z in ExecStart="), with loadState left empty.
void fill(LaunchItem& item, const SystemdUnitText& unit, const QString& fragment, const DefinitionFiles::Tree& tree,
          const UnitSpecifiers::Manager& manager);

// The unit's text with its drop-ins applied.
SystemdUnitText withDropIns(const QByteArray& bytes, const QList<QByteArray>& dropIns);

}  // namespace UnitReading
