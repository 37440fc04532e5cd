#include "frame_synthesis.h"

#include <algorithm>
#include <array>

#include "adaptive_codebook.h"
#include "lsf_decoder.h"
#include "lsf_to_lpc.h"
#include "pulse_codebook.h"
#include "synthesis_filter.h"

namespace vp::speech {

template <class Band>
PitchLag DecodeSubframeExcitation(const SubframeFields& fields, int subframe, int stages,
                                  int previous_lag, int previous_first_gain,
                                  const GeneratedTables<Band>& tables,
                                  SynthesisState<Band>& state, int& first_gain) {
    const PitchLag lag = subframe == 0
                             ? DecodeAbsoluteLag<Band>(fields.lag_index)
                             : DecodeRelativeLag<Band>(fields.lag_index, previous_lag);
    int16_t* excitation = state.Frame() + subframe * kSubframeLength;
    BuildAdaptiveExcitation<Band>(excitation, lag, tables);

    const int16_t pitch_gain = Band::kPitchGain[fields.pitch_gain_index];
    ApplyPitchGain(excitation, pitch_gain);

    PulseVector pulses;
    first_gain = BuildPulseVector(fields, subframe, stages, previous_first_gain,
                                  tables.pulse_positions, pulses);
    SharpenPulses(pulses, lag.integer, pitch_gain);
    AddPulses(excitation, pulses);
    return lag;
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

    int lag = 0;
    int first_gain = 0;
    for (int s = 0; s < Band::kSubframes; ++s) {
        state.lpc = SubframeLpc<Band>(state.previous_lsf, state.current_lsf,
                                      tables.interp_old[s], tables.interp_new[s]);
        lag = DecodeSubframeExcitation<Band>(fields.subframes[s], s, stages, lag, first_gain,
                                             tables, state, first_gain)
                  .integer;
        const int offset = s * kSubframeLength;
        SynthesisFilter<kOrder>(state.lpc.data(), state.Frame() + offset,
                                synthesis.data() + kOrder + offset, kSubframeLength);
    }
    std::copy(synthesis.begin() + kOrder, synthesis.end(), state.output.begin());
    FinishFrame(state);
}

#define VP_SPEECH_INSTANTIATE_FRAME(Band)                                                      \
    template PitchLag DecodeSubframeExcitation<Band>(const SubframeFields&, int, int, int, int, \
                                                     const GeneratedTables<Band>&,             \
                                                     SynthesisState<Band>&, int&);             \
    template void FinishFrame<Band>(SynthesisState<Band>&);                                    \
    template void SynthesiseFrame<Band>(const FrameFields<Band>&, int,                         \
                                        const GeneratedTables<Band>&, SynthesisState<Band>&);

VP_SPEECH_INSTANTIATE_FRAME(NarrowBand)
VP_SPEECH_INSTANTIATE_FRAME(WideBand)

}  // namespace vp::speech
