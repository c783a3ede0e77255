#pragma once

#include <QStringList>

// Settings files that could not be read in this process and started afresh (the file moved
// aside), each as the one line that says so, for the window and the probe to show.
namespace SettingsResets {

QStringList notices();
void record(const QString& notice);

}  // namespace SettingsResets
