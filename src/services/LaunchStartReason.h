#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "models/LaunchItem.h"
#include "services/DesktopEntryText.h"

// Why nothing starts a unit or an autostart entry by itself, in plain words: the generator skips
// the entry, the desktop's own rules turn it off, or a static unit is wanted by no unit.
namespace LaunchStartReason {

// Reads the entry or asks the manager; blocks, so never on the GUI thread. Nothing when something
// starts it, or when that cannot be told.
std::optional<QString> of(const LaunchItem& item);

// An entry's reason: with the generator installed, why it makes no unit (or the desktops its
// unit refuses to run on); without it, the desktop's rules.
std::optional<QString> ofEntry(const DesktopEntryText& entry, bool generator, const QStringList& desktops);

// A static unit's reason from `systemctl show` of the units that would start it (WantedBy=,
// RequiredBy=, UpheldBy=, BoundBy=, TriggeredBy=, OnFailureOf=, OnSuccessOf=).
std::optional<QString> ofStaticUnit(const QString& showOutput);

}  // namespace LaunchStartReason
