// Whole frames through the synthesis steps: what the adaptive codebook reads
// around the current frame, and lags that chained relative coding drives out
// of the usual range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "frame_synthesis.h"
#include "generated_tables.h"

namespace vp::speech {
namespace {

template <class Band>
void FillExcitation(SynthesisState<Band>& state) {
    using Layout = ExcitationLayout<Band>;
    for (int i = Layout::kLeadZeros; i < Layout::kMemoryStart; ++i) {
        state.excitation[i] = static_cast<int16_t>((i * 389) % 4001 - 2000);
    }
}

TEST(FrameSynthesis, ShortFractionalLagReadsTheSynthesisMemory) {
    GeneratedTables<NarrowBand> tables;
    BuildGeneratedTables(tables);
    // Subframe 0: lag 16; subframe 1: 16 - 5 1/3 = 10 2/3 (integer 11,
    // fraction -1), so the last taps of subframe 1 pass the frame's end.
    FrameFields<NarrowBand> fields{};
    fields.subframes[0].pitch_gain_index = 11;  // gain 1.0
    fields.subframes[1].pitch_gain_index = 11;

    SynthesisState<NarrowBand> quiet;
    FillExcitation(quiet);
    SynthesisState<NarrowBand> loud = quiet;
    std::fill(loud.Memory(), loud.Memory() + 10, int16_t{1000});

    SynthesiseFrame(fields, 2, tables, quiet);
    SynthesiseFrame(fields, 2, tables, loud);
    // Sample n of subframe 1 reaches frame position 80 + n - 11 + 14: the
    // memory (from position 160) only for n >= 77.
    for (int n = 0; n < 80; ++n) {
        const int position = 80 + n;
        if (n < 77) {
            EXPECT_EQ(quiet.Frame()[position], loud.Frame()[position]) << n;
        } else {
            EXPECT_NE(quiet.Frame()[position], loud.Frame()[position]) << n;
        }
    }
}

TEST(FrameSynthesis, LagOfZeroKeepsThePreviousFramesExcitation) {
    // Lags 15, 10, 5, 0 (relative index 17 = five samples down); with gain
    // 1.0 and silent pulses, lag 0 copies each sample onto itself.
    FrameFields<WideBand> fields{};
    for (int s = 0; s < 4; ++s) {
        fields.subframes[s].lag_index = s == 0 ? 0 : 17;
        fields.subframes[s].pitch_gain_index = 50;  // gain 1.0
    }
    SynthesisState<WideBand> state;
    FillExcitation(state);
    const SynthesisState<WideBand> before = state;
    SynthesiseFrame(fields, 2, kWideBandGeneratedTables, state);
    for (int position = 240; position < 320; ++position) {
        EXPECT_EQ(state.Frame()[position], before.Frame()[position]) << position;
    }
}

TEST(FrameSynthesis, LagsBelowOneStayInsideTheExcitationSequence) {
    // Lags 15, 4, -7, -18 with a fraction of +1/3: the last subframe's taps
    // reach 14 samples past the synthesis memory, into the zero margin. The
    // decoder's bounds assertions and the sanitizers watch the reads.
    FrameFields<WideBand> fields{};
    for (int s = 0; s < 4; ++s) {
        fields.subframes[s].lag_index = 0;
        fields.subframes[s].pitch_gain_index = 63;
        for (int j = 0; j < kMaxStages; ++j) {
            fields.subframes[s].stages[j] = {31, 0b1111, 7};
        }
    }
    SynthesisState<WideBand> state;
    FillExcitation(state);
    for (int frame = 0; frame < 3; ++frame) {
        SynthesiseFrame(fields, kMaxStages, kWideBandGeneratedTables, state);
    }
    using Layout = ExcitationLayout<WideBand>;
    for (int i = Layout::kMemoryStart + 16; i < Layout::kSize; ++i) {
        EXPECT_EQ(state.excitation[i], 0) << "margin written at " << i;
    }
}

TEST(FrameSynthesis, LongestLagsStayInsideTheExcitationSequence) {
    // The longest whole lags, then the largest relative steps up: the reads
    // reach furthest back (the bounds assertions watch them), and the zero
    // margin before the narrow-band history is never written.
    GeneratedTables<NarrowBand> tables;
    BuildGeneratedTables(tables);
    FrameFields<NarrowBand> narrow{};
    narrow.subframes[0].lag_index = 255;  // 143
    narrow.subframes[1].lag_index = 31;   // 148
    narrow.subframes[0].pitch_gain_index = 15;
    narrow.subframes[1].pitch_gain_index = 15;
    SynthesisState<NarrowBand> narrow_state;
    FillExcitation(narrow_state);
    for (int frame = 0; frame < 3; ++frame) {
        SynthesiseFrame(narrow, 2, tables, narrow_state);
    }
    using Layout = ExcitationLayout<NarrowBand>;
    for (int i = 0; i < Layout::kLeadZeros; ++i) {
        EXPECT_EQ(narrow_state.excitation[i], 0) << "margin written at " << i;
    }

    FrameFields<WideBand> wide{};
    wide.subframes[0].lag_index = 511;  // 292
    for (int s = 1; s < 4; ++s) {
        wide.subframes[s].lag_index = 63;  // +10 1/3 each
    }
    SynthesisState<WideBand> wide_state;
    FillExcitation(wide_state);
    SynthesiseFrame(wide, 6, kWideBandGeneratedTables, wide_state);
}

}  // namespace
}  // namespace vp::speech
