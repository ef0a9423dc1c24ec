#include "localdb/instance/services.h"

#include "localdb/engine/session_impl.h"
#include "localdb/instance/jobs.h"
#include "localdb/instance/service_host.h"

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

std::shared_ptr<ServiceLink> serviceLink(SessionImpl &session)
{
    if (std::shared_ptr<ServiceLink> link = existingLink(session.inst))
        return link;
    std::shared_ptr<InstanceServices> services = servicesOf(session.inst);
    std::lock_guard starting(services->linkStart);
    if (std::shared_ptr<ServiceLink> link = existingLink(session.inst))
        return link;
    if (services->stopping)
        raise(1089, "immediate shutdown in progress - no operations are permitted");
    InstanceImpl &instance = session.inst;
    InstanceServices *raw = services.get();
    std::weak_ptr<Instance> owner = session.instance;
    // Runs when this process becomes the host, now or after another host has gone; takes
    // the services' mutex itself, so it never runs under it.
    auto startJobs = [raw, owner, &instance] {
        std::lock_guard lock(raw->mutex);
        if (raw->jobs || raw->stopping)
            return;
        raw->jobs = std::make_shared<JobQueue>(owner, instance);
        raw->jobs->start();
    };
    auto link = std::make_shared<ServiceLink>(instance, *services, startJobs);
    link->start();
    std::lock_guard lock(services->mutex);
    services->link = link;
    return link;
}

std::shared_ptr<ServiceLink> existingLink(InstanceImpl &instance)
{
    std::shared_ptr<InstanceServices> services;
    {
        std::lock_guard lock(g_servicesMutex);
        auto found = g_services.find(&instance);
        if (found == g_services.end())
            return nullptr;
        services = found->second;
    }
    std::lock_guard lock(services->mutex);
    return services->link;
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
    std::shared_ptr<JobQueue> jobs;
    std::shared_ptr<ServiceLink> link;
    {
        std::lock_guard lock(services->mutex);
        jobs = services->jobs;
        link = services->link;
    }
    if (jobs)
        jobs->stop();
    if (link)
        link->stop();
    std::lock_guard lock(g_servicesMutex);
    g_services.erase(&instance);
}

}  // namespace localdb
