// DBMS_LOCK.SLEEP: waits in short slices so that a break or the instance's close ends it.

#include "localdb/engine/session_impl.h"
#include "localdb/instance/services.h"
#include "localdb/packages/registry.h"

#include <chrono>
#include <thread>

namespace localdb::packages {

namespace {

class DbmsLock : public Package {
public:
    std::string name() const override { return "DBMS_LOCK"; }
    // Not for everyone: SYS grants EXECUTE on it to who needs locks.
    bool isPublic() const override { return false; }

    bool call(const std::string &member, BuiltinCall &call) override
    {
        if (member != "SLEEP")
            return false;
        const std::optional<double> seconds = call.number(0, "SECONDS");
        if (!seconds || *seconds < 0 || *seconds > 3600000)
            raise(38148);
        std::shared_ptr<InstanceServices> services;
        if (SessionImpl *session = call.session())
            services = servicesOf(session->inst);
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::microseconds(static_cast<int64_t>(*seconds * 1e6));
        while (Clock::now() < deadline) {
            if (call.breakRequested())
                raise(1013);
            if (services && services->stopping)
                raise(1089);
            const auto left = deadline - Clock::now();
            std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(20)));
        }
        return true;
    }
};

}  // namespace

std::unique_ptr<Package> makeDbmsLock()
{
    return std::make_unique<DbmsLock>();
}

}  // namespace localdb::packages
