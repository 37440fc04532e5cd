// A message queue for tests: nothing runs until the test pumps it, and time
// moves only when the test advances the virtual clock.
#pragma once

#include <deque>
#include <cstdint>
#include <map>

#include "message_queue.h"

namespace vp {

class ManualMessageQueue : public MessageQueue {
public:
    void post(Action action) override { posted_.push_back(std::move(action)); }
    void startTimer(int id, int periodMs, Action onTick) override;
    void stopTimer(int id) override { timers_.erase(id); }
    bool timerActive(int id) const override { return timers_.contains(id); }
    std::int64_t nowMs() const override { return now_; }

    // Runs posted messages (and the ones they post) until none is left;
    // returns how many ran. Stops after `limit` to catch endless loops.
    int runPending(int limit = 1'000'000);

    // Moves the clock forward by `ms`, firing each timer tick in time order
    // and running the messages each tick posts.
    void advance(std::int64_t ms);

    // Advances until no timer is active and nothing is posted, or `maxMs` passed.
    void runUntilIdle(std::int64_t maxMs = 60'000);

    bool idle() const { return posted_.empty() && timers_.empty(); }

private:
    struct Timer {
        int periodMs = 1;
        std::int64_t due = 0;
        Action onTick;
    };

    std::deque<Action> posted_;
    std::map<int, Timer> timers_;
    std::int64_t now_ = 0;
};

}  // namespace vp
