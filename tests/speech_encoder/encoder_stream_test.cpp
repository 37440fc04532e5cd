// The encoder as a whole, on signals chosen to push it to its edges: the
// stream it writes has the right size, decodes through the libraries to
// exactly what the encoder expected (its model of the decoder never drifts),
// and never takes the decoder outside the ranges the format defines.
#include <gtest/gtest.h>

#include <random>

#include "encoder_test_support.h"

namespace vp::speech::test {
namespace {

class EncoderOnEdgeSignals : public ::testing::TestWithParam<SpeechMode> {};

TEST_P(EncoderOnEdgeSignals, DecoderMatchesTheEncodersModelAndStaysInRange) {
    const SpeechMode mode = GetParam();
    const SpeechModeFormat format = FormatOf(mode);
    for (const TestSignal& signal : EdgeSignals(format.sample_rate, 0.5)) {
        SCOPED_TRACE(signal.name);
        SpeechEncoder encoder(mode);
        std::vector<uint8_t> stream;
        std::vector<int16_t> expected;
        encoder.Encode(signal.samples, stream, &expected);
        encoder.Finish(stream, &expected);

        const std::size_t frames =
            (signal.samples.size() + static_cast<std::size_t>(format.frame_samples) - 1) /
            static_cast<std::size_t>(format.frame_samples);
        ASSERT_EQ(stream.size(), frames * static_cast<std::size_t>(format.frame_bytes));
        ASSERT_EQ(expected.size(), frames * static_cast<std::size_t>(format.frame_samples));
        EXPECT_EQ(DecodeWithLibrary(mode, stream), expected);

        const RangeReport report = CheckRanges(mode, stream);
        EXPECT_EQ(report.frames, static_cast<int>(frames));
        EXPECT_EQ(report.pcm, expected);
        EXPECT_EQ(report.lsf_out_of_table, 0);
        EXPECT_EQ(report.lag_below_one, 0);
        EXPECT_EQ(report.lag_outside_code_range, 0);
        EXPECT_EQ(report.reads_in_margins, 0);
        EXPECT_EQ(report.lpc_wrapped, 0);
    }
}

TEST_P(EncoderOnEdgeSignals, SilenceStaysSilent) {
    const SpeechMode mode = GetParam();
    const std::vector<int16_t> silence(static_cast<std::size_t>(FormatOf(mode).sample_rate), 0);
    std::vector<uint8_t> stream;
    std::vector<int16_t> decoded;
    SpeechEncoder encoder(mode);
    encoder.Encode(silence, stream, &decoded);
    encoder.Finish(stream, &decoded);
    for (int16_t sample : decoded) {
        ASSERT_EQ(sample, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, EncoderOnEdgeSignals, ::testing::ValuesIn(kAllModes),
                         [](const auto& mode) { return std::string(ModeName(mode.param)); });

// Random-looking input fed in pieces of any size, and a second stream after
// Finish(): the same bytes as one call on a fresh encoder.
TEST(SpeechEncoder, PiecesAndRestartsGiveTheSameStream) {
    for (SpeechMode mode : kAllModes) {
        SCOPED_TRACE(ModeName(mode));
        const std::vector<TestSignal> signals = EdgeSignals(FormatOf(mode).sample_rate, 0.3);
        const std::vector<int16_t>& input = signals[3].samples;  // the sweep
        const std::vector<uint8_t> whole = EncodeSpeech(mode, input);

        SpeechEncoder encoder(mode);
        std::mt19937 random(3);
        for (int round = 0; round < 2; ++round) {
            std::vector<uint8_t> pieces;
            std::size_t at = 0;
            while (at < input.size()) {
                const std::size_t count = std::min<std::size_t>(random() % 700, input.size() - at);
                encoder.Encode(std::span(input).subspan(at, count), pieces);
                at += count;
            }
            encoder.Finish(pieces);
            EXPECT_EQ(pieces, whole) << "round " << round;
        }
    }
}

TEST(SpeechEncoder, StreamLengthFollowsTheInput) {
    struct Case {
        SpeechMode mode;
        std::size_t samples;
        std::size_t bytes;
    };
    const Case cases[] = {
        {SpeechMode::kLp, 0, 0},    {SpeechMode::kLp, 1, 12},       {SpeechMode::kLp, 160, 12},
        {SpeechMode::kLp, 161, 24}, {SpeechMode::kSp, 320, 24},     {SpeechMode::kSp, 321, 48},
        {SpeechMode::kHq, 319, 48}, {SpeechMode::kHq, 16000, 2400},
    };
    for (const Case& c : cases) {
        const std::vector<int16_t> input(c.samples, 1000);
        EXPECT_EQ(EncodeSpeech(c.mode, input).size(), c.bytes)
            << ModeName(c.mode) << " " << c.samples;
    }
}

TEST(SpeechEncoder, ModeFormats) {
    EXPECT_EQ(FormatOf(SpeechMode::kLp).sample_rate, 8000);
    EXPECT_EQ(FormatOf(SpeechMode::kLp).frame_bytes, 12);
    EXPECT_EQ(FormatOf(SpeechMode::kSp).frame_bytes, 24);
    EXPECT_EQ(FormatOf(SpeechMode::kHq).frame_bytes, 48);
    EXPECT_EQ(FormatOf(SpeechMode::kHq).stages, 6);
    // 50 frames a second: the recording rates of the three modes.
    for (SpeechMode mode : kAllModes) {
        const SpeechModeFormat format = FormatOf(mode);
        EXPECT_EQ(format.sample_rate / format.frame_samples, 50);
    }
}

}  // namespace
}  // namespace vp::speech::test
