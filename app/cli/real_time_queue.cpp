/*
 * Runs a MessageQueue on the steady clock, counting milliseconds from construction. Posted actions
 * run in batches until none remain. runUntil then repeatedly picks the timer due soonest, sleeps
 * until it is due, sets its next due time one period from now, runs its tick, and drains any posts
 * before checking the caller's condition again.
 */
#include "real_time_queue.h"

#include <limits>
#include <thread>

namespace vp::cli {

RealTimeQueue::RealTimeQueue() : start_(std::chrono::steady_clock::now()) {}

std::int64_t RealTimeQueue::nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
}

void RealTimeQueue::startTimer(int id, int periodMs, Action onTick) {
    // A period below 1 ms becomes 1, so every tick moves its timer's due time forward.
    const int period = periodMs < 1 ? 1 : periodMs;
    timers_[id] = Timer{period, nowMs() + period, std::move(onTick)};
}

void RealTimeQueue::runPosted() {
    while (!posted_.empty()) {
        std::vector<Action> batch;
        // Swapping the batch out lets actions post more; those run in the next pass of the while
        // loop.
        batch.swap(posted_);
        for (Action& action : batch) {
            action();
        }
    }
}

void RealTimeQueue::runUntil(const std::function<bool()>& finished) {
    runPosted();
    while (!finished() && !timers_.empty()) {
        auto next = timers_.begin();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.due < next->second.due) {
                next = it;
            }
        }
        const std::int64_t wait = next->second.due - nowMs();
        if (wait > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        }
        next->second.due = nowMs() + next->second.periodMs;
        const Action tick = next->second.onTick;  // the tick may stop or restart its own timer
        tick();
        runPosted();
    }
}

}  // namespace vp::cli
