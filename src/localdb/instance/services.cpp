#include "localdb/instance/services.h"

#include "localdb/engine/session_impl.h"
#include "localdb/instance/jobs.h"
#include "localdb/instance/service_host.h"
#include "localdb/instance/thread_guard.h"

#include <cstdlib>

#include <map>
#include <mutex>

namespace localdb {

namespace {

std::mutex g_servicesMutex;
std::map<const InstanceImpl *, std::shared_ptr<InstanceServices>> g_services;
bool g_processEnding = false;  // guarded by g_servicesMutex: no job queue starts any more

// Breaks running jobs and waits for them, wakes pipe waiters, then leaves the instance's other
// processes: a host lets its lock go only once its queue has stopped, so the next host never
// finds a run of this one still going.
void stopJobsAndPipes(InstanceServices &services)
{
    services.stopping = true;
    services.pipes.wakeAll();
    std::shared_ptr<JobQueue> jobs;
    std::shared_ptr<ServiceLink> link;
    {
        std::lock_guard lock(services.mutex);
        jobs = services.jobs;
        link = services.link;
    }
    if (jobs)
        jobs->stop();
    if (link)
        link->stop();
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
        // Registered after the maps above exist, so it runs before they are destroyed. Statics
        // made later (the function table among them) are gone by then: programs stop their
        // jobs earlier, at the end of main (ServiceThreads); this covers a call of exit().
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

std::shared_ptr<ServiceLink> serviceLink(SessionImpl &session)
{
    if (std::shared_ptr<ServiceLink> link = existingLink(session.inst))
        return link;
    std::shared_ptr<InstanceServices> services = servicesOf(session.inst);
    std::lock_guard starting(services->linkStart);
    if (std::shared_ptr<ServiceLink> link = existingLink(session.inst))
        return link;
    if (services->stopping)
        raise(1089);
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
    stopJobsAndPipes(*services);
    std::lock_guard lock(g_servicesMutex);
    g_services.erase(&instance);
}

}  // namespace localdb
