#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

// The processes below a process, read from the kernel's list of each thread's children; used
// from the application, never after fork.
namespace ProcessTree {

// Every descendant of `root` that has not ended (zombies are left out, their children are not).
std::vector<pid_t> livingDescendants(pid_t root);

// Stops every living descendant of `root` (until no new one shows), then SIGKILLs them (with a
// SIGCONT), again until none is left; true then, false when the limit passed first (a process
// stuck in the kernel).
bool killDescendants(pid_t root, std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

}  // namespace ProcessTree
