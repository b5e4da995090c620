// Running the fleet's site operations a bounded number at a time. Each single-site operation waits in
// its own thread's event loop for its exchanges, so each runs in a worker thread of its own (its own
// context, sockets and event loop); the workers take the next job from a shared queue. What a job
// reports comes back to the calling thread as a queued event, so the caller's callbacks run on the
// caller's thread while it waits in its event loop.
#pragma once

#include <cstddef>
#include <functional>

namespace ondrel {

struct FleetJobCallbacks {
    // The job's work, run on a worker thread. Must not touch what the caller's thread owns.
    std::function<void(std::size_t job)> work;
    // On the caller's thread, as a worker takes the job and once its work has returned.
    std::function<void(std::size_t job)> started;
    std::function<void(std::size_t job)> finished;
    // Asked on the caller's thread while it waits: true stops handing out jobs. Jobs already under way
    // finish first.
    std::function<bool()> cancelled;
};

// Runs jobs 0..count-1 in order of their numbers, at most `workers` at a time. Returns once every job
// handed out has finished and no more will be: false when cancelled() stopped the run early.
bool run_fleet_jobs(std::size_t count, int workers, const FleetJobCallbacks& callbacks);

}  // namespace ondrel
