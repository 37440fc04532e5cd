#include "synthesis_filter.h"

#include <array>

#include "wrap_arith.h"

namespace vp::speech {

template <int M>
void SynthesisFilter(const int16_t* lpc, const int16_t* excitation, int16_t* output, int length) {
    // Each sample waits for the one before it, so the loop is arranged to keep
    // that wait short: the M - 1 older terms form one dot product over a
    // contiguous window (coefficients reversed to match), and only the newest
    // sample's term, kept in a register, is added after it. The sum wraps in
    // 32 bits, so the order of the terms does not change the result.
    std::array<int16_t, M - 1> older_taps;
    for (int j = 0; j < M - 1; ++j) {
        older_taps[j] = lpc[M - j];
    }
    const int16_t newest_tap = lpc[1];
    int16_t newest = output[-1];
    for (int n = 0; n < length; ++n) {
        const int16_t* window = output + n - M;
        uint32_t older = 0;
        for (int j = 0; j < M - 1; ++j) {
            older += static_cast<uint32_t>(Mul16(older_taps[j], window[j]));
        }
        const uint32_t acc = static_cast<uint32_t>(excitation[n] * 8192) - older -
                             static_cast<uint32_t>(Mul16(newest_tap, newest));
        const int32_t scaled = ((static_cast<int32_t>(acc) >> 1) + 1023) >> 11;
        newest = LimitSynthesisSample(scaled);
        output[n] = newest;
    }
}

template void SynthesisFilter<10>(const int16_t*, const int16_t*, int16_t*, int);
template void SynthesisFilter<16>(const int16_t*, const int16_t*, int16_t*, int);

}  // namespace vp::speech
