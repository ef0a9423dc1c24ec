#pragma once
// Called once at program start, before any thread starts.
#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quvo {

// Lets the allocator keep memory that freed results and sorts give back, instead of returning
// it to the system at once. A work sheet reads a large result on a worker thread and frees it
// on the next run; returned, those pages were faulted in again row by row on every run, which
// made reading all records three times slower than reading them straight. Blocks up to the
// largest size glibc would come to by itself also come from the heap from the start: a sort's
// buffer that doubles as it grows then stays reusable instead of being mapped anew each time.
inline void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    constexpr int keptBytes = 256 * 1024 * 1024;
    constexpr int largestHeapBlock = 32 * 1024 * 1024;
    mallopt(M_TRIM_THRESHOLD, keptBytes);
    mallopt(M_MMAP_THRESHOLD, largestHeapBlock);
#endif
}

}  // namespace quvo
