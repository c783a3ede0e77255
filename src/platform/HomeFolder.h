#pragma once

#include <QString>

// The home folder of the real user from the password database, not from $HOME, so a
// relaunch as root or a changed environment does not move it. Falls back to $HOME.
QString realHomeDirectory();
