// The wave output of the player: plays the PCM blocks of one playback.
//
// It applies the volume gain to every sample (clamped to +-32750), copies each
// block into the next of eight buffers in turn and queues it on the device.
// The device's done notices are posted to the owner's message queue, where
// each one lowers the count of blocks in flight that the player raises per
// block it feeds; the player keeps at most eight in flight, so a buffer comes
// round again only after the device has returned it.
//
// A device that cannot be opened (after one retry) does not stop a playback:
// the user is told once, and the blocks are then played silently in real time
// on the owner's clock, so the position and time still move as they would.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/message_queue.h"
#include "platform/prompter.h"
#include "playback/clocked_wave_sink.h"
#include "playback/wave_sink.h"

namespace vp::playback {

class WaveOut {
  public:
    static constexpr int kBufferCount = 8;
    static constexpr std::size_t kBufferSamples = 40'000;  // 80,000 bytes each
    static constexpr float kClampLimit = 32750.0f;
    // Returned by write() when the device refused the block.
    static constexpr int kWriteFailed = 1;

    WaveOut(WaveSink& device, MessageQueue& ownerQueue, Prompter& prompter);
    ~WaveOut();

    WaveOut(const WaveOut&) = delete;
    WaveOut& operator=(const WaveOut&) = delete;

    // Applied to every sample written from now on. A gain that is not a number mutes.
    void setVolumeGain(float gain);
    float volumeGain() const { return gain_; }

    // Opens the device at `sampleRate` (closing a previous open first). False
    // when the device could not be opened; the playback then runs silently.
    bool open(int sampleRate);
    // Queues `byteCount` bytes of 16-bit samples (at most 80,000) in the buffer
    // at the ring position; 0, or kWriteFailed when the device refused the block
    // (the block is dropped and still counts as done).
    int write(const std::int16_t* samples, std::size_t byteCount);
    void pause();
    void restart();
    void close();

    bool isOpen() const { return active_ != nullptr; }
    int ringPosition() const { return ring_; }

    // The player raises the count per block it feeds; done notices lower it.
    int blocksInFlight() const { return blocksInFlight_; }
    void raiseBlocksInFlight() { ++blocksInFlight_; }

  private:
    void postDoneNotice(std::uint32_t session);
    void applyGain(std::span<const std::int16_t> in, std::span<std::int16_t> out) const;
    void tellDeviceUnavailableOnce();

    WaveSink& device_;
    MessageQueue& ownerQueue_;
    Prompter& prompter_;
    ClockedWaveSink silentDevice_;
    WaveSink* active_ = nullptr;

    std::array<std::vector<std::int16_t>, kBufferCount> buffers_;
    int ring_ = 0;
    float gain_ = 1.0f;
    int blocksInFlight_ = 0;
    int rate_ = 0;
    // Each open starts a new session; notices of an earlier one are stale.
    std::uint32_t session_ = 0;
    bool userToldUnavailable_ = false;
    // Posted notices hold a weak reference, so that they do nothing once the
    // wave output is gone.
    std::shared_ptr<WaveOut*> self_;
};

}  // namespace vp::playback
