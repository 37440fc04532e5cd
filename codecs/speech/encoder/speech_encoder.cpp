// The streaming side of the encoder: input conditioning, lookahead buffering,
// frame packing; the frames themselves are FrameEncoder's.
#include "speech/speech_encoder.h"

#include <cmath>
#include <numbers>

#include "encoder_tuning.h"
#include "frame_encoder.h"
#include "frame_packing.h"
#include "generated_tables.h"

namespace vp::speech {

namespace {

// Every supported stage count gives whole-byte frames, so each frame is
// packed on its own.
static_assert(FrameBits<NarrowBand>(2) % 8 == 0 && FrameBits<WideBand>(2) % 8 == 0 &&
              FrameBits<WideBand>(6) % 8 == 0);

// First-order DC blocker: y[n] = x[n] - x[n-1] + R y[n-1]. Coding a constant
// offset would cost pulses and gain nothing audible.
class DcBlocker {
  public:
    // A corner of 100 Hz at 16,000 Hz gives a pole of 1 - 0.0393 = 0.9607; the closer the pole is
    // to 1, the lower the corner.
    DcBlocker(double corner_hz, int sample_rate)
        : pole_(1.0 - 2.0 * std::numbers::pi * corner_hz / sample_rate) {}

    // With both histories at zero, the first output equals the first input.
    double operator()(double x) {
        const double y = x - previous_input_ + pole_ * previous_output_;
        previous_input_ = x;
        previous_output_ = y;
        return y;
    }

  private:
    double pole_;
    double previous_input_ = 0.0;
    double previous_output_ = 0.0;
};

// Built on first use and kept for the rest of the process; the wide-band tables come ready-made as
// kWideBandGeneratedTables.
const GeneratedTables<NarrowBand>& NarrowBandTables() {
    static const GeneratedTables<NarrowBand> tables = [] {
        GeneratedTables<NarrowBand> built;
        BuildGeneratedTables(built);
        return built;
    }();
    return tables;
}

}  // namespace

// Hides the band template behind virtual calls, so SpeechEncoder holds a single type for every
// mode.
class SpeechEncoder::Impl {
  public:
    virtual ~Impl() = default;
    virtual void Encode(std::span<const int16_t> samples, std::vector<uint8_t>& coded,
                        std::vector<int16_t>* decoded) = 0;
    virtual void Finish(std::vector<uint8_t>& coded, std::vector<int16_t>* decoded) = 0;
};

namespace {

template <class Band>
class BandEncoder final : public SpeechEncoder::Impl {
  public:
    using Tuning = EncoderTuning<Band>;
    static constexpr int kFrame = Band::kFrameLength;
    static constexpr int kLookahead = FrameEncoder<Band>::kLookahead;

    BandEncoder(int stages, const GeneratedTables<Band>& tables)
        : stages_(stages), tables_(tables), frames_(stages, tables) {}

    void Encode(std::span<const int16_t> samples, std::vector<uint8_t>& coded,
                std::vector<int16_t>* decoded) override {
        for (int16_t sample : samples) {
            pending_.push_back(dc_blocker_(sample));
            // A frame is coded once its kFrame samples and the kLookahead after them are buffered;
            // CodeFrame then drops kFrame, so after the first frame one frame is coded per kFrame
            // new samples.
            if (static_cast<int>(pending_.size()) == kFrame + kLookahead) {
                CodeFrame(coded, decoded);
            }
        }
    }

    void Finish(std::vector<uint8_t>& coded, std::vector<int16_t>* decoded) override {
        // Rounds up: with a 160-sample frame and 200 samples pending, two frames are coded from
        // 320 samples plus a zero lookahead. With nothing pending, nothing is coded.
        const int frames = (static_cast<int>(pending_.size()) + kFrame - 1) / kFrame;
        pending_.resize(static_cast<std::size_t>(frames * kFrame + kLookahead), 0.0);
        for (int i = 0; i < frames; ++i) {
            CodeFrame(coded, decoded);
        }
        pending_.clear();
        // Resets the frame state and the filter, so the next Encode starts a new stream.
        frames_ = FrameEncoder<Band>(stages_, tables_);
        dc_blocker_ = DcBlocker(Tuning::kHighPassHz, Tuning::kSampleRate);
    }

