#include "frame_synthesis.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "adaptive_codebook.h"
#include "lsf_decoder.h"
#include "lsf_to_lpc.h"
#include "pulse_codebook.h"
#include "synthesis_filter.h"

namespace vp::speech {

template <class Band>
SubframeLink DecodeSubframeExcitation(const SubframeFields& fields, int subframe, int stages,
                                      SubframeLink previous, const GeneratedTables<Band>& tables,
                                      SynthesisState<Band>& state) {
    const PitchLag lag = subframe == 0 ? DecodeAbsoluteLag<Band>(fields.lag_index)
                                       : DecodeRelativeLag<Band>(fields.lag_index, previous.lag);
    const int offset = subframe * kSubframeLength;
    // The excitation sequence's margins are sized so that the codebook's
    // reads never leave it (ExcitationLayout).
    assert(offset - lag.integer - Band::kInterpolationTaps >= -ExcitationLayout<Band>::kFrameStart);
    assert(offset + kSubframeLength - 1 - lag.integer + Band::kInterpolationTaps <
           ExcitationLayout<Band>::kSize - ExcitationLayout<Band>::kFrameStart);
    int16_t* excitation = state.Frame() + offset;
    BuildAdaptiveExcitation<Band>(excitation, lag, tables);

    const int16_t pitch_gain = Band::kPitchGain[fields.pitch_gain_index];
    ApplyPitchGain(excitation, pitch_gain);

    PulseVector pulses;
    const int first_gain = BuildPulseVector(fields, subframe, stages, previous.first_gain,
                                            tables.pulse_positions, pulses);
    SharpenPulses(pulses, lag.integer, pitch_gain);
    AddPulses(excitation, pulses);
    return {lag.integer, first_gain};
}

template <class Band>
void FinishFrame(SynthesisState<Band>& state) {
    constexpr int kHistory = Band::kHistoryLength;
    constexpr int kFrame = Band::kFrameLength;
    constexpr int kOrder = Band::kOrder;
    state.previous_lsf = state.current_lsf;
    const int16_t* frame = state.Frame();
    std::copy(frame + kFrame - kHistory, frame + kFrame, state.History());
    std::copy(state.output.end() - kOrder, state.output.end(), state.Memory());
}

template <class Band>
void SynthesiseFrame(const FrameFields<Band>& fields, int stages,
                     const GeneratedTables<Band>& tables, SynthesisState<Band>& state) {
    constexpr int kOrder = Band::kOrder;
    state.current_lsf = DecodeLsf<Band>(fields.lsf_index, state.lsf_predictor);

    // The filter output with the synthesis memory in front of it, so that the
    // filter's look-back runs from the memory into the frame without a seam.
    std::array<int16_t, kOrder + Band::kFrameLength> synthesis;
    std::copy(state.Memory(), state.Memory() + kOrder, synthesis.begin());

    SubframeLink link;
    for (int s = 0; s < Band::kSubframes; ++s) {
        state.lpc = SubframeLpc<Band>(state.previous_lsf, state.current_lsf, tables.interp_old[s],
                                      tables.interp_new[s]);
        link = DecodeSubframeExcitation<Band>(fields.subframes[s], s, stages, link, tables, state);
        const int offset = s * kSubframeLength;
        SynthesisFilter<kOrder>(state.lpc.data(), state.Frame() + offset,
                                synthesis.data() + kOrder + offset, kSubframeLength);
    }
    std::copy(synthesis.begin() + kOrder, synthesis.end(), state.output.begin());
    FinishFrame(state);
}

#define VP_SPEECH_INSTANTIATE_FRAME(Band)                                            \
    template SubframeLink DecodeSubframeExcitation<Band>(                            \
        const SubframeFields&, int, int, SubframeLink, const GeneratedTables<Band>&, \
        SynthesisState<Band>&);                                                      \
    template void FinishFrame<Band>(SynthesisState<Band>&);                          \
    template void SynthesiseFrame<Band>(const FrameFields<Band>&, int,               \
                                        const GeneratedTables<Band>&, SynthesisState<Band>&);

VP_SPEECH_INSTANTIATE_FRAME(NarrowBand)
VP_SPEECH_INSTANTIATE_FRAME(WideBand)

}  // namespace vp::speech
