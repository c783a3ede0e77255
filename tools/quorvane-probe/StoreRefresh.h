#pragma once

#include <QString>

class ProcessListViewModel;

// How long a command waits for the package checks of its refresh.
constexpr int kCheckLimitMs = 30'000;

// Runs one refresh of the store as the window's first one does (and, with `launchItems`, a forced
// rescan of the launch items), then waits for the package checks these started, at most
// `limitMs`: what the command prints then carries their verdicts and the findings that follow
// from them, as the window shows them. Checks still under way at the limit are named on standard
// error after `command`; false then.
bool refreshSettled(ProcessListViewModel& model, const QString& command, bool launchItems = false,
                    int limitMs = kCheckLimitMs);
