// The speech encoder: 16-bit mono PCM in, the coded stream of a "Speech LP",
// "Speech SP" or "Speech HQ" recording out, ready for the recorder and for
// libqsb / libvoka_dec.
//
// It codes by analysis by synthesis against the decoders' exact state: every
// frame it writes is chosen by running the decoders' own steps, and after
// each frame the encoder holds, bit for bit, what a decoder of the stream
// holds. Input must already be at the mode's sampling rate (8,000 or 16,000
// samples a second); app/transfer's audio import resamples anything else.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vp::speech {

enum class SpeechMode {
    kLp,  // "Speech LP": libqsb, 8,000 samples/s, 2 pulse stages, 600 bytes/s
    kSp,  // "Speech SP": libvoka_dec, 16,000 samples/s, 2 pulse stages, 1,200 bytes/s
    kHq,  // "Speech HQ": libvoka_dec, 16,000 samples/s, 6 pulse stages, 2,400 bytes/s
};

struct SpeechModeFormat {
    int sample_rate;    // samples a second the mode codes and the player plays
    int stages;         // pulse stages a subframe, as given to the decoder's init
    int frame_samples;  // 160 or 320, 20 ms
    int frame_bytes;    // 12, 24 or 48
};

SpeechModeFormat FormatOf(SpeechMode mode);

class SpeechEncoder {
  public:
    explicit SpeechEncoder(SpeechMode mode);
    ~SpeechEncoder();
    SpeechEncoder(SpeechEncoder&&) noexcept;
    SpeechEncoder& operator=(SpeechEncoder&&) noexcept;

    SpeechMode mode() const { return mode_; }

    // Takes the next samples of the stream and appends to `coded` the bytes of
    // every frame they complete. A frame is coded once the encoder has also
    // seen its lookahead (at most 10 ms past the frame), so samples may stay
    // held until the next call or Finish(). When `decoded` is given, the
    // samples the decoder will produce for those frames are appended to it.
    void Encode(std::span<const int16_t> samples, std::vector<uint8_t>& coded,
                std::vector<int16_t>* decoded = nullptr);

    // Codes every sample still held, the last frame completed with silence,
    // and starts a new stream. A stream of N samples thus becomes
    // ceil(N / frame_samples) frames, and decoded sample n belongs to input
    // sample n.
    void Finish(std::vector<uint8_t>& coded, std::vector<int16_t>* decoded = nullptr);

    class Impl;

  private:
    SpeechMode mode_;
    std::unique_ptr<Impl> impl_;
};

// A whole signal at once: Encode and Finish.
std::vector<uint8_t> EncodeSpeech(SpeechMode mode, std::span<const int16_t> samples);

}  // namespace vp::speech
