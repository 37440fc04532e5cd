/*
 * Turns a subframe's coded pulse stages into a signed pulse vector, sharpens it along the pitch
 * lag and adds it to the excitation, using 16-bit wrapping stores throughout. BuildPulseVector's
 * returned first-stage gain index becomes previous_first for the next subframe.
 */
#include "pulse_codebook.h"

#include <cassert>

#include "shared_tables.h"
#include "wrap_arith.h"

namespace vp::speech {

int BuildPulseVector(const SubframeFields& fields, int subframe, int stages, int previous_first,
                     const PulsePositionTable& positions, PulseVector& pulses) {
    constexpr int kOddStageGroups = kPulseGroups / 2;
    pulses.fill(0);
    int first = 0;
    int gain_index = 0;
    for (int j = 0; j < stages; ++j) {
        const StageFields& stage = fields.stages[j];
        gain_index =
            DecodeStageGainIndex(subframe, j, stage.gain_index, gain_index, previous_first);
        assert(gain_index >= 0 && gain_index < static_cast<int>(kPulseGain.size()));
        if (j == 0) {
            first = gain_index;
        }
        const int16_t amplitude = kPulseGain[gain_index];
        // Odd stages use the upper half of the groups: position_index 5 gives group 5 on stage 0
        // and 5 + kPulseGroups / 2 on stage 1.
        const int group = stage.position_index + kOddStageGroups * (j % 2);
        const int16_t* group_positions = &positions[group * kPulsesPerGroup];
        for (int q = 0; q < kPulsesPerGroup; ++q) {
            int16_t& pulse = pulses[group_positions[q]];
            const bool negative = (stage.sign_field >> (kPulsesPerGroup - 1 - q)) & 1u;
            pulse = Store16(negative ? pulse - amplitude : pulse + amplitude);
        }
    }
    return first;
}

void SharpenPulses(PulseVector& pulses, int lag, int16_t gain) {
    if (lag < 1 || lag >= kSubframeLength) {
        return;
    }
    for (int n = lag; n < kSubframeLength; ++n) {
        // The gain is in units of 1/16,384 with rounding: a pulse of 1000 at gain 8192 adds
        // (8192000 + 8191) >> 14 = 500.
        pulses[n] = Store16(pulses[n] + ((Mul16(pulses[n - lag], gain) + 8191) >> 14));
    }
}

void AddPulses(int16_t* subframe, const PulseVector& pulses) {
    for (int n = 0; n < kSubframeLength; ++n) {
        subframe[n] = Store16(subframe[n] + pulses[n]);
    }
}

}  // namespace vp::speech
