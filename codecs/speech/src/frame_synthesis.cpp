/*
 * Turns one frame's unpacked fields into speech samples. SynthesiseFrame calls BeginFrame, then
 * SynthesiseSubframe once per subframe, then EndFrame, so an encoder can run the same three parts
 * with its own choices in between. BeginFrame must come first: each subframe's coefficients
 * interpolate towards state.current_lsf, and the filter looks back into the memory that BeginFrame
 * places in front of the buffer. EndFrame must come last, because FinishFrame overwrites
 * previous_lsf, the excitation history and the filter memory that the next frame starts from. A
 * SubframeLink carries the integer lag and first gain from one subframe to the next.
 */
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
    // In subframe 0 the lag is decoded on its own. In later subframes it is decoded relative to
    // the previous subframe's integer lag, so the zero link a frame starts with is never used as a
    // base.
    const PitchLag lag = subframe == 0 ? DecodeAbsoluteLag<Band>(fields.lag_index)
                                       : DecodeRelativeLag<Band>(fields.lag_index, previous.lag);
    const int offset = subframe * kSubframeLength;
    // The excitation sequence's margins are sized so that the codebook's
    // reads never leave it (ExcitationLayout).
    assert(offset - lag.integer - Band::kInterpolationTaps >= -ExcitationLayout<Band>::kFrameStart);
    assert(offset + kSubframeLength - 1 - lag.integer + Band::kInterpolationTaps <
           ExcitationLayout<Band>::kSize - ExcitationLayout<Band>::kFrameStart);
    // The adaptive excitation is written in place here. The pulse vector and the synthesis filter
    // later read these same samples.
    int16_t* excitation = state.Frame() + offset;
    BuildAdaptiveExcitation<Band>(excitation, lag, tables);

    // The field indexes the band's gain table directly; in the narrow-band table the units are
    // 1/16,384.
    const int16_t pitch_gain = Band::kPitchGain[fields.pitch_gain_index];
    ApplyPitchGain(excitation, pitch_gain);

    PulseVector pulses;
    // The first-stage gain is decoded relative to the previous subframe's gain and returned as the
    // base for the next subframe.
    const int first_gain = BuildPulseVector(fields, subframe, stages, previous.first_gain,
                                            tables.pulse_positions, pulses);
    // Sharpening uses the integer lag and the gain as they stand before the pulses are added.
    SharpenPulses(pulses, lag.integer, pitch_gain);
    AddPulses(excitation, pulses);
    // The lag's fraction is dropped, so later relative lags chain on whole samples only.
    return {lag.integer, first_gain};
}

template <class Band>
void FinishFrame(SynthesisState<Band>& state) {
    constexpr int kHistory = Band::kHistoryLength;
    constexpr int kFrame = Band::kFrameLength;
    constexpr int kOrder = Band::kOrder;
    // This must run after the last subframe, because every subframe interpolates between
    // previous_lsf and current_lsf.
    state.previous_lsf = state.current_lsf;
    const int16_t* frame = state.Frame();
    // The next frame's adaptive codebook reaches back into these last excitation samples.
    std::copy(frame + kFrame - kHistory, frame + kFrame, state.History());
    // state.output must already hold this frame's samples, which is why EndFrame copies them
    // before calling this.
    std::copy(state.output.end() - kOrder, state.output.end(), state.Memory());
}

template <class Band>
void BeginFrame(const std::array<uint16_t, Band::kOrder>& lsf_index, SynthesisState<Band>& state,
                SynthesisBuffer<Band>& synthesis) {
    // This advances the LSF predictor memory, so calling it twice for one frame changes every
    // later frame.
    state.current_lsf = DecodeLsf<Band>(lsf_index, state.lsf_predictor);
    std::copy(state.Memory(), state.Memory() + Band::kOrder, synthesis.begin());
}

template <class Band>
SubframeLink SynthesiseSubframe(const SubframeFields& fields, int subframe, int stages,
                                SubframeLink previous, const GeneratedTables<Band>& tables,
                                SynthesisState<Band>& state, SynthesisBuffer<Band>& synthesis) {
    constexpr int kOrder = Band::kOrder;
    state.lpc = SubframeLpc<Band>(state.previous_lsf, state.current_lsf,
                                  tables.interp_old[subframe], tables.interp_new[subframe]);
    const SubframeLink link =
        DecodeSubframeExcitation<Band>(fields, subframe, stages, previous, tables, state);
    const int offset = subframe * kSubframeLength;
    // The filter writes at kOrder + offset and looks back kOrder samples. In subframe 0 those are
    // the memory from BeginFrame; later they are the previous subframe's output.
    SynthesisFilter<kOrder>(state.lpc.data(), state.Frame() + offset,
                            synthesis.data() + kOrder + offset, kSubframeLength);
    return link;
}

template <class Band>
void EndFrame(const SynthesisBuffer<Band>& synthesis, SynthesisState<Band>& state) {
    // The memory prefix is skipped, so output holds only the frame's own samples.
    std::copy(synthesis.begin() + Band::kOrder, synthesis.end(), state.output.begin());
    FinishFrame(state);
}

template <class Band>
void SynthesiseFrame(const FrameFields<Band>& fields, int stages,
                     const GeneratedTables<Band>& tables, SynthesisState<Band>& state) {
    SynthesisBuffer<Band> synthesis;
    BeginFrame<Band>(fields.lsf_index, state, synthesis);
    // The link starts at zero in each frame.
    SubframeLink link;
    for (int s = 0; s < Band::kSubframes; ++s) {
        link = SynthesiseSubframe<Band>(fields.subframes[s], s, stages, link, tables, state,
                                        synthesis);
    }
    EndFrame<Band>(synthesis, state);
}

// Explicit instantiations let both bands link against the template definitions in this file.
#define VP_SPEECH_INSTANTIATE_FRAME(Band)                                                          \
    template SubframeLink DecodeSubframeExcitation<Band>(                                          \
        const SubframeFields&, int, int, SubframeLink, const GeneratedTables<Band>&,               \
        SynthesisState<Band>&);                                                                    \
    template void FinishFrame<Band>(SynthesisState<Band>&);                                        \
    template void BeginFrame<Band>(const std::array<uint16_t, Band::kOrder>&,                      \
                                   SynthesisState<Band>&, SynthesisBuffer<Band>&);                 \
    template SubframeLink SynthesiseSubframe<Band>(const SubframeFields&, int, int, SubframeLink,  \
                                                   const GeneratedTables<Band>&,                   \
                                                   SynthesisState<Band>&, SynthesisBuffer<Band>&); \
    template void EndFrame<Band>(const SynthesisBuffer<Band>&, SynthesisState<Band>&);             \
    template void SynthesiseFrame<Band>(const FrameFields<Band>&, int,                             \
                                        const GeneratedTables<Band>&, SynthesisState<Band>&);

VP_SPEECH_INSTANTIATE_FRAME(NarrowBand)
VP_SPEECH_INSTANTIATE_FRAME(WideBand)

}  // namespace vp::speech
