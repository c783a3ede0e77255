/*
 * Raises the soft limit on open descriptors for this process, remembering the old limits so that a
 * forked child can return to them before it runs another program.
 */
#include "platform/DescriptorLimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace {
constexpr rlim_t kMost = 65536;
// Written once before any thread starts; read by children after fork.
rlimit g_original{};
bool g_raised = false;
}  // namespace

namespace DescriptorLimit {

void raise() {
  rlimit limit{};
  if (g_raised || ::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  // With a hard limit of 524288 the target is 65536; with 4096 it is 4096. The hard limit itself
  // is left unchanged.
  const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? kMost : std::min(limit.rlim_max, kMost);
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return;
  g_original = limit;
  rlimit raised = limit;
  raised.rlim_cur = wanted;
  g_raised = ::setrlimit(RLIMIT_NOFILE, &raised) == 0;
}

void restoreInChild() {
  if (g_raised) ::setrlimit(RLIMIT_NOFILE, &g_original);
}

long current() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  return limit.rlim_cur == RLIM_INFINITY ? long(kMost) : long(std::min(limit.rlim_cur, kMost));
}

}  // namespace DescriptorLimit
