// A silent sound device that plays its buffers one after another in real time
// on a message queue's clock: a buffer of n samples at rate r is done n / r
// seconds after it started to play. Pause holds the clock, reset drops the
// queue. The wave output falls back on it when no device can be opened, and
// RecordingWaveSink builds on it for tests.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/message_queue.h"
#include "playback/wave_sink.h"

namespace vp::playback {

class ClockedWaveSink : public WaveSink {
  public:
    ClockedWaveSink(MessageQueue& queue, int timerId);
    ~ClockedWaveSink() override;

    bool open(int sampleRate, DoneNotice onDone) override;
    bool write(int bufferIndex, std::span<const std::int16_t> samples) override;
    void pause() override;
    void restart() override;
    void reset() override;
    bool close() override;

    // Each buffer takes this much longer to play than its samples last (a
    // slow or jittery device).
    void setExtraMsPerBuffer(int ms) { extraMs_ = ms; }

    bool isOpen() const { return open_; }
    bool isPaused() const { return paused_; }
    int sampleRate() const { return rate_; }
    std::size_t queuedBuffers() const { return queue_.size(); }
    bool isQueued(int bufferIndex) const;

  private:
    struct Queued {
        int bufferIndex;
        std::int64_t samplesLeft;
    };

    void dropQueue();
    void playHead();
    void headDone();
    void holdHead();

    MessageQueue& clock_;
    int timerId_;
    DoneNotice onDone_;
    std::deque<Queued> queue_;
    int rate_ = 0;
    bool open_ = false;
    bool paused_ = false;
    int extraMs_ = 0;
    std::int64_t headStartedMs_ = 0;
};

}  // namespace vp::playback
