#include "app/ops/event_pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace ondrel {

bool EventPump::wait_until(const std::function<bool()>& done, int timeout_ms) {
    if (done()) return true;
    QDeadlineTimer deadline = timeout_ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeout_ms);
    // A timer at the deadline wakes the blocked loop when no other event comes.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    if (timeout_ms >= 0) wake.start(timeout_ms);
    QEventLoop loop;
    while (!done()) {
        if (deadline.hasExpired()) return done();
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return true;
}

void EventPump::process_pending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace ondrel
