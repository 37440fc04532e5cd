// One frame of speech synthesis: from the unpacked fields to the frame's
// samples, as a sequence of small named steps over the synthesis state.
#pragma once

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

// Decodes one subframe's excitation (lag, adaptive codebook, pitch gain,
// pulses, sharpening) in place at frame position 80 * s. `previous_lag` is
// the integer lag of the subframe before (ignored for s = 0), and
// `previous_first_gain` the first stage's gain index of the subframe before.
// Returns this subframe's lag; its first stage's gain index goes to
// `first_gain`.
template <class Band>
PitchLag DecodeSubframeExcitation(const SubframeFields& fields, int subframe, int stages,
                                  int previous_lag, int previous_first_gain,
                                  const GeneratedTables<Band>& tables,
                                  SynthesisState<Band>& state, int& first_gain);

// End of frame: the frame's LSF vector becomes the previous one, the last
// history-length excitation samples become the history and the last M output
// samples the synthesis memory.
template <class Band>
void FinishFrame(SynthesisState<Band>& state);

}  // namespace vp::speech
