#pragma once
// What an open instance runs for all its sessions in this process: database pipes and the
// job queue. Made on first use, stopped when the instance is closed.
#include "localdb/instance/pipes.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace localdb {

class InstanceImpl;
class JobQueue;

struct InstanceServices {
    PipeStore pipes;
    std::mutex mutex;  // guards `jobs`
    std::shared_ptr<JobQueue> jobs;
    std::atomic<bool> stopping{false};
};

// Shared so that a session waiting on a pipe keeps them while the instance closes.
std::shared_ptr<InstanceServices> servicesOf(InstanceImpl &instance);
// Stops the job queue (breaking running jobs and waiting for them), wakes pipe waiters and
// forgets the instance's services. Called when the instance closes.
void stopServices(InstanceImpl &instance);
// stopServices for every instance, and no job queue starts afterwards: the process is ending.
// Runs on its own at exit (std::atexit, registered with the first services).
void stopEveryInstanceServices();

}  // namespace localdb
