#pragma once
// Called once at program start, before any thread starts.
#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#endif

namespace quvo {

// Lets the allocator keep memory that freed results and sorts give back, instead of returning
// it to the system at once. A work sheet reads a large result on a worker thread and frees it
// on the next run; returned, those pages were faulted in again row by row on every run, which
// made reading all records three times slower than reading them straight. Blocks up to the
// largest size glibc would come to by itself also come from the heap from the start: a sort's
// buffer that doubles as it grows then stays reusable instead of being mapped anew each time.
//
// The first 62 MB the heap grows into are backed by huge pages where the system gives them on
// request (transparent huge pages in "madvise" mode): a sort's buffer or SQLite's page cache
// growing to megabytes then takes a fault per 2 MB instead of one per 4 KB page, and on a
// virtual machine each fault is dear (a sort's buffer doubling to 4 MB took up to 18 ms). The
// heap is grown once and the blocks given back at once, so nothing becomes resident before use.
inline void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    constexpr int keptBytes = 256 * 1024 * 1024;
    constexpr int largestHeapBlock = 32 * 1024 * 1024;
    mallopt(M_TRIM_THRESHOLD, keptBytes);
    mallopt(M_MMAP_THRESHOLD, largestHeapBlock);
#if defined(MADV_HUGEPAGE)
    constexpr size_t heapBlock = largestHeapBlock - 1024 * 1024;  // below the threshold: from the heap
    constexpr uintptr_t hugePage = 2 * 1024 * 1024;
    void *blocks[2] = {};
    uintptr_t low = UINTPTR_MAX;
    uintptr_t high = 0;
    for (void *&block : blocks) {
        block = std::malloc(heapBlock);
        if (!block)
            break;
        low = std::min(low, reinterpret_cast<uintptr_t>(block));
        high = std::max(high, reinterpret_cast<uintptr_t>(block) + heapBlock);
    }
    const uintptr_t start = (low + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t end = high & ~(hugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);  // without THP: no effect
    for (void *block : blocks)
        std::free(block);
#endif
#endif
}

}  // namespace quvo
