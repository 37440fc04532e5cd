// A sound device for tests: plays like ClockedWaveSink on the test's clock and
// keeps a record of everything it was asked to do. It can be told to refuse
// to open or to refuse writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playback/clocked_wave_sink.h"

namespace vp::playback {

class RecordingWaveSink : public ClockedWaveSink {
  public:
    static constexpr int kTimerId = 901;

    struct Written {
        int bufferIndex;
        std::int64_t atMs;
        std::vector<std::int16_t> samples;
    };

    explicit RecordingWaveSink(MessageQueue& queue)
        : ClockedWaveSink(queue, kTimerId), clock_(queue) {}

    bool open(int sampleRate, DoneNotice onDone) override;
    bool write(int bufferIndex, std::span<const std::int16_t> samples) override;
    void pause() override;
    void restart() override;
    void reset() override;
    bool close() override;

    // Failure injection.
    int refuseOpens = 0;  // this many open calls fail
    bool refuseWrites = false;

    // The record.
    std::vector<std::string> calls;  // "open 16000", "pause", "restart", "reset", "close"
    std::vector<Written> written;
    std::vector<int> openedRates;
    // Writes into a buffer the device had not yet returned.
    int overwrittenWhileQueued = 0;
    // Buffers still queued when the device was reset (their sound was cut).
    std::size_t droppedAtReset = 0;

    std::vector<std::int16_t> allSamples() const;

  private:
    MessageQueue& clock_;
};

}  // namespace vp::playback
