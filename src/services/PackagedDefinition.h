#pragma once

#include <QString>
#include <optional>

#include "models/LaunchItem.h"

// A definition file that belongs to a package or to the distribution's folders is never removed: deleting it
// would break the package (dpkg does not bring back a configuration file the administrator deleted). Unload turns
// it off instead: a unit is stopped and disabled, an autostart entry hidden for the user by an entry of their own.
namespace PackagedDefinition {

// Why Remove is not offered for the item, from what its last refresh found; nothing when it may be removed.
std::optional<QString> removalRefusal(const LaunchItem& item);
// The same, asking the package database again about the file (blocks; for the moment of the action).
std::optional<QString> removalRefusalNow(const LaunchItem& item);

}  // namespace PackagedDefinition
