/*
 * Times queued buffers on the message queue instead of playing them: only the head buffer has a
 * running timer, sized from its samples and the rate. When it fires, the next buffer's timer
 * starts and the done notice names the finished buffer. Pause keeps the head's unplayed samples,
 * and restart times just those.
 */
#include "playback/clocked_wave_sink.h"

#include <algorithm>

namespace vp::playback {

ClockedWaveSink::ClockedWaveSink(MessageQueue& queue, int timerId)
    : clock_(queue), timerId_(timerId) {}

ClockedWaveSink::~ClockedWaveSink() {
    if (clock_.timerActive(timerId_)) {
        clock_.stopTimer(timerId_);
    }
}

bool ClockedWaveSink::open(int sampleRate, DoneNotice onDone) {
    dropQueue();
    // Rates of zero or less become 1, so the divisions in playHead and holdHead stay defined.
    rate_ = sampleRate > 0 ? sampleRate : 1;
    onDone_ = std::move(onDone);
    open_ = true;
    paused_ = false;
    return true;
}

bool ClockedWaveSink::write(int bufferIndex, std::span<const std::int16_t> samples) {
    if (!open_) {
        return false;
    }
    queue_.push_back({bufferIndex, static_cast<std::int64_t>(samples.size())});
    // Only a buffer that reaches an empty queue starts the clock; headDone chains the ones behind
    // it.
    if (queue_.size() == 1 && !paused_) {
        playHead();
    }
    return true;
}

void ClockedWaveSink::pause() {
    if (!open_ || paused_) {
        return;
    }
    holdHead();
    paused_ = true;
}

void ClockedWaveSink::restart() {
    if (!open_ || !paused_) {
        return;
    }
    paused_ = false;
    playHead();
}

void ClockedWaveSink::reset() {
    dropQueue();
}

bool ClockedWaveSink::close() {
    dropQueue();
    open_ = false;
    onDone_ = nullptr;
    return true;
}

bool ClockedWaveSink::isQueued(int bufferIndex) const {
    return std::any_of(queue_.begin(), queue_.end(), [bufferIndex](const Queued& queued) {
        return queued.bufferIndex == bufferIndex;
    });
}

void ClockedWaveSink::dropQueue() {
    clock_.stopTimer(timerId_);
    queue_.clear();
}

// Starts the clock on the buffer at the head of the queue.
void ClockedWaveSink::playHead() {
    if (queue_.empty()) {
        clock_.stopTimer(timerId_);
        return;
    }
    headStartedMs_ = clock_.nowMs();
    // Rounds up: 441 samples at 44100 Hz give (441000 + 44099) / 44100 = 10 ms, and one sample at
    // 8000 Hz gives 1 ms.
    const std::int64_t ms = (queue_.front().samplesLeft * 1000 + rate_ - 1) / rate_ + extraMs_;
    clock_.startTimer(timerId_, static_cast<int>(std::max<std::int64_t>(ms, 0)),
                      [this] { headDone(); });
}

void ClockedWaveSink::headDone() {
    const int bufferIndex = queue_.front().bufferIndex;
    queue_.pop_front();
    // The next buffer starts before the notice, so a write made from inside the notice either
    // queues behind it or starts itself if the queue emptied, and the head is never timed twice.
    playHead();
    if (onDone_) {
        onDone_(bufferIndex);
    }
}

// Pausing keeps what is left of the head buffer.
void ClockedWaveSink::holdHead() {
    clock_.stopTimer(timerId_);
    if (queue_.empty()) {
        return;
    }
    // 300 ms into a buffer at 8000 Hz means 2400 samples played; the clamp covers extra delay that
    // runs past the buffer's end.
    const std::int64_t played = (clock_.nowMs() - headStartedMs_) * rate_ / 1000;
    queue_.front().samplesLeft = std::max<std::int64_t>(queue_.front().samplesLeft - played, 0);
}

}  // namespace vp::playback
