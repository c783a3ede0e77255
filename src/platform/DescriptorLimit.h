#pragma once

// The number of files this process may hold open. A desktop session starts programs with a soft
// limit of 1,024 and a far higher hard one; the scan keeps a file per process open, so the
// application raises its own soft limit and gives its children the limit it was started with
// (a program that still uses select() breaks on descriptors past 1,023).
namespace DescriptorLimit {

// Raises the soft limit to the hard one (at most 65,536) and remembers the original.
void raise();
// In a child between fork and exec (async-signal-safe): the original soft limit again.
void restoreInChild();
// The soft limit now in force.
long current();

}  // namespace DescriptorLimit
