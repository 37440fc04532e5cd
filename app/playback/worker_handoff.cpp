/*
 * A five-state machine under one mutex: the window thread moves WaitingForTurn to Working with
 * resume and HandedBack to WaitingForTurn with take, and the worker moves Working to HandedBack or
 * Finished. Each change notifies the condition variable so that the other side's wait checks
 * again.
 */
#include "playback/worker_handoff.h"

namespace vp::playback {

bool WorkerHandoff::resume() {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::WaitingForTurn) {
            return false;
        }
        state_ = State::Working;
    }
    // Notified after the lock is released, so the woken worker does not block at once on the
    // mutex.
    changed_.notify_all();
    return true;
}

WorkerHandoff::Message WorkerHandoff::take() {
    std::lock_guard lock(mutex_);
    switch (state_) {
        case State::HandedBack:
            state_ = State::WaitingForTurn;
            // Taking does not resume the worker; it waits until the next resume().
            return Message::BlockDecoded;
        case State::Finished:
            state_ = State::FinishTaken;
            // FinishTaken makes later take calls return None, so Finished is seen once.
            return Message::Finished;
        default:
            return Message::None;
    }
}

void WorkerHandoff::waitWhileWorking() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return state_ != State::Working; });
}

bool WorkerHandoff::waitingForTurn() const {
    std::lock_guard lock(mutex_);
    return state_ == State::WaitingForTurn;
}

void WorkerHandoff::waitForTurn() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return state_ == State::Working; });
}

void WorkerHandoff::handBack() {
    {
        std::lock_guard lock(mutex_);
        state_ = State::HandedBack;
    }
    changed_.notify_all();
    // Woken after the state change, so the take it triggers finds HandedBack.
    wakeWindowThread();
    waitForTurn();
}

void WorkerHandoff::finish() {
    {
        std::lock_guard lock(mutex_);
        state_ = State::Finished;
    }
    changed_.notify_all();
    wakeWindowThread();
}

void WorkerHandoff::wakeWindowThread() {
    if (wake_) {
        wake_();
    }
}

}  // namespace vp::playback
