// The pulse codebook: S stages of four signed pulses per subframe, their
// gains coded relative to the previous stage and subframe, and the pitch
// sharpening of the resulting pulse vector.
#pragma once

#include <array>
#include <cstdint>

#include "frame_fields.h"
#include "generated_tables.h"

namespace vp::speech {

using PulseVector = std::array<int16_t, kSubframeLength>;

// Gain index (0..31) of a stage from its coded field. The first stage of a
// later subframe is coded relative to the first stage of the subframe before
// (`previous_first`), every later stage relative to the stage before it in the
// same subframe (`previous_stage`).
constexpr int DecodeStageGainIndex(int subframe, int stage, int field, int previous_stage,
                                   int previous_first) {
    if (stage > 0) {
        const int lowered = previous_stage - 7;
        return lowered < 0 ? field : lowered + field;
    }
    if (subframe == 0) {
        return field;
    }
    if (previous_first > 22) {
        return field + 16;
    }
    return previous_first >= 7 ? field + previous_first - 7 : field;
}

// Step 5.7: the pulse vector of subframe `subframe` from its `stages` stages.
// Even stages draw their group of positions from groups 0..31, odd stages
// from 32..63. Returns the first stage's gain index for the next subframe.
int BuildPulseVector(const SubframeFields& fields, int subframe, int stages, int previous_first,
                     const PulsePositionTable& positions, PulseVector& pulses);

// Step 5.8: adds the pulse vector to itself one integer lag later, scaled by
// the pitch gain, for 1 <= lag < 80; earlier samples changed by the loop feed
// later ones. Other lags leave the vector unchanged: 80 and above reach no
// sample of the subframe, and below 1 (reachable only by chained wide-band
// lags) there is no earlier sample to repeat, so nothing outside 0..79 is
// ever touched.
void SharpenPulses(PulseVector& pulses, int lag, int16_t gain);

// Step 5.9: excitation += pulses.
void AddPulses(int16_t* subframe, const PulseVector& pulses);

}  // namespace vp::speech
