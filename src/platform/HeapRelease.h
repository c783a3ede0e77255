#pragma once

// Memory the allocator keeps after a large burst of work. A build that starts thousands of
// processes at once makes every list of a refresh that large for a moment; once they are freed,
// the allocator holds their pages in the middle of the heap, where it does not return them on
// its own.
namespace HeapRelease {

// Hands the free pages of every heap back to the system. Costs a walk of the free lists: for
// after a burst, not for every refresh.
void releaseFree();

}  // namespace HeapRelease
