#include "localdb/stack_guard.h"

#include "localdb/error.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace localdb {

namespace {

struct StackLimit {
    uintptr_t lowest = 0;  // the stack grows down towards this address
};

StackLimit currentThreadLimit()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return {};
    void *base = nullptr;
    size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &base, &size) == 0;
    pthread_attr_destroy(&attributes);
    if (!known || size == 0)
        return {};
    const size_t reserve = std::clamp<size_t>(size / 8, 64 * 1024, 1024 * 1024);
    return {reinterpret_cast<uintptr_t>(base) + reserve};
}

}  // namespace

bool stackNearlyExhausted()
{
    thread_local const StackLimit limit = currentThreadLimit();
    // The frame address, not a local's: a sanitizer may keep locals on a heap of its own.
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return here < limit.lowest;
}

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
