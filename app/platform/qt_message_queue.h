// A window's message and timer queue on the Qt event loop: posted actions run
// as queued calls on the context object's thread, timers are QTimers. Posted
// actions still pending when the context object goes away are dropped.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>

#include "message_queue.h"

namespace vp {

class QtMessageQueue : public MessageQueue {
  public:
    explicit QtMessageQueue(QObject* context);
    ~QtMessageQueue() override;

    void post(Action action) override;
    void startTimer(int id, int periodMs, Action onTick) override;
    void stopTimer(int id) override;
    bool timerActive(int id) const override;
    std::int64_t nowMs() const override { return clock_.elapsed(); }

  private:
    struct Timer {
        std::unique_ptr<QTimer> timer;
        Action onTick;
    };

    QObject* context_;
    std::map<int, Timer> timers_;
    QElapsedTimer clock_;
};

}  // namespace vp
