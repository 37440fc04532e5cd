/*
 * Runs posted actions as queued calls on the context object and keeps one QTimer per id. A timer
 * is created on its first start and reused after that. nowMs counts from construction.
 */
#include "qt_message_queue.h"

#include <QMetaObject>

namespace vp {

QtMessageQueue::QtMessageQueue(QObject* context) : context_(context) {
    clock_.start();
}

QtMessageQueue::~QtMessageQueue() = default;

void QtMessageQueue::post(Action action) {
    QMetaObject::invokeMethod(context_, std::move(action), Qt::QueuedConnection);
}

void QtMessageQueue::startTimer(int id, int periodMs, Action onTick) {
    Timer& entry = timers_[id];
    if (!entry.timer) {
        entry.timer = std::make_unique<QTimer>();
        entry.timer->setTimerType(Qt::PreciseTimer);
        // The connection context is context_, so ticks stop arriving once that object is
        // destroyed.
        QObject::connect(entry.timer.get(), &QTimer::timeout, context_, [this, id] {
            // The tick may stop or restart its own timer: run a copy.
            const auto found = timers_.find(id);
            // The isActive check drops a timeout already queued before stopTimer.
            if (found != timers_.end() && found->second.timer->isActive()) {
                Action tick = found->second.onTick;
                tick();
            }
        });
    }
    entry.onTick = std::move(onTick);
    // Periods below 1 ms, zero or negative included, are raised to 1 ms.
    entry.timer->start(periodMs < 1 ? 1 : periodMs);
}

void QtMessageQueue::stopTimer(int id) {
    const auto found = timers_.find(id);
    if (found != timers_.end()) {
        found->second.timer->stop();
    }
}

bool QtMessageQueue::timerActive(int id) const {
    const auto found = timers_.find(id);
    return found != timers_.end() && found->second.timer->isActive();
}

}  // namespace vp
