#include "core/ops/event_pump.h"
#include "core/ops/event_pump_skip.h"
#include "core/ops/idle_skip_hold.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/ticks.h"

namespace ondrel {
namespace {

// The wake-up timers of the waits in progress (nested waits stack up): their own firing is not
// activity of the process. Each thread waits in its own loop (the fleet's sites run on worker
// threads), so each keeps its own stack.
std::vector<const QObject*>& wake_timers() {
    thread_local std::vector<const QObject*> timers;
    return timers;
}

class WakeTimerMark {
public:
    explicit WakeTimerMark(const QObject* timer) { wake_timers().push_back(timer); }
    ~WakeTimerMark() { wake_timers().pop_back(); }
    WakeTimerMark(const WakeTimerMark&) = delete;
    WakeTimerMark& operator=(const WakeTimerMark&) = delete;
};

// Notes when the process last handled an event other than a wait's own wake-up.
class ActivityWatch : public QObject {
public:
    ActivityWatch() { since_.start(); }
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const auto& timers = wake_timers();
        if (event->type() != QEvent::Timer || std::find(timers.begin(), timers.end(), receiver) == timers.end())
            since_.start();
        return false;
    }
    qint64 idle_ms() const { return since_.elapsed(); }

private:
    QElapsedTimer since_;
};

struct IdleSkip {
    int idle_ms = 0;
    std::function<void(std::uint32_t)> skip;
    std::unique_ptr<ActivityWatch> watch;
    int holds = 0;  // peers in other processes at work (hold_idle_wait_skip)
};

IdleSkip& idle_skip() {
    static IdleSkip s;
    return s;
}

// The watch on the application's events, installed once an application object exists. It sees the
// main thread's events only, so a wait on another thread (a fleet site's) never skips.
ActivityWatch* activity_watch() {
    IdleSkip& s = idle_skip();
    if (!s.skip || !QCoreApplication::instance()) return nullptr;
    if (QThread::currentThread() != QCoreApplication::instance()->thread() || s.holds > 0) return nullptr;
    if (!s.watch) {
        s.watch = std::make_unique<ActivityWatch>();
        QCoreApplication::instance()->installEventFilter(s.watch.get());
    }
    return s.watch.get();
}

}  // namespace

bool EventPump::wait_until(const std::function<bool()>& done, int timeout_ms) {
    if (done()) return true;
    const std::uint32_t start = tick_ms();
    QElapsedTimer began;
    began.start();
    // A timer at the deadline (or at the end of the idle spell a test lets pass) wakes the blocked
    // loop when no other event comes.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    WakeTimerMark mark(&wake);
    QEventLoop loop;
    while (!done()) {
        if (timeout_ms >= 0) {
            std::int64_t left = std::int64_t{timeout_ms} - elapsed_ms(start);
            if (left <= 0) return done();
            if (ActivityWatch* watch = activity_watch()) {
                const IdleSkip& s = idle_skip();
                const qint64 idle = std::min(watch->idle_ms(), began.elapsed());
                if (idle >= s.idle_ms) {
                    // Once per idle spell: the deadline is then re-checked on the moved tick source.
                    const auto skip = s.skip;  // it may be replaced while it runs
                    skip(static_cast<std::uint32_t>(left));
                    began.start();
                    continue;
                }
                left = std::min<std::int64_t>(left, s.idle_ms - idle);
            }
            wake.start(static_cast<int>(left));
        }
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return true;
}

void EventPump::process_pending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void hold_idle_wait_skip(bool hold) {
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) return;
    idle_skip().holds = std::max(0, idle_skip().holds + (hold ? 1 : -1));
}

void set_idle_wait_skip(int idle_ms, std::function<void(std::uint32_t)> skip) {
    IdleSkip& s = idle_skip();
    s.idle_ms = std::max(0, idle_ms);
    s.skip = std::move(skip);
    if (!s.skip) s.watch.reset();
}

}  // namespace ondrel
