#include "playback/wave_out.h"

#include <algorithm>
#include <cmath>

#include "playback/playback_texts.h"

namespace vp::playback {
namespace {

// The timer of the silent fallback device on the owner's queue.
constexpr int kSilentDeviceTimer = 902;

}  // namespace

WaveOut::WaveOut(WaveSink& device, MessageQueue& ownerQueue, Prompter& prompter)
    : device_(device),
      ownerQueue_(ownerQueue),
      prompter_(prompter),
      silentDevice_(ownerQueue, kSilentDeviceTimer),
      self_(std::make_shared<WaveOut*>(this)) {
    for (auto& buffer : buffers_) {
        buffer.assign(kBufferSamples, 0);
    }
}

WaveOut::~WaveOut() {
    close();
}

void WaveOut::setVolumeGain(float gain) {
    gain_ = std::isnan(gain) ? 0.0f : gain;
}

bool WaveOut::open(int sampleRate) {
    close();
    ++session_;
    rate_ = sampleRate;
    ring_ = 0;
    blocksInFlight_ = 0;
    const std::uint32_t session = session_;
    auto notice = [this, session](int) { postDoneNotice(session); };
    bool opened = device_.open(sampleRate, notice) || device_.open(sampleRate, notice);
    if (opened) {
        active_ = &device_;
    } else {
        tellDeviceUnavailableOnce();
        silentDevice_.open(sampleRate, notice);
        active_ = &silentDevice_;
    }
    // Left running with nothing queued.
    active_->pause();
    active_->restart();
    return opened;
}

int WaveOut::write(const std::int16_t* samples, std::size_t byteCount) {
    const std::size_t count = std::min(byteCount / 2, kBufferSamples);
    std::vector<std::int16_t>& buffer = buffers_[static_cast<std::size_t>(ring_)];
    applyGain({samples, count}, {buffer.data(), count});
    if (active_ == nullptr || !active_->write(ring_, {buffer.data(), count})) {
        // A dropped block is done at once: the count of blocks in flight must
        // not keep it, or the player would wait for it for ever.
        postDoneNotice(session_);
        return kWriteFailed;
    }
    ring_ = (ring_ + 1) % kBufferCount;
    return 0;
}

void WaveOut::pause() {
    if (active_ != nullptr) {
        active_->pause();
    }
}

void WaveOut::restart() {
    if (active_ != nullptr) {
        active_->restart();
    }
}

void WaveOut::close() {
    if (active_ != nullptr) {
        active_->reset();
        active_->close();
        active_ = nullptr;
    }
    ++session_;  // whatever the device still reports belongs to the closed session
    blocksInFlight_ = 0;
}

void WaveOut::postDoneNotice(std::uint32_t session) {
    ownerQueue_.post([weak = std::weak_ptr<WaveOut*>(self_), session] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        WaveOut& out = **self;
        if (session == out.session_ && out.blocksInFlight_ > 0) {
            --out.blocksInFlight_;
        }
    });
}

// v = s * gain in single precision; limited to +-32750, else truncated toward zero.
void WaveOut::applyGain(std::span<const std::int16_t> in, std::span<std::int16_t> out) const {
    const float gain = gain_;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const float v = static_cast<float>(in[i]) * gain;
        if (v > kClampLimit) {
            out[i] = 32750;
        } else if (v < -kClampLimit) {
            out[i] = -32750;
        } else {
            out[i] = static_cast<std::int16_t>(v);
        }
    }
}

void WaveOut::tellDeviceUnavailableOnce() {
    if (userToldUnavailable_) {
        return;
    }
    userToldUnavailable_ = true;
    prompter_.tell("", PlayerText(PlayerLabel::SoundDeviceUnavailable), PromptIcon::Exclamation);
}

}  // namespace vp::playback
