// The tables the decoder generates at initialisation, against the values the
// recorder's streams were coded with, and the wide-band build's stored copy
// against the generators.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "generated_tables.h"
#include "shared_tables.h"

namespace vp::speech {
namespace {

using Group = std::array<int16_t, 4>;

// The table is flat, with four positions per group, so group g covers entries 4g to 4g+3; group
// 63, for example, reads entries 252 to 255.
Group GroupAt(const PulsePositionTable& table, int g) {
    return {table[4 * g], table[4 * g + 1], table[4 * g + 2], table[4 * g + 3]};
}

// The first eight groups and group 63 are compared with fixed check values, so a change anywhere
// in the generator shows up at the start or the end of the table.
TEST(PulsePositions, FirstAndLastGroupsMatchCheckValues) {
    const PulsePositionTable table = GeneratePulsePositions();
    const std::array<Group, 8> first = {{{8, 15, 27, 53},
                                         {11, 17, 40, 57},
                                         {7, 9, 16, 34},
                                         {9, 52, 56, 74},
                                         {40, 41, 51, 58},
                                         {11, 24, 25, 49},
                                         {17, 19, 29, 42},
                                         {36, 46, 62, 67}}};
    for (int g = 0; g < 8; ++g) {
        EXPECT_EQ(GroupAt(table, g), first[g]) << "group " << g;
    }
    EXPECT_EQ(GroupAt(table, 63), (Group{27, 57, 62, 76}));
}

// Each group must be in nondecreasing order, and its positions must lie from 0 to 79 inside an
// 80-sample subframe.
TEST(PulsePositions, EveryGroupIsSortedWithinTheSubframe) {
    const PulsePositionTable table = GeneratePulsePositions();
    for (int g = 0; g < kPulseGroups; ++g) {
        const Group group = GroupAt(table, g);
        EXPECT_TRUE(std::is_sorted(group.begin(), group.end())) << "group " << g;
        EXPECT_GE(group.front(), 0);
        EXPECT_LT(group.back(), 80);
    }
}

// The filter is centred on index W, where it must hold 32767. The test compares the eight taps to
// the right of the centre, then checks every b up to W for mirror symmetry and for a zero at every
// third tap. With W = 45, indices 0 to 90 are read.
template <int W>
void ExpectLagFilter(const std::array<int16_t, 8>& first_taps) {
    const auto h = GenerateLagFilter<W>();
    EXPECT_EQ(h[W], 32767);
    for (int b = 1; b <= 8; ++b) {
        EXPECT_EQ(h[W + b], first_taps[b - 1]) << "h[" << b << "]";
    }
    for (int b = 1; b <= W; ++b) {
        EXPECT_EQ(h[W - b], h[W + b]) << "symmetry at " << b;
        if (b % 3 == 0) {
            EXPECT_EQ(h[W + b], 0) << "zero crossing at " << b;
        }
    }
}

TEST(LagFilter, NarrowBandTapsMatchCheckValues) {
    ExpectLagFilter<45>({27067, 13488, 0, -6653, -5269, 0, 3662, 3150});
}

TEST(LagFilter, WideBandTapsMatchCheckValues) {
    ExpectLagFilter<39>({27057, 13468, 0, -6614, -5220, 0, 3595, 3074});
}

// Each old and new pair sums to 32767: 16383 + 16384, 24575 + 8192, or 0 + 32767. So the last
// subframe takes the new vector alone.
TEST(InterpolationWeights, MatchBothBuilds) {
    GeneratedTables<NarrowBand> narrow;
    GenerateInterpolationWeights(narrow);
    EXPECT_EQ(narrow.interp_old, (std::array<int16_t, 2>{16383, 0}));
    EXPECT_EQ(narrow.interp_new, (std::array<int16_t, 2>{16384, 32767}));

    GeneratedTables<WideBand> wide;
    GenerateInterpolationWeights(wide);
    EXPECT_EQ(wide.interp_old, (std::array<int16_t, 4>{24575, 16383, 8191, 0}));
    EXPECT_EQ(wide.interp_new, (std::array<int16_t, 4>{8192, 16384, 24576, 32767}));
}

// The wide-band build uses the stored kWideBandGeneratedTables rather than generating them.
// Comparing each field with fresh generator output keeps the two from drifting apart.
TEST(WideBandTables, StoredCopyEqualsGeneratorOutput) {
    GeneratedTables<WideBand> generated;
    BuildGeneratedTables(generated);
    EXPECT_EQ(kWideBandGeneratedTables.pulse_positions, generated.pulse_positions);
    EXPECT_EQ(kWideBandGeneratedTables.lag_filter, generated.lag_filter);
    EXPECT_EQ(kWideBandGeneratedTables.interp_old, generated.interp_old);
    EXPECT_EQ(kWideBandGeneratedTables.interp_new, generated.interp_new);
}

// Entry 32 is the zero crossing and entry 64 is the ends-of-band value -32768, which is read one
// step after entry 63's -32728.
TEST(CosTable, EndsOnTheNearestValueOfMinusOne) {
    EXPECT_EQ(kCosTable[0], 32767);
    EXPECT_EQ(kCosTable[32], 0);
    EXPECT_EQ(kCosTable[63], -32728);
    EXPECT_EQ(kCosTable[64], -32768);
}

}  // namespace
}  // namespace vp::speech
