// The 64-point complex FFT of the synthesis: radix 2, decimation in
// frequency, in place, with saturating 16-bit butterflies and no scaling
// between stages, followed by the bit-reversal reordering.
#pragma once

#include <array>

#include "basic_ops.h"

namespace vp::music {

inline constexpr int kFftSize = 64;

using FftBuffer = std::array<Word16, kFftSize>;

// Forward DFT of (re, im), result in natural order.
void Fft64(FftBuffer& re, FftBuffer& im);

}  // namespace vp::music
