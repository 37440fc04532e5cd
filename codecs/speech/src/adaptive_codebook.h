// The adaptive codebook: the past excitation repeated at the pitch lag.
#pragma once

#include <cstdint>

#include "band_config.h"
#include "generated_tables.h"
#include "pitch_lag.h"

namespace vp::speech {

// Step 5.5: fills the 80 samples at `subframe` (a pointer into the
// excitation sequence) in order, each from the samples one lag earlier: a
// copy for a whole lag, the lag filter's one-third-sample interpolation over
// 2L + 1 taps otherwise. Samples produced earlier in the subframe feed later
// ones when the lag is shorter than the subframe.
//
// Every integer lag is served the same way, including the lags of 0 and below
// that chained relative lags reach in the wide-band build: the codebook then
// reads ahead of the sample it produces, into the current frame's area, the
// synthesis memory and, past that, the zero margin of the excitation sequence.
template <class Band>
void BuildAdaptiveExcitation(int16_t* subframe, PitchLag lag, const GeneratedTables<Band>& tables);

// Step 5.6: scales the subframe by the pitch gain (units of 1/16,384).
void ApplyPitchGain(int16_t* subframe, int16_t gain);

}  // namespace vp::speech
