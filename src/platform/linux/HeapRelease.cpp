/*
 * Under glibc, hands free heap pages back to the kernel; otherwise does nothing.
 */
#include "platform/HeapRelease.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace HeapRelease {

void releaseFree() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace HeapRelease
