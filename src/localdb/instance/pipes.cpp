#include "localdb/instance/pipes.h"

#include "localdb/error.h"

#include <chrono>

namespace localdb {

namespace {

[[noreturn]] void privilegeError(const std::string &name)
{
    raise(23322, {name});
}

int64_t messageSize(const PipeMessage &message)
{
    int64_t size = 0;
    for (const Value &item : message)
        size += pipeItemSize(item);
    return size;
}

}  // namespace

int64_t pipeItemSize(const Value &item)
{
    if (item.isNull())
        return 3;
    if (item.isDateLike())
        return 3 + 7;
    if (item.type() == OraType::Number)
        return 3 + 22;
    return 3 + static_cast<int64_t>(item.asText().size());
}

PipeStore::Pipe *PipeStore::accessible(const std::string &name, const PipeCaller &caller)
{
    auto found = m_pipes.find(name);
    if (found == m_pipes.end())
        return nullptr;
    Pipe &pipe = found->second;
    if (pipe.ownerId && *pipe.ownerId != caller.userId && !caller.isSys)
        privilegeError(name);
    return &pipe;
}

void PipeStore::create(const std::string &name, const PipeCaller &caller, int64_t maxSize, bool isPrivate)
{
    std::lock_guard lock(m_mutex);
    if (name.rfind("ORA$", 0) == 0 && name.rfind("ORA$PIPE$", 0) != 0)
        privilegeError(name);
    if (Pipe *existing = accessible(name, caller)) {
        // An implicit pipe of the same kind becomes explicit; another kind is an error.
        if (existing->ownerId.has_value() != isPrivate)
            privilegeError(name);
        existing->explicitPipe = true;
        existing->maxSize = std::max(existing->maxSize, maxSize);
        return;
    }
    Pipe &pipe = m_pipes[name];
    if (isPrivate)
        pipe.ownerId = caller.userId;
    pipe.explicitPipe = true;
    pipe.maxSize = maxSize;
}

void PipeStore::remove(const std::string &name, const PipeCaller &caller)
{
    std::lock_guard lock(m_mutex);
    if (accessible(name, caller))
        m_pipes.erase(name);
    m_changed.notify_all();
}

void PipeStore::purge(const std::string &name, const PipeCaller &caller)
{
    std::lock_guard lock(m_mutex);
    Pipe *pipe = accessible(name, caller);
    if (!pipe)
        return;
    pipe->messages.clear();
    pipe->bytes = 0;
    if (!pipe->explicitPipe)
        m_pipes.erase(name);
    m_changed.notify_all();
}

template <class Ready>
bool PipeStore::waitFor(std::unique_lock<std::mutex> &lock, double timeoutSeconds,
                        const std::function<void()> &checkInterrupt, Ready &&ready)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::microseconds(static_cast<int64_t>(std::max(0.0, timeoutSeconds) * 1e6));
    // A break or the instance's close is noticed within one slice of the wait.
    constexpr auto slice = std::chrono::milliseconds(20);
    while (!ready()) {
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        m_changed.wait_for(lock, std::min<Clock::duration>(slice, deadline - now));
        if (!ready() && checkInterrupt) {
            lock.unlock();
            checkInterrupt();
            lock.lock();
        }
    }
    return true;
}

int PipeStore::send(const std::string &name, const PipeCaller &caller, PipeMessage message, double timeoutSeconds,
                    std::optional<int64_t> maxSize, const std::function<void()> &checkInterrupt)
{
    const int64_t size = messageSize(message);
    std::unique_lock lock(m_mutex);
    if (!accessible(name, caller)) {
        Pipe &created = m_pipes[name];
        created.maxSize = maxSize.value_or(kDefaultMaxSize);
    }
    if (maxSize) {
        Pipe &pipe = m_pipes[name];
        pipe.maxSize = std::max(pipe.maxSize, *maxSize);
    }
    // A message larger than the pipe still goes into an empty pipe, as it could never fit otherwise.
    auto roomFor = [&] {
        auto found = m_pipes.find(name);
        return found == m_pipes.end() || found->second.messages.empty() ||
               found->second.bytes + size <= found->second.maxSize;
    };
    if (!waitFor(lock, timeoutSeconds, checkInterrupt, roomFor))
        return 1;
    Pipe &pipe = m_pipes[name];
    pipe.bytes += size;
    pipe.messages.push_back(std::move(message));
    m_changed.notify_all();
    return 0;
}

int PipeStore::receive(const std::string &name, const PipeCaller &caller, PipeMessage &message, double timeoutSeconds,
                       const std::function<void()> &checkInterrupt)
{
    std::unique_lock lock(m_mutex);
    auto hasMessage = [&] {
        Pipe *pipe = accessible(name, caller);
        return pipe && !pipe->messages.empty();
    };
    if (!waitFor(lock, timeoutSeconds, checkInterrupt, hasMessage))
        return 1;
    Pipe &pipe = m_pipes[name];
    message = std::move(pipe.messages.front());
    pipe.messages.pop_front();
    pipe.bytes -= messageSize(message);
    if (pipe.messages.empty() && !pipe.explicitPipe)
        m_pipes.erase(name);
    m_changed.notify_all();
    return 0;
}

std::vector<PipeInfo> PipeStore::list() const
{
    std::lock_guard lock(m_mutex);
    std::vector<PipeInfo> rows;
    for (const auto &[name, pipe] : m_pipes)
        rows.push_back({pipe.ownerId, name, pipe.ownerId.has_value(), std::max(pipe.bytes, pipe.maxSize)});
    return rows;
}

void PipeStore::wakeAll()
{
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

}  // namespace localdb
