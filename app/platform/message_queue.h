// A window's message and timer queue: messages posted to run after what is
// already pending, and timers identified by number that tick until stopped.
// Step machines (the copy sequencer, the flash writer, the player's feed)
// run on it so that the window stays responsive without further threads.
// The windows use the Qt event loop; tests use ManualMessageQueue and pump it
// by hand on a virtual clock.
#pragma once

#include <cstdint>
#include <functional>

namespace vp {

class MessageQueue {
public:
    using Action = std::function<void()>;

    virtual ~MessageQueue() = default;

    // Runs `action` once the messages already queued have run.
    virtual void post(Action action) = 0;

    // Starts (or restarts with a new period) timer `id`; `onTick` runs every
    // `periodMs` milliseconds until stopTimer(id).
    virtual void startTimer(int id, int periodMs, Action onTick) = 0;
    virtual void stopTimer(int id) = 0;
    virtual bool timerActive(int id) const = 0;

    // Milliseconds on this queue's clock.
    virtual std::int64_t nowMs() const = 0;
};

}  // namespace vp
