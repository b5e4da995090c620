#include "fleet/ops/fleet_jobs.h"

#include <QObject>
#include <QThread>
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "core/ops/event_pump.h"

namespace ondrel {
namespace {

struct Report {
    enum Kind { Started, Finished, WorkerDone } kind;
    std::size_t job = 0;
};

// A worker as the stop reaches it: an object living in the worker's thread, whose queued call runs
// there from the loop the job waits in, and the stop the worker's jobs see.
struct WorkerContact {
    QObject* receiver = nullptr;
    const FleetJobStop* stop = nullptr;
};

}  // namespace

bool run_fleet_jobs(std::size_t count, int workers, const FleetJobCallbacks& callbacks) {
    auto is_cancelled = [&] { return callbacks.cancelled && callbacks.cancelled(); };
    if (count == 0) return !is_cancelled();
    const std::size_t threads = std::min(count, static_cast<std::size_t>(std::max(1, workers)));

    // Shared with the workers: the next job to hand out, whether the run was stopped, the reports not
    // yet taken and the workers to tell of a stop. A report is queued under the mutex, so what the job
    // wrote before it is seen by this thread when it takes the report; an empty event then wakes this
    // thread's loop.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex reports_mutex;
    std::vector<Report> reports;
    std::mutex contacts_mutex;
    std::vector<WorkerContact> contacts;
    QObject receiver;
    auto report = [&](Report r) {
        {
            std::lock_guard<std::mutex> hold(reports_mutex);
            reports.push_back(r);
        }
        QMetaObject::invokeMethod(&receiver, [] {}, Qt::QueuedConnection);
    };

    auto worker = [&] {
        QObject contact;
        FleetJobStop job_stop(stop);
        {
            std::lock_guard<std::mutex> hold(contacts_mutex);
            contacts.push_back({&contact, &job_stop});
        }
        while (!stop.load()) {
            const std::size_t job = next.fetch_add(1);
            if (job >= count) break;
            report({Report::Started, job});
            callbacks.work(job, job_stop);
            job_stop.on_stop({});
            report({Report::Finished, job});
        }
        {
            // Gone from the list before the object goes: a stop posts to listed objects only, and the
            // object's end discards a call still queued for it.
            std::lock_guard<std::mutex> hold(contacts_mutex);
            std::erase_if(contacts, [&](const WorkerContact& c) { return c.receiver == &contact; });
        }
        report({Report::WorkerDone});
    };
    std::vector<std::unique_ptr<QThread>> pool;
    for (std::size_t i = 0; i < threads; ++i) {
        pool.emplace_back(QThread::create(worker));
        pool.back()->setObjectName(QStringLiteral("fleet job %1").arg(i + 1));
        pool.back()->start();
    }

    std::size_t finished = 0;
    std::size_t workers_done = 0;
    bool cut_short = false;
    std::vector<Report> taken;
    EventPump::wait_until(
        [&] {
            {
                std::lock_guard<std::mutex> hold(reports_mutex);
                taken.swap(reports);
            }
            // Each worker's reports arrive in its order: a job's start before its end.
            for (const Report& r : taken) {
                switch (r.kind) {
                    case Report::Started:
                        if (callbacks.started) callbacks.started(r.job);
                        break;
                    case Report::Finished:
                        ++finished;
                        if (callbacks.finished) callbacks.finished(r.job);
                        break;
                    case Report::WorkerDone:
                        ++workers_done;
                        break;
                }
            }
            taken.clear();
            if (!stop.load() && workers_done < threads && is_cancelled()) {
                cut_short = finished < count;
                stop.store(true);
                std::lock_guard<std::mutex> hold(contacts_mutex);
                for (const WorkerContact& c : contacts) {
                    const FleetJobStop* s = c.stop;
                    QMetaObject::invokeMethod(c.receiver, [s] { s->notify(); }, Qt::QueuedConnection);
                }
            }
            return workers_done == threads;
        },
        -1);
    for (auto& t : pool) t->wait();
    return !cut_short;
}

}  // namespace ondrel
