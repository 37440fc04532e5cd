// Quality of the three speech modes on real speech: sentences spoken by
// espeak-ng, coded, decoded by the libraries and compared with the input.
//
// The floors sit about a decibel below what the encoder reaches (measured
// figures are in docs/codecs-speech-encoder.md) and far above what a broken
// step gives: an encoder whose output the decoder does not follow, a wrong
// lag or gain search, lost pulses or a wrong envelope each cost several
// decibels, and silence or noise would score 0 dB or less in segmental SNR.
// Skipped when espeak-ng is not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "encoder_test_support.h"
#include "speech_quality.h"
#include "speech_synthesiser.h"
#include "transfer/audio_import.h"

namespace vp::speech::test {
namespace {

struct QualityFloor {
    SpeechMode mode;
    double min_segmental_snr_db;
    double max_band_distance_db;
};

constexpr QualityFloor kFloors[] = {
    {SpeechMode::kLp, 6.0, 8.5},
    {SpeechMode::kSp, 8.5, 8.0},
    {SpeechMode::kHq, 12.5, 6.5},
};

class SpokenSpeech : public ::testing::TestWithParam<QualityFloor> {
  protected:
    static void SetUpTestSuite() {
        if (sim::FindEspeak().empty()) {
            return;
        }
        const std::filesystem::path wav =
            std::filesystem::temp_directory_path() /
            ("voiceparlex-quality-" +
             std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".wav");
        if (sim::SpeakToWav("The quick brown fox jumps over the lazy dog. Please call Stella.",
                            "en-us", wav)) {
            transfer::ReadWavPcm(wav, 8000, narrow_);
            transfer::ReadWavPcm(wav, 16000, wide_);
        }
        std::error_code ignored;
        std::filesystem::remove(wav, ignored);
    }

    static std::vector<int16_t> narrow_;
    static std::vector<int16_t> wide_;
};

std::vector<int16_t> SpokenSpeech::narrow_;
std::vector<int16_t> SpokenSpeech::wide_;

TEST_P(SpokenSpeech, MeetsTheModesFloor) {
    if (narrow_.empty() || wide_.empty()) {
        GTEST_SKIP() << "espeak-ng is not installed or could not speak";
    }
    const QualityFloor floor = GetParam();
    const std::vector<int16_t>& input = floor.mode == SpeechMode::kLp ? narrow_ : wide_;
    ASSERT_GT(input.size(), static_cast<std::size_t>(FormatOf(floor.mode).sample_rate));

    const std::vector<uint8_t> stream = EncodeSpeech(floor.mode, input);
    const std::vector<int16_t> decoded = DecodeWithLibrary(floor.mode, stream);
    ASSERT_GE(decoded.size(), input.size());
    const SpeechQuality quality =
        MeasureSpeechQuality(input, decoded, FormatOf(floor.mode).sample_rate);
    RecordProperty("segmental_snr_db", std::to_string(quality.segmental_snr_db));
    RecordProperty("band_distance_db", std::to_string(quality.band_distance_db));
    EXPECT_GT(quality.active_frames, 50);
    EXPECT_GE(quality.segmental_snr_db, floor.min_segmental_snr_db);
    EXPECT_LE(quality.band_distance_db, floor.max_band_distance_db);
}

INSTANTIATE_TEST_SUITE_P(Modes, SpokenSpeech, ::testing::ValuesIn(kFloors),
                         [](const auto& floor) { return std::string(ModeName(floor.param.mode)); });

TEST(SpeechQualityMeasure, RanksObviousCases) {
    std::vector<int16_t> speechlike(16000);
    for (std::size_t n = 0; n < speechlike.size(); ++n) {
        speechlike[n] = static_cast<int16_t>(8000.0 * std::sin(0.05 * n) * std::sin(0.0007 * n));
    }
    const SpeechQuality same = MeasureSpeechQuality(speechlike, speechlike, 16000);
    EXPECT_DOUBLE_EQ(same.segmental_snr_db, 35.0);
    EXPECT_DOUBLE_EQ(same.band_distance_db, 0.0);

    const std::vector<int16_t> silence(speechlike.size(), 0);
    const SpeechQuality lost = MeasureSpeechQuality(speechlike, silence, 16000);
    EXPECT_DOUBLE_EQ(lost.segmental_snr_db, 0.0);
    EXPECT_GT(lost.band_distance_db, 30.0);

    std::vector<int16_t> half(speechlike);
    for (int16_t& x : half) {
        x = static_cast<int16_t>(x / 2);
    }
    const SpeechQuality quieter = MeasureSpeechQuality(speechlike, half, 16000);
    EXPECT_NEAR(quieter.segmental_snr_db, 6.0, 0.1);
    EXPECT_NEAR(quieter.band_distance_db, 6.0, 0.1);
    EXPECT_EQ(quieter.active_frames, same.active_frames);

    // Nothing to compare: no active frames, no score.
    EXPECT_EQ(MeasureSpeechQuality(silence, speechlike, 16000).active_frames, 0);
}

}  // namespace
}  // namespace vp::speech::test
