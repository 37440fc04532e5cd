/*
 * Builds the adaptive-codebook part of the excitation from earlier excitation samples and scales
 * it by the pitch gain. BuildAdaptiveExcitation writes the subframe in place, and ApplyPitchGain
 * is then applied to the same samples.
 */
#include "adaptive_codebook.h"

#include <array>

#include "wrap_arith.h"

namespace vp::speech {

template <class Band>
void BuildAdaptiveExcitation(int16_t* subframe, PitchLag lag, const GeneratedTables<Band>& tables) {
    constexpr int L = Band::kInterpolationTaps;

    // The copy runs forward, so a lag below 80 repeats samples written earlier in this subframe.
    if (lag.fraction == 0) {
        for (int n = 0; n < kSubframeLength; ++n) {
            subframe[n] = subframe[n - lag.integer];
        }
        return;
    }
    // Taps h[3i + fraction] for i = -L..L, in the order of the samples they
    // weigh.
    std::array<int16_t, 2 * L + 1> taps{};
    for (int i = -L; i <= L; ++i) {
        taps[i + L] = tables.LagTap(3 * i + lag.fraction);
    }
    for (int n = 0; n < kSubframeLength; ++n) {
        // source[L] is the sample exactly lag.integer back; the taps reach L samples either side
        // of it.
        const int16_t* source = subframe + n - lag.integer - L;
        // 2L + 1 products of up to 2^30 each: the sum wraps for hostile input.
        uint32_t sum = 16383;
        for (int j = 0; j < 2 * L + 1; ++j) {
            sum += static_cast<uint32_t>(Mul16(source[j], taps[j]));
        }
        subframe[n] = Store16(static_cast<int32_t>(sum) >> 15);
    }
}

void ApplyPitchGain(int16_t* subframe, int16_t gain) {
    for (int n = 0; n < kSubframeLength; ++n) {
        // Units of 1/16,384: +8,191 then >> 14 rounds, so a gain of 16,384 leaves the samples as
        // they are.
        subframe[n] = Store16((Mul16(gain, subframe[n]) + 8191) >> 14);
    }
}

template void BuildAdaptiveExcitation<NarrowBand>(int16_t*, PitchLag,
                                                  const GeneratedTables<NarrowBand>&);
template void BuildAdaptiveExcitation<WideBand>(int16_t*, PitchLag,
                                                const GeneratedTables<WideBand>&);

}  // namespace vp::speech
