#pragma once
// What an open instance runs for all its sessions: database pipes, the job queue and the
// link to the instance's other processes (instance/service_host.h). Made at the first logon,
// stopped when the instance is closed. Pipes and the queue serve only while this process is
// the instance's service host; otherwise the link forwards to the host.
#include "localdb/instance/pipes.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace localdb {

class InstanceImpl;
class JobQueue;
class ServiceLink;
class SessionImpl;

struct InstanceServices {
    PipeStore pipes;
    std::mutex mutex;  // guards `jobs` and `link`
    std::mutex linkStart;  // one logon at a time finds or becomes the host
    std::shared_ptr<JobQueue> jobs;
    std::shared_ptr<ServiceLink> link;
    std::atomic<bool> stopping{false};
};

// Shared so that a session waiting on a pipe keeps them while the instance closes.
std::shared_ptr<InstanceServices> servicesOf(InstanceImpl &instance);
// The link of the session's instance, made (and the host found or become) on first use.
std::shared_ptr<ServiceLink> serviceLink(SessionImpl &session);
// The link once a session has made it; null before.
std::shared_ptr<ServiceLink> existingLink(InstanceImpl &instance);
// Stops the job queue (breaking running jobs and waiting for them), wakes pipe waiters,
// leaves the other processes and forgets the instance's services. Called when the instance
// closes.
void stopServices(InstanceImpl &instance);
// stopServices for every instance, and no job queue starts afterwards: the process is ending.
// Runs at the end of a program's ServiceThreads (localdb.h), and on its own at exit
// (std::atexit, registered with the first services) for a program that calls exit().
void stopEveryInstanceServices();

}  // namespace localdb
