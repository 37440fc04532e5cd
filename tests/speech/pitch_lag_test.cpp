// Pitch lag decoding and the reach of the adaptive codebook that the
// excitation buffer is sized from.
#include <gtest/gtest.h>

#include "pitch_lag.h"
#include "synthesis_state.h"

namespace vp::speech {
namespace {

struct LagCase {
    int index;
    PitchLag lag;
};

TEST(AbsoluteLag, NarrowBandBoundaries) {
    const LagCase cases[] = {
        {0, {16, 0}},    {1, {16, 1}}, {2, {17, -1}}, {191, {80, -1}},  // 79 2/3
        {192, {80, 0}},                                                 // 80
        {255, {143, 0}},
    };
    for (const LagCase& c : cases) {
        EXPECT_EQ(DecodeAbsoluteLag<NarrowBand>(c.index), c.lag) << "index " << c.index;
    }
}

TEST(AbsoluteLag, WideBandBoundaries) {
    const LagCase cases[] = {
        {0, {15, 0}},
        {350, {132, -1}},  // 131 2/3
        {351, {132, 0}},   // 132
        {511, {292, 0}},
    };
    for (const LagCase& c : cases) {
        EXPECT_EQ(DecodeAbsoluteLag<WideBand>(c.index), c.lag) << "index " << c.index;
    }
}

// Every absolute index is a delay in thirds of a sample: consecutive thirds
// below the threshold, whole samples from it on.
template <class Band>
void ExpectAbsoluteDelaysInThirds() {
    for (int x = 0; x < (1 << Band::kFirstLagBits); ++x) {
        const PitchLag lag = DecodeAbsoluteLag<Band>(x);
        const int thirds = 3 * lag.integer + lag.fraction;
        if (x < Band::kAbsoluteLagThreshold) {
            EXPECT_EQ(thirds, 3 * Band::kFractionalLagBase + x) << x;
        } else {
            EXPECT_EQ(thirds, 3 * (x - Band::kAbsoluteLagOffset)) << x;
            EXPECT_EQ(lag.fraction, 0) << x;
        }
        EXPECT_GE(lag.fraction, -1);
        EXPECT_LE(lag.fraction, 1);
    }
}

TEST(AbsoluteLag, IndicesAreDelaysInThirds) {
    ExpectAbsoluteDelaysInThirds<NarrowBand>();
    ExpectAbsoluteDelaysInThirds<WideBand>();
}

TEST(RelativeLag, NarrowBandStepsAroundTheCentre) {
    const int previous = 50;
    const LagCase cases[] = {
        {16, {50, 0}}, {17, {50, 1}}, {18, {51, -1}}, {19, {51, 0}}, {15, {50, -1}},
        {14, {49, 1}}, {13, {49, 0}}, {0, {45, -1}},  {31, {55, 0}},
    };
    for (const LagCase& c : cases) {
        EXPECT_EQ(DecodeRelativeLag<NarrowBand>(c.index, previous), c.lag) << "index " << c.index;
    }
}

// A relative index moves the delay by (index - centre) thirds from the
// previous subframe's integer lag.
template <class Band>
void ExpectRelativeDelaysInThirds(int previous) {
    for (int x = 0; x < (1 << Band::kLaterLagBits); ++x) {
        const PitchLag lag = DecodeRelativeLag<Band>(x, previous);
        EXPECT_EQ(3 * lag.integer + lag.fraction, 3 * previous + x - Band::kRelativeLagCentre) << x;
        EXPECT_GE(lag.fraction, -1);
        EXPECT_LE(lag.fraction, 1);
    }
}

TEST(RelativeLag, IndicesMoveTheDelayInThirds) {
    ExpectRelativeDelaysInThirds<NarrowBand>(80);
    ExpectRelativeDelaysInThirds<WideBand>(15);
    ExpectRelativeDelaysInThirds<WideBand>(-7);
}

TEST(RelativeLag, WideBandChainCanFallBelowOne) {
    int lag = DecodeAbsoluteLag<WideBand>(0).integer;
    EXPECT_EQ(lag, 15);
    for (int expected : {4, -7, -18}) {
        const PitchLag next = DecodeRelativeLag<WideBand>(0, lag);
        EXPECT_EQ(next, (PitchLag{expected, 1}));
        lag = next.integer;
    }
}

TEST(LagReach, RangesFollowFromTheDecodingRules) {
    using Narrow = LagReach<NarrowBand>;
    EXPECT_EQ(Narrow::MinLag(0), 16);
    EXPECT_EQ(Narrow::MaxLag(0), 143);
    EXPECT_EQ(Narrow::MinLag(1), 11);
    EXPECT_EQ(Narrow::MaxLag(1), 148);
    using Wide = LagReach<WideBand>;
    EXPECT_EQ(Wide::MinLag(3), -18);
    EXPECT_EQ(Wide::MaxLag(3), 322);
}

TEST(ExcitationLayout, MarginsCoverEveryReachableRead) {
    // Narrow band: a whole lag of 143 plus the taps (counted on the safe side)
    // reaches 13 samples before the history; nothing passes the memory.
    using Narrow = ExcitationLayout<NarrowBand>;
    EXPECT_EQ(Narrow::kLeadZeros, 13);
    EXPECT_EQ(Narrow::kTailZeros, 0);
    // Wide band: lag -18 with taps in the last subframe reads up to frame
    // position 349, 14 past the synthesis memory.
    using Wide = ExcitationLayout<WideBand>;
    EXPECT_EQ(Wide::kLeadZeros, 0);
    EXPECT_EQ(Wide::kTailZeros, 14);
    EXPECT_EQ(Wide::kSize, 304 + 320 + 16 + 14);
}

}  // namespace
}  // namespace vp::speech
