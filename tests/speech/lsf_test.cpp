// LSF decoding: dequantisation, stabilisation, interpolation, the cosine
// lookup and the conversion to prediction coefficients.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "lsf_decoder.h"
#include "lsf_to_lpc.h"

namespace vp::speech {
namespace {

using NarrowLsf = LsfVector<NarrowBand>;

// Zero indices give the positive magnitudes. Each index's range is 16, 16, 8, 8, 4, 4, 4, 4, 2 or
// 2 values wide, and the first index in the upper half (8, 4, 2 or 1) gives the same magnitudes
// negated, so the upper half carries the sign.
TEST(LsfDequantisation, LowerHalfIsPositiveUpperHalfNegated) {
    std::array<uint16_t, 10> indices{};
    EXPECT_EQ(DequantiseLsfTransform<NarrowBand>(indices),
              (NarrowLsf{132, 96, 134, 130, 195, 190, 172, 159, 253, 236}));
    // Each index at the first value of its upper half, then at its maximum.
    indices = {8, 8, 4, 4, 2, 2, 2, 2, 1, 1};
    EXPECT_EQ(DequantiseLsfTransform<NarrowBand>(indices),
              (NarrowLsf{-132, -96, -134, -130, -195, -190, -172, -159, -253, -236}));
    indices = {15, 15, 7, 7, 3, 3, 3, 3, 1, 1};
    EXPECT_EQ(DequantiseLsfTransform<NarrowBand>(indices),
              (NarrowLsf{-5478, -3440, -1581, -1380, -703, -709, -613, -575, -253, -236}));
}

// Index 14 is 6 + 8, the same place in the upper half as index 6, so it gives 49 negated.
TEST(LsfDequantisation, WideBandKeepsTheStoredSeventhMagnitude) {
    std::array<uint16_t, 16> indices{};
    indices[2] = 6;
    EXPECT_EQ(DequantiseLsfTransform<WideBand>(indices)[2], 49);
    indices[2] = 14;
    EXPECT_EQ(DequantiseLsfTransform<WideBand>(indices)[2], -49);
}

struct StabiliseCase {
    const char* what;
    NarrowLsf input;
    NarrowLsf expected;
};

// GoogleTest finds this overload through argument-dependent lookup and prints a failing parameter
// by its label instead of its bytes.
void PrintTo(const StabiliseCase& c, std::ostream* os) {
    *os << c.what;
}

class StabiliseLsfTest : public testing::TestWithParam<StabiliseCase> {};

TEST_P(StabiliseLsfTest, GivesTheExpectedVector) {
    NarrowLsf lsf = GetParam().input;
    StabiliseLsf<NarrowBand>(lsf);
    EXPECT_EQ(lsf, GetParam().expected);
}

// Walking through the cases: in the bubble case, 1000 moves to the front but 3000 stays before
// 2000, and the spacing then raises 2000 to 3000 + 205 = 3205. In the floor case, the narrow-band
// gap starts at 204 and grows by one per position, so 1864 + 212 = 2076 at the end. In the wrap
// case, 32767 + 212 = 32979 is stored as 32979 - 65536 = -32557.
INSTANTIATE_TEST_SUITE_P(
    NarrowBand, StabiliseLsfTest,
    testing::Values(StabiliseCase{"well spaced stays",
                                  {1242, 2051, 3362, 4965, 6570, 8099, 9715, 11236, 12895, 14285},
                                  {1242, 2051, 3362, 4965, 6570, 8099, 9715, 11236, 12895, 14285}},
                    StabiliseCase{"swap then spacing",
                                  {300, 250, 3362, 4965, 6570, 8099, 9715, 11236, 12895, 14285},
                                  {250, 454, 3362, 4965, 6570, 8099, 9715, 11236, 12895, 14285}},
                    // One bubble pass leaves 3000 before 2000; the spacing pushes 2000 up.
                    StabiliseCase{"single pass, spacing pushes up",
                                  {3000, 2000, 1000, 4965, 6570, 8099, 9715, 11236, 12895, 14285},
                                  {1000, 3000, 3205, 4965, 6570, 8099, 9715, 11236, 12895, 14285}},
                    StabiliseCase{"floor of the first value",
                                  {-500, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                  {204, 408, 613, 819, 1026, 1234, 1443, 1653, 1864, 2076}},
                    // A 32-bit bound past 32,767 is stored into the 16-bit vector and wraps.
                    StabiliseCase{
                        "bound past the 16-bit range wraps",
                        {1242, 2051, 3362, 4965, 6570, 8099, 9715, 11236, 32767, 32767},
                        {1242, 2051, 3362, 4965, 6570, 8099, 9715, 11236, 32767, -32557}}));

// The generator is a linear congruential one. Its values fall between -2000 and 13999, so even a
// fully pushed chain ends near 13999 + 15 * 128 + 105 = 16024, which is below the 16-bit wrap.
TEST(StabiliseLsf, SpacingHoldsForAnyInputInTheNormalRange) {
    uint32_t seed = 7;
    for (int round = 0; round < 2000; ++round) {
        LsfVector<WideBand> lsf;
        for (int16_t& value : lsf) {
            seed = seed * 1664525u + 1013904223u;
            value = static_cast<int16_t>(static_cast<int>(seed >> 16) % 16000 - 2000);
        }
        StabiliseLsf<WideBand>(lsf);
        EXPECT_GE(lsf[0], 128);
        for (int i = 1; i < 16; ++i) {
            ASSERT_GE(lsf[i], lsf[i - 1] + (i - 1) + 128) << "round " << round << " at " << i;
        }
    }
}

TEST(LsfDecode, AllZeroIndicesAfterResetGiveAStableVector) {
    LsfVector<WideBand> predictor{};
    // DecodeLsf updates the predictor memory in place, so the zeroed vector stands for a decoder
    // just after reset.
    const LsfVector<WideBand> lsf = DecodeLsf<WideBand>({}, predictor);
    for (int i = 1; i < 16; ++i) {
        EXPECT_GE(lsf[i], lsf[i - 1] + (i - 1) + 128);
    }
    // The predictor memory now holds the residual of that frame.
    EXPECT_NE(predictor, (LsfVector<WideBand>{}));
}

TEST(LsfInterpolation, LastSubframeLosesOneUnit) {
    const NarrowLsf previous{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
    const NarrowLsf current{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
    // Weights of 0 and 32767 still scale the current vector by 32767/32768, so 1000 becomes
    // 32767000 >> 15 = 999.
    const NarrowLsf last = InterpolateLsf<NarrowBand>(previous, current, 0, 32767);
    EXPECT_EQ(last[0], 999);
    EXPECT_EQ(last[9], 9999);
    const NarrowLsf middle = InterpolateLsf<NarrowBand>(previous, current, 16383, 16384);
    // (16384 * 1000 + 16383 * 100) >> 15 = 18022300 >> 15 = 549, one below 550, because the pair
    // sums to 32767 and not 32768.
    EXPECT_EQ(middle[0], (16384 * 1000 + 16383 * 100) >> 15);
}

// The cases show a step of 256 LSF units per table entry: 8192 reads entry 32, and 16128 reads
// entry 63. Halfway to entry 64 gives (-32728 - 32768) / 2 = -32748. From 16383 upward the result
// holds at -32768, and negative inputs hold at 32767.
TEST(LsfCosine, InterpolatesTheTableAndHoldsTheEndsOfTheBand) {
    struct Case {
        int16_t lsf;
        int16_t cosine;
    };
    const Case cases[] = {
        {0, 32767},      {100, 32752},    {8192, 0},       {16128, -32728},  // last table entry
        {16256, -32748},                                    // halfway to the 65th entry
        {16383, -32768}, {16384, -32768}, {32767, -32768},  // beyond the band
        {-1, 32767},     {-32768, 32767},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LsfCosine(c.lsf), c.cosine) << "lsf " << c.lsf;
    }
}

// Prediction polynomial from the LSF frequencies in double precision.
std::vector<double> ReferenceLpc(const std::vector<double>& cosines) {
    const int m = static_cast<int>(cosines.size());
    // A plain convolution: the output has a.size() + b.size() - 1 coefficients.
    auto multiply = [](std::vector<double> a, const std::vector<double>& b) {
        std::vector<double> out(a.size() + b.size() - 1, 0.0);
        for (std::size_t i = 0; i < a.size(); ++i) {
            for (std::size_t j = 0; j < b.size(); ++j) {
                out[i + j] += a[i] * b[j];
            }
        }
        return out;
    };
    std::vector<double> p = {1.0, 1.0};
    std::vector<double> q = {1.0, -1.0};
    for (int i = 0; i < m; i += 2) {
        p = multiply(p, {1.0, -2.0 * cosines[i], 1.0});
        q = multiply(q, {1.0, -2.0 * cosines[i + 1], 1.0});
    }
    std::vector<double> a(m + 1);
    for (int k = 0; k <= m; ++k) {
        a[k] = (p[k] + q[k]) / 2.0;
    }
    return a;
}

TEST(CosinesToLpc, AgreesWithTheDoublePrecisionPolynomial) {
    // LSFs spread evenly over the band, and the wide-band mean.
    LsfVector<WideBand> lsf;
    for (int k = 0; k < 16; ++k) {
        // The LSFs are spread evenly, so k = 0 gives 16384 / 17 = 963.
        lsf[k] = static_cast<int16_t>(16384 * (k + 1) / 17);
    }
    for (const auto& vector : {lsf, WideBand::kLsfMean}) {
        LsfVector<WideBand> cosines;
        std::vector<double> exact(16);
        for (int k = 0; k < 16; ++k) {
            cosines[k] = LsfCosine(vector[k]);
            // The reference starts from the table cosines rather than exact cosines, so only the
            // fixed-point cascade is measured, not the lookup.
            exact[k] = cosines[k] / 32768.0;
        }
        const LpcVector<WideBand> lpc = CosinesToLpc<WideBand>(cosines);
        const std::vector<double> reference = ReferenceLpc(exact);
        // The coefficients are scaled by 4096 with a[0] fixed at 4096, and each must lie within 2
        // units of the scaled reference.
        EXPECT_EQ(lpc[0], 4096);
        for (int k = 1; k <= 16; ++k) {
            EXPECT_NEAR(lpc[k], reference[k] * 4096.0, 2.0) << "a[" << k << "]";
        }
    }
}

TEST(CosinesToLpc, CascadeOverflowWrapsInThirtyTwoBits) {
    // With every cosine at -32768 each section is exactly (1 + z^-1)^2, so P
    // is (1 + z^-1)^17 and Q is (1 - z^-1)(1 + z^-1)^16 in units of 2^-22:
    // binomial coefficients far beyond 32 bits, which must wrap.
    LsfVector<WideBand> cosines;
    cosines.fill(-32768);
    const LpcVector<WideBand> lpc = CosinesToLpc<WideBand>(cosines);
    // Each step yields C(n - k + i, i), so every division is exact.
    auto binomial = [](int n, int k) -> uint64_t {
        if (k < 0 || k > n) {
            return 0;
        }
        uint64_t value = 1;
        for (int i = 1; i <= k; ++i) {
            value = value * static_cast<uint64_t>(n - k + i) / static_cast<uint64_t>(i);
        }
        return value;
    };
    for (int k = 1; k <= 16; ++k) {
        // The subtraction in q can wrap in uint64 when k > 8, but only the low 32 bits are kept,
        // so the sum stays correct modulo 2^32. The shift by 11 halves P + Q and turns 2^-22 units
        // into 4096ths. For k = 1, (17 + 15) << 22 = 2^27 >> 11 = 65536, which stores as 0.
        const uint64_t p = binomial(17, k) << 22;
        const uint64_t q = (binomial(16, k) - binomial(16, k - 1)) << 22;
        const auto sum = static_cast<int32_t>(static_cast<uint32_t>(p + q));
        EXPECT_EQ(lpc[k], static_cast<int16_t>(sum >> 11)) << "a[" << k << "]";
    }
}

}  // namespace
}  // namespace vp::speech
