/*
 * Wraps a libsoxr handle for a single channel of float samples. Process feeds input in bounded
 * pieces and appends what comes out, and Flush then drains what the filter still holds. Equal
 * rates copy samples through without libsoxr. When libsoxr rejects the rates the handle is
 * dropped, ok() turns false and both calls append nothing.
 */
#include "resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace vp::transfer {

namespace {

constexpr std::size_t kFlushChunk = 4096;
// Output room asked for at a time: steep upsampling takes its input in
// correspondingly small pieces.
constexpr double kOutputChunk = 65536.0;

}  // namespace

Resampler::Resampler(double input_rate, double output_rate)
    : passthrough_(input_rate == output_rate), ratio_(output_rate / input_rate) {
    if (passthrough_) {
        return;
    }
    // libsoxr's defaults are what we want: 32-bit float samples in and out,
    // its high-quality setting.
    soxr_error_t error = nullptr;
    soxr_ = soxr_create(input_rate, output_rate, 1, &error, nullptr, nullptr, nullptr);
    if (error != nullptr) {
        soxr_delete(soxr_);
        soxr_ = nullptr;
    }
}

Resampler::~Resampler() {
    soxr_delete(soxr_);
}

void Resampler::Process(std::span<const float> input, std::vector<float>& output) {
    if (passthrough_) {
        output.insert(output.end(), input.begin(), input.end());
        return;
    }
    if (soxr_ == nullptr) {
        return;
    }
    // Input per call is sized so that its output is about kOutputChunk samples, and at least 1
    // sample whatever the ratio. At ratio 4 (8 kHz to 32 kHz) that is 16,384 input samples.
    const auto piece = static_cast<std::size_t>(std::max(1.0, kOutputChunk / ratio_));
    std::size_t consumed = 0;
    while (consumed < input.size()) {
        const std::size_t offered = std::min(piece, input.size() - consumed);
        // Room is the expected output plus 64 spare samples, 65,600 for 16,384 samples at ratio 4.
        // The vector is shrunk to what was actually produced right after the call.
        const std::size_t room = static_cast<std::size_t>(std::ceil(offered * ratio_)) + 64;
        const std::size_t start = output.size();
        output.resize(start + room);
        std::size_t used = 0;
        std::size_t produced = 0;
        soxr_process(soxr_, input.data() + consumed, offered, &used, output.data() + start, room,
                     &produced);
        output.resize(start + produced);
        consumed += used;
        if (used == 0 && produced == 0) {
            break;  // the resampler takes nothing more; never spin
        }
    }
}

void Resampler::Flush(std::vector<float>& output) {
    if (passthrough_ || soxr_ == nullptr) {
        return;
    }
    for (;;) {
        const std::size_t start = output.size();
        output.resize(start + kFlushChunk);
        std::size_t produced = 0;
        // Null input tells libsoxr the stream has ended; the loop repeats until a call produces
        // nothing.
        soxr_process(soxr_, nullptr, 0, nullptr, output.data() + start, kFlushChunk, &produced);
        output.resize(start + produced);
        if (produced == 0) {
            return;
        }
    }
}

}  // namespace vp::transfer
