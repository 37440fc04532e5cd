// Strict alternation between a window thread and one decode worker.
//
// The worker starts waiting for its turn (it is created suspended). The window
// thread gives it a turn with resume(); the worker does one piece of work and
// hands the result back with handBack(), which blocks until the window thread
// has taken it (take()) and given a new turn. At its end the worker calls
// finish(). Everything the two threads share is written before resume() or
// handBack() and read after the matching wait, so the hand-off's own mutex
// orders every access: the two threads never run on shared data at once.
//
// The worker tells the window thread that something was handed back through
// `wake`, which must be safe to call from any thread (the windows post an
// event to themselves); without one, the window thread waits or polls.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace vp::playback {

class WorkerHandoff {
  public:
    enum class Message { None, BlockDecoded, Finished };

    explicit WorkerHandoff(std::function<void()> wake = {}) : wake_(std::move(wake)) {}

    // Window thread. Gives the worker its next turn; false when the worker is
    // not waiting for one (it is still working, has handed something back
    // that was not taken yet, or has finished).
    bool resume();
    // Window thread. Takes what the worker handed back: BlockDecoded leaves the
    // worker waiting for its next turn; Finished is reported once.
    Message take();
    // Window thread. Blocks while the worker is working.
    void waitWhileWorking();
    // Window thread. True while the worker is waiting for a turn.
    bool waitingForTurn() const;

    // Worker thread.
    void waitForTurn();
    void handBack();  // blocks until the next turn
    void finish();

  private:
    enum class State { WaitingForTurn, Working, HandedBack, Finished, FinishTaken };

    void wakeWindowThread();

    std::function<void()> wake_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::WaitingForTurn;
};

}  // namespace vp::playback
