#pragma once

#include <csignal>

#include <sys/types.h>

// Starts a program under a small guard process forked from the calling thread. The guard leads
// a session and process group of its own; the program leads another, so nothing it sends its
// group reaches the guard. The guard waits for the program and leaves with its exit status or
// dies of its signal, so the caller sees the program's ending. The guard is the subreaper of
// everything below it: when the program ends, every descendant left (in its group or not:
// setsid, setpgid, double forks) is killed before the guard leaves. A SIGTERM to the guard is
// passed to every descendant (with a SIGCONT, so a stopped one acts on it). When the calling
// thread (and so the application) ends first, the kernel tells the guard, which ends every
// descendant: SIGTERM, then SIGKILL after the grace period.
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

// The guard's pid, which is also its group's id, with the program's pid in *program; -1 with
// *error set when the program could not be started (the guard is then already reaped).
pid_t start(const Spec& spec, int* error, pid_t* program);

}  // namespace GuardedSpawn
