// The all-pole synthesis filter, the decoder's only saturating step.
#pragma once

#include <cstdint>

namespace vp::speech {

// Filters `length` excitation samples through 1 / A(z), A given by a[0..M] in
// units of 1/4,096 (a[0] is implied as 4,096):
//   acc = e[n] * 8192 - sum_k a[k] * y[n - k]      (32-bit, wrapping)
//   y[n] = ((acc >> 1) + 1023) >> 11, limited to -32767..32767 except that a
//   result of exactly -32768 passes unchanged.
// `output[-M..-1]` must hold the M samples before the first one.
template <int M>
void SynthesisFilter(const int16_t* lpc, const int16_t* excitation, int16_t* output, int length);

// The limiter on its own: 32767 above, -32767 below -32768.
constexpr int16_t LimitSynthesisSample(int32_t value) {
    if (value > 32767) {
        return 32767;
    }
    if (value < -32768) {
        return -32767;
    }
    return static_cast<int16_t>(value);
}

}  // namespace vp::speech
