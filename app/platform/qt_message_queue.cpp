#include "qt_message_queue.h"

#include <QDateTime>
#include <QMetaObject>

namespace vp {

void QtMessageQueue::post(Action action) {
    QMetaObject::invokeMethod(context_, std::move(action), Qt::QueuedConnection);
}

void QtMessageQueue::startTimer(int id, int periodMs, Action onTick) {
    std::unique_ptr<QTimer>& timer = timers_[id];
    if (timer) {
        // Restarting replaces the old action; the old timer may be the one
        // whose tick is running now, so it is deleted later, not here.
        timer->stop();
        timer.release()->deleteLater();
    }
    timer = std::make_unique<QTimer>();
    timer->setInterval(periodMs < 1 ? 1 : periodMs);
    QObject::connect(timer.get(), &QTimer::timeout, context_, std::move(onTick));
    timer->start();
}

void QtMessageQueue::stopTimer(int id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) {
        return;
    }
    found->second->stop();
    found->second.release()->deleteLater();  // it may be ticking right now
    timers_.erase(found);
}

bool QtMessageQueue::timerActive(int id) const {
    return timers_.contains(id);
}

std::int64_t QtMessageQueue::nowMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace vp
