#include "common/memoryReuse.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quvo {

void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // Up to this much free memory at the top of a heap stays with the program; a result of a
    // million rows fits in it. Setting it also stops glibc from moving the threshold itself.
    constexpr int keptBytes = 256 * 1024 * 1024;
    mallopt(M_TRIM_THRESHOLD, keptBytes);
#endif
}

}  // namespace quvo
