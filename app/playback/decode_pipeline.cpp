#include "playback/decode_pipeline.h"

#include <algorithm>
#include <array>

#include "playback/decode_request.h"
#include "playback/decompression_thread.h"
#include "playback/worker_handoff.h"

namespace vp::playback {

// The objects of one playback, from start to the worker's end.
struct DecodePipeline::Playback {
    Playback(std::FILE* openFile, std::function<void()> wake, const DecoderEntryPoints& decoders)
        : file(openFile), handoff(std::move(wake)), worker(request, pcm, handoff, decoders) {}
    ~Playback() { std::fclose(file); }

    std::FILE* file;
    DecodeRequest request;
    PcmBlock pcm;
    std::array<std::uint8_t, kReadBufferSize> readBuffer{};
    WorkerHandoff handoff;
    CDecompressionThread worker;
};

DecodePipeline::DecodePipeline(MessageQueue& queue, WaveOut& waveOut, PipelineListener& listener,
                               const DecoderEntryPoints& decoders)
    : queue_(queue), waveOut_(waveOut), listener_(listener), decoders_(decoders) {}

DecodePipeline::~DecodePipeline() {
    shutdown();
}

bool DecodePipeline::start(const std::filesystem::path& path, int mode, std::int64_t position) {
    // Only the speech modes have a block size to feed.
    const PlaybackMode* row = FindPlaybackMode(mode);
    if (!IsPlayableMode(mode)) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::fseek(file, 0, SEEK_END);
    length_ = std::max<std::int64_t>(ftello(file), 0);
    // A position past the end (the file shrank since it was chosen) plays nothing.
    position_ = std::clamp<std::int64_t>(position, kDataStart, std::max(length_, kDataStart));
    fseeko(file, static_cast<off_t>(std::min(position_, length_)), SEEK_SET);
    remaining_ = std::max<std::int64_t>(length_ - position_, 0);
    mode_ = mode;
    blockBytes_ = std::min<int>(row->blockBytes, static_cast<int>(kReadBufferSize));

    playback_ = std::make_unique<Playback>(file, wake_, decoders_);
    playback_->request.mode = static_cast<std::uint16_t>(mode);
    playing_ = false;
    paused_ = false;

    // The decoder is initialised here, on the window thread, before the
    // worker first runs; then the worker waits for its first block.
    playback_->worker.initDecoder();
    playback_->worker.start();
    startFeedTimer();  // the decoder is ready

    waveOut_.open(row->sampleRate);
    playing_ = true;
    return true;
}

void DecodePipeline::pause() {
    playing_ = false;
    queue_.stopTimer(kFeedTimerId);
    waveOut_.pause();
    paused_ = true;
}

void DecodePipeline::resume() {
    paused_ = false;
    startFeedTimer();
    waveOut_.restart();
    playing_ = true;
}

bool DecodePipeline::stop() {
    if (playback_ == nullptr) {
        return false;
    }
    if (paused_) {
        resume();
    } else if (!playing_) {
        // Draining the end of the recording: the sound stops now rather than
        // when the drain watch would have ended it.
        queue_.stopTimer(kFeedTimerId);
    }
    playback_->request.stopFlag = 1;
    playback_->handoff.resume();
    return true;
}

std::uint32_t DecodePipeline::seekToSlider(int slider) {
    const std::uint32_t aligned = AlignedOffset(mode_, SliderOffset(length_, slider));
    position_ = kDataStart + aligned;
    if (length_ > kDataStart && playback_ != nullptr) {
        fseeko(playback_->file, static_cast<off_t>(position_), SEEK_SET);
        remaining_ = std::max<std::int64_t>(length_ - position_, 0);
    }
    return aligned;
}

void DecodePipeline::serviceWorker() {
    if (playback_ == nullptr) {
        return;
    }
    switch (playback_->handoff.take()) {
        case WorkerHandoff::Message::BlockDecoded:
            onBlockDecoded();
            break;
        case WorkerHandoff::Message::Finished:
            finishPlayback();
            break;
        case WorkerHandoff::Message::None:
            break;
    }
}

void DecodePipeline::settleWorker() {
    if (playback_ != nullptr) {
        playback_->handoff.waitWhileWorking();
        serviceWorker();
    }
}

void DecodePipeline::shutdown() {
    if (playback_ == nullptr) {
        return;
    }
    playback_->request.stopFlag = 1;
    playback_->handoff.resume();
    while (playback_ != nullptr) {
        settleWorker();
    }
}

void DecodePipeline::startFeedTimer() {
    if (!queue_.timerActive(kFeedTimerId)) {
        queue_.startTimer(kFeedTimerId, kFeedPeriodMs, [this] { onFeedTick(); });
    }
}

void DecodePipeline::onFeedTick() {
    // What the worker handed back is taken before the tick, as a window takes
    // sent messages before its timer messages.
    serviceWorker();
    if (playback_ == nullptr) {
        return;
    }
    if (playing_) {
        if (waveOut_.blocksInFlight() < kMaxBlocksInFlight && playback_->request.stopFlag == 0 &&
            playback_->handoff.waitingForTurn()) {
            feedBlock();
        }
        resetDrainWatch();
    } else {
        drainWatch();
    }
}

void DecodePipeline::feedBlock() {
    waveOut_.setVolumeGain(volumeGain_);
    if (remaining_ <= 0) {
        playing_ = false;
        listener_.onEndOfRecording();
        return;
    }
    listener_.onFeedPosition(position_, length_);
    if (playback_ == nullptr) {
        return;  // the listener ended the playback
    }
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(blockBytes_, remaining_));
    const std::size_t read = std::fread(playback_->readBuffer.data(), 1, wanted, playback_->file);
    position_ += static_cast<std::int64_t>(read);
    // A short read is the end of the file (it was cut while playing): what was
    // read still plays, and the next feed ends the recording.
    remaining_ = read < wanted ? 0 : remaining_ - static_cast<std::int64_t>(read);

    playback_->request.byteCount = static_cast<std::uint16_t>(read);
    playback_->request.data = playback_->readBuffer.data();
    waveOut_.raiseBlocksInFlight();
    playback_->handoff.resume();
}

// After the end of the recording: wait until the wave output has played every
// block (or has stopped returning them), then tell the worker to finish.
void DecodePipeline::drainWatch() {
    const int count = waveOut_.blocksInFlight();
    if (lastCountSeen_ == count) {
        ++repeats_;
        if (repeats_ > (count == 0 ? kDrainedTicks : kStalledDeviceTicks)) {
            queue_.stopTimer(kFeedTimerId);
            playback_->request.stopFlag = 1;
            playback_->handoff.resume();
        }
    } else {
        lastCountSeen_ = count;
        repeats_ = 0;
    }
}

void DecodePipeline::resetDrainWatch() {
    lastCountSeen_.reset();
    repeats_ = 0;
}

// The worker waits for its next turn while the window thread queues its block.
void DecodePipeline::onBlockDecoded() {
    waveOut_.write(playback_->pcm.samples.data(), std::size_t{playback_->pcm.sampleCount} * 2);
    if (playback_->request.stopFlag != 0) {
        // Told to stop while it was decoding: its next turn ends it.
        playback_->handoff.resume();
    }
}

void DecodePipeline::finishPlayback() {
    playback_->worker.join();
    queue_.stopTimer(kFeedTimerId);
    waveOut_.close();
    playback_.reset();  // closes the file
    playing_ = false;
    paused_ = false;
    resetDrainWatch();
    listener_.onPlaybackFinished();
}

}  // namespace vp::playback
