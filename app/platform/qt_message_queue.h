// The window's message and timer queue on the Qt event loop: posted messages
// are queued calls on the owner's thread, timers are QTimers.
#pragma once

#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

#include "message_queue.h"

namespace vp {

class QtMessageQueue : public MessageQueue {
  public:
    // `context` owns the queue's timers and posted calls: nothing runs after it is gone.
    explicit QtMessageQueue(QObject* context) : context_(context) {}

    void post(Action action) override;
    void startTimer(int id, int periodMs, Action onTick) override;
    void stopTimer(int id) override;
    bool timerActive(int id) const override;
    std::int64_t nowMs() const override;

  private:
    QObject* context_;
    std::map<int, std::unique_ptr<QTimer>> timers_;
};

}  // namespace vp
