// A message queue on the real clock for the command-line front end, which has
// no window: it runs posted messages and timer ticks in time order, sleeping
// until the next tick, for as long as the caller wants.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "platform/message_queue.h"

namespace vp::cli {

class RealTimeQueue : public MessageQueue {
  public:
    RealTimeQueue();

    void post(Action action) override { posted_.push_back(std::move(action)); }
    void startTimer(int id, int periodMs, Action onTick) override;
    void stopTimer(int id) override { timers_.erase(id); }
    bool timerActive(int id) const override { return timers_.contains(id); }
    std::int64_t nowMs() const override;

    // Runs messages and ticks until `finished()` is true or nothing is left to run.
    void runUntil(const std::function<bool()>& finished);

  private:
    struct Timer {
        int periodMs = 1;
        std::int64_t due = 0;
        Action onTick;
    };
    void runPosted();

    std::chrono::steady_clock::time_point start_;
    std::vector<Action> posted_;
    std::map<int, Timer> timers_;
};

}  // namespace vp::cli
