// The excitation of a subframe: adaptive codebook, pitch gain, pulses and
// pitch sharpening.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "adaptive_codebook.h"
#include "generated_tables.h"
#include "pulse_codebook.h"
#include "synthesis_state.h"

namespace vp::speech {
namespace {

class AdaptiveCodebookTest : public testing::Test {
  protected:
    // Tables are rebuilt for every test; the history sits before the subframe, so negative offsets
    // from subframe() read past samples.
    void SetUp() override { BuildGeneratedTables(tables_); }

    // A buffer of 200 history samples and an 80-sample subframe after them.
    static constexpr int kHistory = 200;
    std::vector<int16_t> buffer_ = std::vector<int16_t>(kHistory + 80 + 40, 0);
    // Points 200 samples in: subframe()[-i] is the i-th sample back.
    int16_t* subframe() { return buffer_.data() + kHistory; }
    GeneratedTables<NarrowBand> tables_;
};

TEST_F(AdaptiveCodebookTest, WholeLagShorterThanTheSubframeRepeatsThePeriod) {
    for (int i = 1; i <= 5; ++i) {
        // The history ends 500, 400, 300, 200, 100, with subframe()[-1] = 100.
        subframe()[-i] = static_cast<int16_t>(100 * i);
    }
    // Whole lag 5, no fraction: each sample copies the one 5 back, including ones just written in
    // this subframe, so the period repeats. n = 79 traces back 16 periods to subframe()[-1] = 100.
    BuildAdaptiveExcitation<NarrowBand>(subframe(), {5, 0}, tables_);
    for (int n = 0; n < 80; ++n) {
        EXPECT_EQ(subframe()[n], subframe()[n - 5]) << n;
    }
    EXPECT_EQ(subframe()[79], 100);
}

TEST_F(AdaptiveCodebookTest, FractionalLagInterpolatesWithTheLagFilter) {
    // A ramp in the history; lag 30 - 1/3 reads taps h[3i - 1].
    for (int i = 1; i <= kHistory; ++i) {
        subframe()[-i] = static_cast<int16_t>(7 * i - 500);
    }
    // A copy, so the expected sums use the history as it was before the call.
    const std::vector<int16_t> before = buffer_;
    BuildAdaptiveExcitation<NarrowBand>(subframe(), {30, -1}, tables_);
    for (int n = 0; n < 2; ++n) {
        // 16383 is the rounding added before the shift by 15; the sum runs over 29 taps, i =
        // -14..14, at index 3i - 1 for the -1/3 fraction.
        int64_t sum = 16383;
        for (int i = -14; i <= 14; ++i) {
            sum += int64_t{before[kHistory + n - 30 + i]} * tables_.LagTap(3 * i - 1);
        }
        EXPECT_EQ(subframe()[n], static_cast<int16_t>(sum >> 15)) << n;
    }
}

TEST_F(AdaptiveCodebookTest, InterpolationSumWrapsInThirtyTwoBits) {
    // Samples whose signs follow the taps' signs drive the 29-term sum for the
    // first sample past 2^31.
    const int lag = 40;
    int64_t exact = 16383;
    for (int i = -14; i <= 14; ++i) {
        const int16_t tap = tables_.LagTap(3 * i + 1);
        // Lag 40 with fraction 1 reads taps 3i + 1; each sample takes the extreme whose sign
        // matches its tap, so no product is negative.
        const int16_t sample = tap >= 0 ? 32767 : -32768;
        subframe()[-lag + i] = sample;
        exact += int64_t{sample} * tap;
    }
    ASSERT_GT(exact, int64_t{INT32_MAX});
    BuildAdaptiveExcitation<NarrowBand>(subframe(), {lag, 1}, tables_);
    // Cutting to 32 bits through uint32_t and back reproduces the wrap, and the shift by 15 then
    // gives the expected sample.
    const auto wrapped = static_cast<int32_t>(static_cast<uint32_t>(exact));
    EXPECT_EQ(subframe()[0], static_cast<int16_t>(wrapped >> 15));
}

TEST(PitchGain, ScalesWithRoundingAndZeroGainSilences) {
    std::array<int16_t, 80> samples{};
    samples[0] = 3;
    samples[1] = -3;
    samples[2] = 32767;
    samples[3] = -32768;
    auto scaled = samples;
    // 16384 leaves samples unchanged; the result is (g·x + 8191) >> 14. So 3 gives (24576 + 8191)
    // >> 14 = 1, and -3 gives -16385 >> 14 = -2, since the shift rounds down.
    ApplyPitchGain(scaled.data(), 8192);
    EXPECT_EQ(scaled[0], 1);
    EXPECT_EQ(scaled[1], -2);
    EXPECT_EQ(scaled[2], 16383);
    EXPECT_EQ(scaled[3], -16384);
    scaled = samples;
    ApplyPitchGain(scaled.data(), 16384);
    EXPECT_EQ(scaled, samples);
    scaled = samples;
    ApplyPitchGain(scaled.data(), 0);
    EXPECT_EQ(scaled, (std::array<int16_t, 80>{}));
    // The largest wide-band gain (23170) pushes 32767 past 16 bits: it wraps.
    scaled = samples;
    ApplyPitchGain(scaled.data(), 23170);
    // 23170 × 32767 + 8191 = 759219581, and >> 14 gives 46339, which as int16 is -19197.
    EXPECT_EQ(scaled[2], static_cast<int16_t>((23170 * 32767 + 8191) >> 14));
}

TEST(StageGain, DecodingRules) {
    struct Case {
        int subframe, stage, field, previous_stage, previous_first, expected;
    };
    const Case cases[] = {
        {0, 0, 17, 0, 0, 17},                      // first stage of the first subframe: as coded
        {1, 0, 5, 0, 23, 21},                      // previous first above 22: +16
        {1, 0, 5, 0, 22, 20},                      // 7..22: + (previous - 7)
        {1, 0, 5, 0, 7, 5},   {1, 0, 5, 0, 6, 5},  // below 7: as coded
        {0, 1, 3, 31, 0, 27},                      // later stage: previous - 7 + field
        {0, 1, 3, 7, 0, 3},   {0, 1, 3, 6, 0, 3},  // previous - 7 negative: as coded
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            DecodeStageGainIndex(c.subframe, c.stage, c.field, c.previous_stage, c.previous_first),
            c.expected);
    }
}

TEST(StageGain, EveryCodedCombinationStaysInTheTable) {
    for (int subframe = 0; subframe < 2; ++subframe) {
        for (int stage = 0; stage < 2; ++stage) {
            // Field widths as the frame codes them: 5 bits for the first stage of subframe 0, 4
            // for first stages later, 3 for later stages. Every field with every previous index
            // 0..31 must land in 0..31.
            const int width = stage > 0 ? 3 : (subframe == 0 ? 5 : 4);
            for (int field = 0; field < (1 << width); ++field) {
                for (int previous = 0; previous < 32; ++previous) {
                    const int index =
                        DecodeStageGainIndex(subframe, stage, field, previous, previous);
                    EXPECT_GE(index, 0);
                    EXPECT_LT(index, 32);
                }
            }
        }
    }
}

TEST(PulseVector, SignsPositionsAndAmplitudes) {
    const PulsePositionTable positions = GeneratePulsePositions();
    SubframeFields fields;
    // Stage 0: group 0 (8, 15, 27, 53), signs 1010, gain index 5 (16).
    fields.stages[0] = {0, 0b1010, 5};
    // Stage 1: odd stage, group 32 (20, 22, 25, 42), signs 0000, gain 5 - 7 < 0
    // so the field itself: 3 (4).
    fields.stages[1] = {0, 0b0000, 3};
    PulseVector pulses;
    // Subframe 0, two stages, previous first-stage index 0; the result is stage 0's decoded gain
    // index, 5.
    const int first = BuildPulseVector(fields, 0, 2, 0, positions, pulses);
    EXPECT_EQ(first, 5);
    PulseVector expected{};
    // The sign field is read from its top bit down, one bit per pulse, and a 1 negates: 1010 gives
    // -, +, -, +.
    expected[8] = -16;
    expected[15] = 16;
    expected[27] = -16;
    expected[53] = 16;
    expected[20] = 4;
    expected[22] = 4;
    expected[25] = 4;
    expected[42] = 4;
    EXPECT_EQ(pulses, expected);
}

TEST(PulseVector, CoincidentPulsesAddUpAndWrap) {
    const PulsePositionTable positions = GeneratePulsePositions();
    // Group 26 is (24, 34, 34, 63): two pulses at 34 a stage. Every stage at
    // gain index 31 (5632); the even stages 0, 2 and 4 all use group 26.
    SubframeFields fields;
    for (int j = 0; j < 5; ++j) {
        fields.stages[j] = {static_cast<uint16_t>(j % 2 == 0 ? 26 : 0), 0, 7};
    }
    // Stage 0 decodes to 31; each later field 7 gives 31 - 7 + 7 = 31, so all five stages use gain
    // 5632.
    fields.stages[0].gain_index = 31;
    PulseVector pulses;
    BuildPulseVector(fields, 0, 5, 0, positions, pulses);
    // Only the three even stages put pulses at 24 (one each) and 34 (two each); the odd stages'
    // group 0 touches neither.
    EXPECT_EQ(pulses[24], 3 * 5632);
    // 6 × 5632 = 33792, which as int16 is -31744.
    EXPECT_EQ(pulses[34], static_cast<int16_t>(6 * 5632));  // 33792 wraps
}

TEST(Sharpening, EarlierResultsFeedLaterOnes) {
    PulseVector pulses{};
    pulses[0] = 1;
    // 16384 is unity gain. With lag 1, each sample adds the already sharpened one before it, so
    // the 1 at position 0 spreads to all 80.
    SharpenPulses(pulses, 1, 16384);
    for (int n = 0; n < 80; ++n) {
        EXPECT_EQ(pulses[n], 1) << n;
    }
}

TEST(Sharpening, LeavesTheVectorAloneOutsideOneTo79) {
    PulseVector pulses{};
    pulses[0] = 1000;
    pulses[79] = -1000;
    const PulseVector original = pulses;
    for (int lag : {80, 81, 200, 0, -1, -18}) {
        SharpenPulses(pulses, lag, 16384);
        EXPECT_EQ(pulses, original) << "lag " << lag;
    }
    SharpenPulses(pulses, 10, 0);
    EXPECT_EQ(pulses, original) << "zero gain";
    // Lag 79 adds pulses[0] to pulses[79]: -1000 + 1000 = 0, and nothing else changes.
    SharpenPulses(pulses, 79, 16384);
    EXPECT_EQ(pulses[79], 0);
}

}  // namespace
}  // namespace vp::speech
