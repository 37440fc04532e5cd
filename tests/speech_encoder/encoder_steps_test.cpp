// The encoder's steps one by one: LPC analysis, the conversion to LSF values
// (checked against the decoders' own conversion back), the LSF target and
// quantiser, the open-loop pitch, the pulse search and the frame packing.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "bit_reader.h"
#include "encoder_test_support.h"
#include "frame_packing.h"
#include "lpc_analysis.h"
#include "lsf_conversion.h"
#include "lsf_decoder.h"
#include "lsf_quantiser.h"
#include "lsf_to_lpc.h"
#include "open_loop_pitch.h"
#include "pulse_search.h"
#include "shared_tables.h"
#include "weighting_filter.h"

namespace vp::speech {
namespace {

// A minimum-phase A(z) of `order` from random reflection coefficients of at
// most `largest` in magnitude (the step-up recursion).
std::vector<double> RandomLpc(int order, double largest, std::mt19937& random) {
    std::uniform_real_distribution<double> reflection(-largest, largest);
    std::vector<double> a(static_cast<std::size_t>(order) + 1, 0.0);
    a[0] = 1.0;
    for (int i = 1; i <= order; ++i) {
        const double k = reflection(random);
        std::vector<double> previous = a;
        for (int j = 1; j < i; ++j) {
            a[static_cast<std::size_t>(j)] = previous[static_cast<std::size_t>(j)] +
                                             k * previous[static_cast<std::size_t>(i - j)];
        }
        a[static_cast<std::size_t>(i)] = k;
    }
    return a;
}

template <class Band>
void CheckLsfRoundTrip(std::mt19937& random) {
    constexpr int M = Band::kOrder;
    for (int trial = 0; trial < 200; ++trial) {
        const std::vector<double> a = RandomLpc(M, 0.9, random);
        if (std::any_of(a.begin(), a.end(), [](double x) { return std::abs(x) > 7.9; })) {
            continue;  // beyond the decoder's 16-bit coefficients
        }
        double lsf[M];
        ASSERT_TRUE(LpcToLsf(a.data(), M, lsf)) << trial;
        // Back through the decoders' cosine lookup and cascades.
        LsfVector<Band> cosines{};
        for (int k = 0; k < M; ++k) {
            ASSERT_GT(lsf[k], k > 0 ? lsf[k - 1] : 0.0);
            cosines[k] = LsfCosine(static_cast<int16_t>(std::lround(std::min(lsf[k], 16383.0))));
        }
        const LpcVector<Band> back = CosinesToLpc<Band>(cosines);
        for (int k = 1; k <= M; ++k) {
            // The cosine table's linear interpolation and the 1/4,096 units
            // limit the agreement.
            EXPECT_NEAR(back[k] / 4096.0, a[static_cast<std::size_t>(k)], 0.02)
                << "trial " << trial << " k " << k;
        }
    }
}

TEST(LsfConversion, RoundTripsThroughTheDecodersConversion) {
    std::mt19937 random(11);
    CheckLsfRoundTrip<NarrowBand>(random);
    CheckLsfRoundTrip<WideBand>(random);
}

TEST(LsfConversion, RefusesFiltersThatAreNotMinimumPhase) {
    // 1 - 2.5 z^-1 + z^-2 ... has roots outside the unit circle.
    const double unstable[11] = {1.0, -2.5, 1.0, 0.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double lsf[10];
    EXPECT_FALSE(LpcToLsf(unstable, 10, lsf));
    const double odd_order[4] = {1.0, 0.1, 0.1, 0.1};
    EXPECT_FALSE(LpcToLsf(odd_order, 3, lsf));
}

TEST(LpcAnalysis, RecoversAnAutoregressiveProcess) {
    // x[n] = 1.3 x[n-1] - 0.8 x[n-2] + noise: A(z) = 1 - 1.3 z^-1 + 0.8 z^-2.
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 100.0);
    std::vector<double> x(20000, 0.0);
    for (std::size_t n = 2; n < x.size(); ++n) {
        x[n] = 1.3 * x[n - 1] - 0.8 * x[n - 2] + noise(random);
    }
    const std::vector<double> window(x.size(), 1.0);
    double r[3];
    double a[3];
    WindowedAutocorrelation(x.data(), window.data(), static_cast<int>(x.size()), 2, r);
    ASSERT_TRUE(LevinsonDurbin(r, 2, a));
    EXPECT_NEAR(a[1], -1.3, 0.02);
    EXPECT_NEAR(a[2], 0.8, 0.02);

    const double silence[3] = {0.0, 0.0, 0.0};
    EXPECT_FALSE(LevinsonDurbin(silence, 2, a));
}

// Whatever the analysis gives, the target has the decoder's shape.
template <class Band>
void CheckTargetShape(const std::vector<double>& lsf) {
    const LsfVector<Band> target = ShapeLsfTarget<Band>(lsf.data());
    int bound = Band::kMinLsfSpacing;
    for (int i = 0; i < Band::kOrder; ++i) {
        EXPECT_GE(target[i], bound) << i;
        EXPECT_LE(target[i], kHighestCodedLsf) << i;
        bound = target[i] + i + Band::kMinLsfSpacing;
    }
    // The decoder's stabilisation leaves such a vector alone.
    LsfVector<Band> stabilised = target;
    StabiliseLsf<Band>(stabilised);
    EXPECT_EQ(stabilised, target);
}

TEST(LsfTarget, TakesTheDecodersShape) {
    const std::vector<std::vector<double>> hostile = {
        std::vector<double>(16, 0.0),                            // all at 0
        std::vector<double>(16, 16384.0),                        // all at the top
        std::vector<double>(16, 8000.0),                         // all equal
        {16000, 15000, 14000, 13000, 12000, 11000, 10000, 9000,  // descending
         8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000},
        {-500, 100, 101, 102, 20000, 16383, 16383, 16383,  // out of range
         16383, 16383, 16383, 16383, 16383, 16383, 16383, 16383},
    };
    for (const auto& lsf : hostile) {
        CheckTargetShape<NarrowBand>(lsf);
        CheckTargetShape<WideBand>(lsf);
    }
}

template <class Band>
void CheckQuantiser(std::mt19937& random) {
    std::uniform_real_distribution<double> position(0.0, 16384.0);
    for (int trial = 0; trial < 100; ++trial) {
        // Targets anywhere, predictor memories far from rest.
        std::vector<double> lsf(Band::kOrder);
        for (double& value : lsf) {
            value = position(random);
        }
        std::sort(lsf.begin(), lsf.end());
        const LsfVector<Band> target = ShapeLsfTarget<Band>(lsf.data());
        // Any memory the encoder's own frames can leave: a decoded value
        // within the table means mean + memory within it too, since the
        // stabilisation only ever raises the largest value.
        LsfVector<Band> memory{};
        for (int k = 0; k < Band::kOrder; ++k) {
            const int highest = kHighestCodedLsf - Band::kLsfMean[k];
            memory[k] = static_cast<int16_t>(
                trial % 4 == 0 ? highest
                               : std::uniform_int_distribution<int>(-8000, highest)(random));
        }
        const auto indices = QuantiseLsf<Band>(target, memory);
        LsfVector<Band> decoder_memory = memory;
        const LsfVector<Band> decoded = DecodeLsf<Band>(indices, decoder_memory);
        for (int k = 0; k < Band::kOrder; ++k) {
            EXPECT_LE(decoded[k], kHighestCodedLsf) << "trial " << trial << " k " << k;
            EXPECT_GE(decoded[k], 0);
        }
    }
    // The mean from rest is coded closely: the mean is the decoder's origin.
    LsfVector<Band> rest{};
    const auto indices = QuantiseLsf<Band>(Band::kLsfMean, rest);
    const LsfVector<Band> decoded = DecodeLsf<Band>(indices, rest);
    for (int k = 0; k < Band::kOrder; ++k) {
        EXPECT_NEAR(decoded[k], Band::kLsfMean[k], 250) << k;
    }
}

TEST(LsfQuantiser, StaysInsideTheCosineTableFromAnyMemory) {
    std::mt19937 random(17);
    CheckQuantiser<NarrowBand>(random);
    CheckQuantiser<WideBand>(random);
}

// Whatever LpcFitsDecoder accepts, the decoder converts without wrapping;
// crowded vectors are refused.
template <class Band>
void CheckLpcFits(std::mt19937& random) {
    int accepted = 0;
    for (int trial = 0; trial < 400; ++trial) {
        // LSF values crowded into a band of random width.
        const double width = std::uniform_real_distribution<double>(1500.0, 16000.0)(random);
        const double start = std::uniform_real_distribution<double>(0.0, 16383.0 - width)(random);
        std::vector<double> lsf(Band::kOrder);
        for (double& value : lsf) {
            value = start + std::uniform_real_distribution<double>(0.0, width)(random);
        }
        std::sort(lsf.begin(), lsf.end());
        const LsfVector<Band> vector = ShapeLsfTarget<Band>(lsf.data());
        if (LpcFitsDecoder<Band>(vector)) {
            ++accepted;
            LsfVector<Band> cosines{};
            for (int k = 0; k < Band::kOrder; ++k) {
                cosines[k] = LsfCosine(vector[k]);
            }
            EXPECT_EQ(CosinesToLpc<Band>(cosines), test::WideLpc<Band>(vector)) << trial;
        }
    }
    EXPECT_GT(accepted, 50);
    EXPECT_TRUE(LpcFitsDecoder<Band>(FlatLsf<Band>()));
    // Every value crowded at the bottom, at the minimum spacing.
    const std::vector<double> crowded(Band::kOrder, 0.0);
    EXPECT_FALSE(LpcFitsDecoder<Band>(ShapeLsfTarget<Band>(crowded.data())));
}

TEST(LsfQuantiser, KnowsWhichVectorsTheDecoderConvertsWithoutWrapping) {
    std::mt19937 random(29);
    CheckLpcFits<NarrowBand>(random);
    CheckLpcFits<WideBand>(random);
}

TEST(OpenLoopPitch, FindsThePeriodNotAMultiple) {
    for (int period : {16, 23, 40, 57, 80, 111, 143, 200, 292}) {
        // A decaying resonance restarted every `period` samples, once inside
        // the window (which starts at 293).
        std::vector<double> x(1200, 0.0);
        for (std::size_t n = 0; n < x.size(); ++n) {
            const int since_pulse = ((static_cast<int>(n) - 300) % period + period) % period;
            const double phase = since_pulse;
            x[n] = std::exp(-phase / 6.0) * std::cos(0.9 * phase);
        }
        const int max_lag = 292;
        const int lag = OpenLoopPitch(x.data() + max_lag + 1, 160, 15, max_lag);
        EXPECT_EQ(lag, period) << period;
    }
}

TEST(PulseSearch, FindsAStageThatIsInTheCodebook) {
    // Target = the weighted response to one stage of the codebook.
    GeneratedTables<NarrowBand> tables;
    BuildGeneratedTables(tables);
    double impulse[kSubframeLength];
    for (int n = 0; n < kSubframeLength; ++n) {
        impulse[n] = std::pow(0.8, n) * std::cos(0.7 * n);
    }
    struct Case {
        int stage, group, signs, gain;
    };
    for (const Case& c : {Case{0, 5, 0b1010, 20}, Case{1, 31, 0b0111, 12}, Case{0, 0, 0, 31}}) {
        double excitation[kSubframeLength] = {};
        const int16_t* positions = &tables.pulse_positions[(c.group + 32 * (c.stage % 2)) * 4];
        for (int q = 0; q < 4; ++q) {
            const bool negative = (c.signs >> (3 - q)) & 1;
            excitation[positions[q]] += negative ? -kPulseGain[c.gain] : kPulseGain[c.gain];
        }
        double target[kSubframeLength];
        Convolve(excitation, impulse, target);
        const PulseCorrelations phi(impulse, tables.pulse_positions);
        PulseSearch search(target, impulse, phi);
        const std::vector<StageChoice> best = search.Best(c.stage, 0, 32, 3);
        ASSERT_EQ(best.size(), 3u);
        EXPECT_EQ(best[0].position_index, c.group);
        EXPECT_EQ(best[0].sign_field, c.signs);
        EXPECT_EQ(best[0].gain_index, c.gain);
        EXPECT_GE(best[0].reduction, best[1].reduction);
        EXPECT_GE(best[1].reduction, best[2].reduction);
        // Taking it leaves nothing to remove.
        search.Take(c.stage, best[0]);
        EXPECT_LT(search.Best(c.stage, 0, 1, 1)[0].reduction, 1e-6);
        // A gain range that excludes it takes the nearest allowed amplitude.
        EXPECT_EQ(search.Best(c.stage, 0, 32, 1)[0].gain_index, 0);
    }
}

template <class Band>
void CheckPacking(int stages, std::mt19937& random) {
    FrameFields<Band> fields{};
    auto field = [&](int bits) { return static_cast<uint16_t>(random() & ((1u << bits) - 1)); };
    for (int j = 0; j < Band::kOrder; ++j) {
        fields.lsf_index[j] = field(Band::kLsfBits[j]);
    }
    for (int s = 0; s < Band::kSubframes; ++s) {
        SubframeFields& sub = fields.subframes[s];
        sub.lag_index = field(s == 0 ? Band::kFirstLagBits : Band::kLaterLagBits);
        sub.pitch_gain_index = field(Band::kPitchGainBits);
        for (int j = 0; j < stages; ++j) {
            sub.stages[j] = {field(5), field(4), field(StageGainBits(s, j))};
        }
    }
    std::vector<uint8_t> bytes;
    BitWriter writer(bytes);
    WriteFrameFields(fields, stages, writer);
    writer.Flush();
    ASSERT_EQ(static_cast<int>(bytes.size()), (FrameBits<Band>(stages) + 7) / 8);
    BitReader reader(bytes.data(), 0);
    FrameFields<Band> read{};
    ReadFrameFields<Band>(reader, stages, read);
    EXPECT_EQ(read.lsf_index, fields.lsf_index);
    for (int s = 0; s < Band::kSubframes; ++s) {
        EXPECT_EQ(read.subframes[s].lag_index, fields.subframes[s].lag_index);
        EXPECT_EQ(read.subframes[s].pitch_gain_index, fields.subframes[s].pitch_gain_index);
        for (int j = 0; j < stages; ++j) {
            EXPECT_EQ(read.subframes[s].stages[j].position_index,
                      fields.subframes[s].stages[j].position_index);
            EXPECT_EQ(read.subframes[s].stages[j].sign_field,
                      fields.subframes[s].stages[j].sign_field);
            EXPECT_EQ(read.subframes[s].stages[j].gain_index,
                      fields.subframes[s].stages[j].gain_index);
        }
    }
}

TEST(FramePacking, ReadsBackAsWritten) {
    std::mt19937 random(23);
    for (int stages = 1; stages <= kMaxStages; ++stages) {
        CheckPacking<NarrowBand>(stages, random);
        CheckPacking<WideBand>(stages, random);
    }
    // A field that does not end on a byte boundary is completed with zeros.
    std::vector<uint8_t> bytes;
    BitWriter writer(bytes);
    writer.Write(0b101, 3);
    writer.Write(0x1FF, 9);
    writer.Flush();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0b10111111, 0b11110000}));
}

}  // namespace
}  // namespace vp::speech
