#include "localdb/instance/services.h"

#include "localdb/instance/jobs.h"

#include <map>
#include <mutex>

namespace localdb {

namespace {

std::mutex g_servicesMutex;
std::map<const InstanceImpl *, std::shared_ptr<InstanceServices>> g_services;

}  // namespace

std::shared_ptr<InstanceServices> servicesOf(InstanceImpl &instance)
{
    std::lock_guard lock(g_servicesMutex);
    std::shared_ptr<InstanceServices> &services = g_services[&instance];
    if (!services)
        services = std::make_shared<InstanceServices>();
    return services;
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
    services->stopping = true;
    services->pipes.wakeAll();
    if (services->jobs)
        services->jobs->stop();
    std::lock_guard lock(g_servicesMutex);
    g_services.erase(&instance);
}

}  // namespace localdb
