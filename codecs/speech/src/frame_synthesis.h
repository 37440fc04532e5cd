// One frame of speech synthesis: from the unpacked fields to the frame's
// samples, as a sequence of small named steps over the synthesis state.
#pragma once

#include <array>
#include <cstdint>

#include "frame_fields.h"
#include "generated_tables.h"
#include "synthesis_state.h"

namespace vp::speech {

// Decodes the LSF vector, then per subframe the prediction coefficients, the
// lag, the adaptive and pulse excitation and the synthesis filter; finally
// moves the frame's LSF vector, excitation history and last output samples
// into the state for the next frame. The samples land in state.output.
template <class Band>
void SynthesiseFrame(const FrameFields<Band>& fields, int stages,
                     const GeneratedTables<Band>& tables, SynthesisState<Band>& state);

// Steps of SynthesiseFrame that an encoder tracking the decoder also needs.

// What one subframe passes to the next within a frame: its integer lag (the
// base of the next relative lag) and its first stage's gain index (the base
// of the next first-stage gain). Each frame starts from zeros.
struct SubframeLink {
    int lag = 0;
    int first_gain = 0;
};

// Decodes one subframe's excitation (lag, adaptive codebook, pitch gain,
// pulses, sharpening) in place at frame position 80 * subframe.
template <class Band>
SubframeLink DecodeSubframeExcitation(const SubframeFields& fields, int subframe, int stages,
                                      SubframeLink previous, const GeneratedTables<Band>& tables,
                                      SynthesisState<Band>& state);

// End of frame: the frame's LSF vector becomes the previous one, the last
// history-length excitation samples become the history and the last M output
// samples the synthesis memory.
template <class Band>
void FinishFrame(SynthesisState<Band>& state);

// SynthesiseFrame in its three parts, so that an encoder can decide each
// subframe's fields between them and still run exactly the decoder's steps.
//
// The filter output of one frame with the synthesis memory in front of it, so
// that the filter's look-back runs from the memory into the frame without a
// seam: sample n of the frame is at kOrder + n.
template <class Band>
using SynthesisBuffer = std::array<int16_t, Band::kOrder + Band::kFrameLength>;

// Decodes the frame's LSF vector into state.current_lsf and puts the
// synthesis memory in front of `synthesis`.
template <class Band>
void BeginFrame(const std::array<uint16_t, Band::kOrder>& lsf_index, SynthesisState<Band>& state,
                SynthesisBuffer<Band>& synthesis);

// One subframe: its prediction coefficients (into state.lpc), its excitation
// and the synthesis filter into `synthesis`.
template <class Band>
SubframeLink SynthesiseSubframe(const SubframeFields& fields, int subframe, int stages,
                                SubframeLink previous, const GeneratedTables<Band>& tables,
                                SynthesisState<Band>& state, SynthesisBuffer<Band>& synthesis);

// Hands the frame's samples to state.output, then FinishFrame.
template <class Band>
void EndFrame(const SynthesisBuffer<Band>& synthesis, SynthesisState<Band>& state);

}  // namespace vp::speech
