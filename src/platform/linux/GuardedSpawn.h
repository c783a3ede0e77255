#pragma once

#include <csignal>

#include <sys/types.h>

// Starts a program under a small guard process forked from the calling thread. The guard leads
// a new session and process group, starts the program inside that group, waits for it and
// leaves with its exit status or dies of its signal, so the caller sees the program's ending.
// The guard is the subreaper of everything below it: when the program ends, every descendant
// left (in the group or not: setsid, setpgid, double forks) is killed before the guard leaves. When the calling thread (and so the
// application) ends first, the kernel tells the guard, which ends the group and every
// descendant: SIGTERM, then SIGKILL after the grace period. A signal to the group from the caller reaches the program and is
// ignored by the guard; `endAll` has the guard kill every descendant at once and leave.
namespace GuardedSpawn {

struct Spec {
  const char* program = nullptr;  // absolute path
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* folder = nullptr;  // null or empty: the caller's
  int input = -1;                // -1: /dev/null
  int output = -1;               // -1: /dev/null
  int errors = -1;               // -1: /dev/null
  int graceMs = 2000;            // from SIGTERM to SIGKILL when the caller is gone
};

// The signal `endAll` sends the guard.
inline constexpr int kEndAll = SIGUSR2;

// Has the guard SIGKILL the program and every descendant, then leave; instead of a SIGKILL to
// the group, which would end the guard before it could end what left the group.
void endAll(pid_t guard);

// The guard's pid, which is also the group's id; -1 with *error set when the program could
// not be started (the guard is then already reaped).
pid_t start(const Spec& spec, int* error);

}  // namespace GuardedSpawn
