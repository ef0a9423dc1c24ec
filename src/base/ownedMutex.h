#pragma once
// A recursive mutex that knows which thread holds it and how often, so that code which must
// run under a lock can assert it (assert(lock.heldByThisThread())) and the outermost holder
// can act once it lets go (deferred notices). Standard C++ only: the embedded database and
// the access layer both use it.
#include <atomic>
#include <mutex>
#include <thread>

namespace quvo {

class OwnedRecursiveMutex {
public:
    void lock()
    {
        m_mutex.lock();
        enter();
    }
    bool try_lock()
    {
        if (!m_mutex.try_lock())
            return false;
        enter();
        return true;
    }
    void unlock()
    {
        if (--m_depth == 0)
            m_owner.store(std::thread::id(), std::memory_order_relaxed);
        m_mutex.unlock();
    }

    bool heldByThisThread() const
    {
        return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // How many times the calling thread holds the lock; only meaningful while it holds it.
    int depth() const { return m_depth; }

private:
    void enter()
    {
        if (m_depth++ == 0)
            m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }

    std::recursive_mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0;  // changed only by the holder
};

}  // namespace quvo
