/*
 * Simulates timers and posted messages on a virtual clock. startTimer records a due time.
 * advance() fires due timers in time order and drains the posted messages after each one.
 * runUntilIdle() steps the clock one millisecond at a time.
 */
#include "manual_message_queue.h"

#include <limits>

namespace vp {

void ManualMessageQueue::startTimer(int id, int periodMs, Action onTick) {
    // The 1 ms floor makes each fired timer's due time move forward, so the loop in advance()
    // ends.
    const int period = periodMs < 1 ? 1 : periodMs;
    timers_[id] = Timer{period, now_ + period, std::move(onTick)};
}

int ManualMessageQueue::runPending(int limit) {
    int ran = 0;
    while (!posted_.empty() && ran < limit) {
        Action action = std::move(posted_.front());
        posted_.pop_front();
        action();
        ++ran;
    }
    return ran;
}

void ManualMessageQueue::advance(std::int64_t ms) {
    // With a 100 ms timer started at 0, advance(250) fires it at 100 and 200 and leaves the clock
    // at 250.
    const std::int64_t end = now_ + ms;
    runPending();
    for (;;) {
        // The earliest due timer (lowest id first on a tie, as a message queue would).
        int nextId = 0;
        std::int64_t nextDue = std::numeric_limits<std::int64_t>::max();
        for (const auto& [id, timer] : timers_) {
            if (timer.due < nextDue) {
                nextDue = timer.due;
                nextId = id;
            }
        }
        if (nextDue > end) {
            break;
        }
        now_ = nextDue;
        Timer& timer = timers_[nextId];
        timer.due += timer.periodMs;
        // The due time is already moved on, so a restart inside the tick replaces it; the copy
        // keeps the callback alive if the tick erases the entry.
        Action tick = timer.onTick;  // the tick may stop or restart its own timer
        tick();
        runPending();
    }
    now_ = end;
}

void ManualMessageQueue::runUntilIdle(std::int64_t maxMs) {
    const std::int64_t end = now_ + maxMs;
    runPending();
    while (!idle() && now_ < end) {
        advance(1);
    }
}

}  // namespace vp
