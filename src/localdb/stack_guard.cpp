#include "localdb/stack_guard.h"

#include "localdb/error.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace localdb {

namespace stack_detail {

uintptr_t learnThreadFloor()
{
    constexpr uintptr_t unknown = 1;  // no frame lies below it
    threadFloor = unknown;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return threadFloor;
    void *base = nullptr;
    size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &base, &size) == 0;
    pthread_attr_destroy(&attributes);
    if (!known || size == 0)
        return threadFloor;
    const size_t reserve = std::clamp<size_t>(size / 8, 64 * 1024, 1024 * 1024);
    threadFloor = reinterpret_cast<uintptr_t>(base) + reserve;
    return threadFloor;
}

}  // namespace stack_detail

void checkSqlNesting(bool tooDeep)
{
    if (tooDeep || stackNearlyExhausted())
        raise(4030);
}

bool isDepthLimit(const Error &error)
{
    return error.code() == 36 || error.code() == 4030 || error.code() == 6500;
}

}  // namespace localdb
