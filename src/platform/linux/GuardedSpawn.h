#pragma once

#include <sys/types.h>

// Starts a program under a small guard process forked from the calling thread. The guard leads
// a new session and process group, starts the program inside that group, waits for it and
// leaves with its exit status or dies of its signal, so the caller sees the program's ending.
// When the calling thread (and so the application) ends first, the kernel tells the guard,
// which ends the whole group: SIGTERM, then SIGKILL after a grace period. A signal to the
// group from the caller reaches the program and is ignored by the guard.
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

// The guard's pid, which is also the group's id; -1 with *error set when the program could
// not be started (the guard is then already reaped).
pid_t start(const Spec& spec, int* error);

}  // namespace GuardedSpawn
