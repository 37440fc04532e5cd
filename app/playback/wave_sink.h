// The sound device under the wave output: open at a rate, queue buffers,
// pause, restart, reset, close, and report each finished buffer.
//
// Implementations: QtAudioWaveSink (the system's default output through Qt
// Multimedia), ClockedWaveSink (silent, plays buffers in real time on a
// window's clock), RecordingWaveSink (the same, keeping every sample, for
// tests) and WavFileSink (writes a WAV file).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace vp::playback {

class WaveSink {
  public:
    // Called on the owner's thread, once per buffer the device has played.
    using DoneNotice = std::function<void(int bufferIndex)>;

    virtual ~WaveSink() = default;

    // Opens the device for 16-bit mono samples at `sampleRate`, running and
    // with nothing queued. False when no device can be had.
    virtual bool open(int sampleRate, DoneNotice onDone) = 0;
    // Queues buffer `bufferIndex`. The samples stay valid and unchanged until
    // the buffer is reported done or the device is reset. False when the
    // device refuses the buffer.
    virtual bool write(int bufferIndex, std::span<const std::int16_t> samples) = 0;
    virtual void pause() = 0;
    virtual void restart() = 0;
    // Stops the sound and drops every queued buffer without reporting it.
    virtual void reset() = 0;
    // Releases the device (after a reset); false when closing failed.
    virtual bool close() = 0;
};

}  // namespace vp::playback
