// The decode pipeline of the player: everything between the recording file
// and the wave output.
//
// On the window thread a 50 ms feed timer reads the file block by block and
// hands each block to the decode worker (CDecompressionThread), keeping at
// most eight blocks in flight on the wave output. The worker decodes one block
// per turn and hands the PCM back; the window thread queues it on the wave
// output. At the end of the file the timer turns into the drain watch, which
// lets the queued sound play out before it tells the worker to finish. When
// the worker has released its decoder the pipeline cleans up and tells its
// listener.
//
// All calls are made on the window thread. The worker reaches the window
// thread only through the hand-off: the wake function (set by the window)
// must lead to serviceWorker() on the window thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/message_queue.h"
#include "playback/decoder_entry_points.h"
#include "playback/playback_modes.h"
#include "playback/wave_out.h"

namespace vp::playback {

// What the pipeline tells the player window.
class PipelineListener {
  public:
    virtual ~PipelineListener() = default;
    // A block is about to be read at file position `position` of a file of `length` bytes.
    virtual void onFeedPosition(std::int64_t position, std::int64_t length) = 0;
    // A feed found no bytes left: the end of the recording was reached.
    virtual void onEndOfRecording() = 0;
    // The worker released its decoder and the playback was cleaned up.
    virtual void onPlaybackFinished() = 0;
};

class DecodePipeline {
  public:
    static constexpr int kFeedTimerId = 100;
    static constexpr int kFeedPeriodMs = 50;
    static constexpr int kMaxBlocksInFlight = 8;
    // The drain watch ends a playback once no block has been in flight for
    // more than this many ticks...
    static constexpr int kDrainedTicks = 5;
    // ...or once the device has not returned a block for more than this many
    // (two seconds, far longer than any block takes to play).
    static constexpr int kStalledDeviceTicks = 40;

    DecodePipeline(MessageQueue& queue, WaveOut& waveOut, PipelineListener& listener,
                   const DecoderEntryPoints& decoders = LinkedDecoders());
    ~DecodePipeline();  // shutdown()

    DecodePipeline(const DecodePipeline&) = delete;
    DecodePipeline& operator=(const DecodePipeline&) = delete;

    // Safe to call from any thread; must lead to serviceWorker() on the window
    // thread. Without one, whoever drives the window thread calls settleWorker().
    void setWorkerWake(std::function<void()> wake) { wake_ = std::move(wake); }

    // Opens `path` (its header already checked) and starts a playback of
    // `mode` at file position `position`. False when the file cannot be
    // opened or the mode is not played.
    bool start(const std::filesystem::path& path, int mode, std::int64_t position);

    void pause();   // playing off, feed timer stopped, device paused, paused on
    void resume();  // paused off, feed timer started, device restarted, playing on
    // Tells the worker to finish (a paused playback is resumed first, a
    // draining one ends its drain watch). False when there is no playback.
    bool stop();

    // Moves to the offset that position slider value `slider` points at,
    // aligned to the mode's granularity; returns that aligned offset.
    std::uint32_t seekToSlider(int slider);

    // The gain the wave output applies from the next block on.
    void setVolumeGain(float gain) { volumeGain_ = gain; }
    float volumeGain() const { return volumeGain_; }

    // Takes what the worker handed back, if anything.
    void serviceWorker();
    // Waits while the worker is decoding, then services it.
    void settleWorker();
    // Stops any playback and waits until it has finished.
    void shutdown();

    bool fileOpen() const { return playback_ != nullptr; }
    bool playing() const { return playing_; }
    bool paused() const { return paused_; }
    int mode() const { return mode_; }
    std::int64_t fileLength() const { return length_; }
    std::int64_t position() const { return position_; }
    void setPosition(std::int64_t position) { position_ = position; }

  private:
    struct Playback;

    void startFeedTimer();
    void onFeedTick();
    void feedBlock();
    void drainWatch();
    void resetDrainWatch();
    void onBlockDecoded();
    void finishPlayback();

    MessageQueue& queue_;
    WaveOut& waveOut_;
    PipelineListener& listener_;
    const DecoderEntryPoints& decoders_;
    std::function<void()> wake_;

    std::unique_ptr<Playback> playback_;
    int mode_ = 0;
    int blockBytes_ = 0;
    std::int64_t length_ = 0;
    std::int64_t position_ = kDataStart;
    std::int64_t remaining_ = 0;
    float volumeGain_ = 1.0f;
    bool playing_ = false;
    bool paused_ = false;

    std::optional<int> lastCountSeen_;
    int repeats_ = 0;
};

}  // namespace vp::playback
