#pragma once

#include <QString>
#include <QVariant>

// What this build of the application is: its version and build number, and whether it was
// given a software-update key.
namespace AppBuild {

QString version();
QString buildNumber();

// The update key this build was made with (empty unless the build set one).
QString updateKey();

// Updates are configured only by a key that is text, not empty, and not a placeholder
// beginning with "REPLACE_WITH".
bool updatesConfigured(const QVariant& key);

}  // namespace AppBuild
