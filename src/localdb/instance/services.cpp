#include "localdb/instance/services.h"

#include "localdb/instance/jobs.h"
#include "localdb/instance/thread_guard.h"

#include <cstdlib>

#include <map>
#include <mutex>

namespace localdb {

namespace {

std::mutex g_servicesMutex;
std::map<const InstanceImpl *, std::shared_ptr<InstanceServices>> g_services;
bool g_processEnding = false;  // guarded by g_servicesMutex: no job queue starts any more

void stopJobsAndPipes(InstanceServices &services)
{
    services.stopping = true;
    services.pipes.wakeAll();
    if (services.jobs)
        services.jobs->stop();
}

void stopJobsAtExit()
{
    runGuarded([] { stopEveryInstanceServices(); });
}

}  // namespace

std::shared_ptr<InstanceServices> servicesOf(InstanceImpl &instance)
{
    std::lock_guard lock(g_servicesMutex);
    std::shared_ptr<InstanceServices> &services = g_services[&instance];
    if (!services) {
        services = std::make_shared<InstanceServices>();
        services->stopping = g_processEnding;
        // Registered after the maps above exist, so it runs before they are destroyed: job
        // threads of an instance still open at exit stop while all they use is still there.
        static const bool registered = std::atexit(stopJobsAtExit) == 0;
        (void)registered;
    }
    return services;
}

void stopEveryInstanceServices()
{
    std::map<const InstanceImpl *, std::shared_ptr<InstanceServices>> open;
    {
        std::lock_guard lock(g_servicesMutex);
        g_processEnding = true;
        open = g_services;
    }
    for (const auto &[instance, services] : open)
        stopJobsAndPipes(*services);
    std::lock_guard lock(g_servicesMutex);
    for (const auto &[instance, services] : open)
        if (auto found = g_services.find(instance); found != g_services.end() && found->second == services)
            g_services.erase(found);
}

void stopServices(InstanceImpl &instance)
{
    std::shared_ptr<InstanceServices> services;
    {
        std::lock_guard lock(g_servicesMutex);
        auto found = g_services.find(&instance);
        if (found == g_services.end())
            return;
        services = found->second;
    }
    stopJobsAndPipes(*services);
    std::lock_guard lock(g_servicesMutex);
    g_services.erase(&instance);
}

}  // namespace localdb