  private:
    // Each frame gets its own BitWriter and Flush; the static_assert above keeps every frame a
    // whole number of bytes, so frames sit back to back in `coded`.
    void CodeFrame(std::vector<uint8_t>& coded, std::vector<int16_t>* decoded) {
        const FrameFields<Band> fields = frames_.Encode(pending_.data());
        BitWriter writer(coded);
        WriteFrameFields(fields, stages_, writer);
        writer.Flush();
        if (decoded != nullptr) {
            // The reconstruction of the frame just coded, appended in coding order.
            const auto& output = frames_.state().output;
            decoded->insert(decoded->end(), output.begin(), output.end());
        }
        pending_.erase(pending_.begin(), pending_.begin() + kFrame);
    }

    int stages_;
    // Held by reference: both sources of tables are static, so they outlive every encoder.
    const GeneratedTables<Band>& tables_;
    FrameEncoder<Band> frames_;
    DcBlocker dc_blocker_{Tuning::kHighPassHz, Tuning::kSampleRate};
    // Conditioned input from the start of the next frame to be coded.
    std::vector<double> pending_;
};

std::unique_ptr<SpeechEncoder::Impl> MakeImpl(SpeechMode mode) {
    const int stages = FormatOf(mode).stages;
    // kLp is the only narrow-band mode; every other mode codes wide band.
    if (mode == SpeechMode::kLp) {
        return std::make_unique<BandEncoder<NarrowBand>>(stages, NarrowBandTables());
    }
    return std::make_unique<BandEncoder<WideBand>>(stages, kWideBandGeneratedTables);
}

}  // namespace

SpeechModeFormat FormatOf(SpeechMode mode) {
    switch (mode) {
        case SpeechMode::kLp:
            return {8000, 2, NarrowBand::kFrameLength, FrameBits<NarrowBand>(2) / 8};
        case SpeechMode::kSp:
            return {16000, 2, WideBand::kFrameLength, FrameBits<WideBand>(2) / 8};
        case SpeechMode::kHq:
            break;
    }
    // kHq and any value outside the enumeration get the wide-band six-stage format. The fields in
    // order are 8,000 or 16,000, the stage count, the frame length and the frame size in bytes.
    return {16000, 6, WideBand::kFrameLength, FrameBits<WideBand>(6) / 8};
}

SpeechEncoder::SpeechEncoder(SpeechMode mode) : mode_(mode), impl_(MakeImpl(mode)) {}
// Defined here, where Impl is complete, as std::unique_ptr's deleter requires.
SpeechEncoder::~SpeechEncoder() = default;
SpeechEncoder::SpeechEncoder(SpeechEncoder&&) noexcept = default;
SpeechEncoder& SpeechEncoder::operator=(SpeechEncoder&&) noexcept = default;

void SpeechEncoder::Encode(std::span<const int16_t> samples, std::vector<uint8_t>& coded,
                           std::vector<int16_t>* decoded) {
    impl_->Encode(samples, coded, decoded);
}

void SpeechEncoder::Finish(std::vector<uint8_t>& coded, std::vector<int16_t>* decoded) {
    impl_->Finish(coded, decoded);
}

std::vector<uint8_t> EncodeSpeech(SpeechMode mode, std::span<const int16_t> samples) {
    SpeechEncoder encoder(mode);
    std::vector<uint8_t> coded;
    encoder.Encode(samples, coded);
    // Finish pads the tail with zeros to whole frames, so every input sample ends up coded.
    encoder.Finish(coded);
    return coded;
}

}  // namespace vp::speech
