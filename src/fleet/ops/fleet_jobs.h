// Running the fleet's site operations a bounded number at a time. Each single-site operation waits in
// its own thread's event loop for its exchanges, so each runs in a worker thread of its own (its own
// context, sockets and event loop); the workers take the next job from a shared queue. What a job
// reports comes back to the calling thread as a queued event, so the caller's callbacks run on the
// caller's thread while it waits in its event loop. A stopped run reaches the jobs under way too: each
// is told on its own thread, from the wait it is in.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace ondrel {

// What a job's work sees of a stopped run, on the job's own thread.
class FleetJobStop {
public:
    explicit FleetJobStop(const std::atomic<bool>& stopped) : stopped_(stopped) {}
    bool requested() const { return stopped_.load(); }
    // `react` runs on the job's thread, from the event loop it waits in, when the run is stopped; an
    // empty one (or the end of the job) ends that. A stop already requested is not replayed: check
    // requested() after setting it.
    void on_stop(std::function<void()> react) { react_ = std::move(react); }
    // Called on the job's thread by the queued call the stop posts.
    void notify() const {
        if (react_) react_();
    }

private:
    const std::atomic<bool>& stopped_;
    std::function<void()> react_;
};

struct FleetJobCallbacks {
    // The job's work, run on a worker thread. Must not touch what the caller's thread owns.
    std::function<void(std::size_t job, FleetJobStop& stop)> work;
    // On the caller's thread, as a worker takes the job and once its work has returned.
    std::function<void(std::size_t job)> started;
    std::function<void(std::size_t job)> finished;
    // Asked on the caller's thread while it waits: true stops the run. No more jobs are handed out and
    // the jobs under way are told at once (their work ends at its next wait); the run returns when
    // they have.
    std::function<bool()> cancelled;
};

// Runs jobs 0..count-1 in order of their numbers, at most `workers` at a time. Returns once every job
// handed out has finished and no more will be: false when cancelled() stopped the run while jobs were
// under way or not yet started.
bool run_fleet_jobs(std::size_t count, int workers, const FleetJobCallbacks& callbacks);

}  // namespace ondrel
