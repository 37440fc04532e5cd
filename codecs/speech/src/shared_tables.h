// Constant tables that both builds of the speech decoder use unchanged.
#pragma once

#include <array>
#include <cstdint>

namespace vp::speech {

// Cosine of pi * i / 64 in units of 1/32,768, i = 0..64. The cosine lookup
// interpolates between entry i and i + 1, so an LSF of 16,128 or more (the
// last 1/64 of the band) needs a 65th entry for its upper neighbour. It is
// -32768, the nearest 16-bit value of cos(pi), which keeps the curve going
// down to its end instead of folding back.
inline constexpr std::array<int16_t, 65> kCosTable = {
    32767,  32728,  32610,  32413,  32138,  31785,  31357,  30852,  30273,  29621,  28898,
    28106,  27245,  26319,  25330,  24279,  23170,  22005,  20787,  19519,  18204,  16846,
    15446,  14010,  12539,  11039,  9512,   7961,   6392,   4808,   3211,   1607,   0,
    -1607,  -3211,  -4808,  -6392,  -7961,  -9512,  -11039, -12539, -14010, -15446, -16846,
    -18204, -19519, -20787, -22005, -23170, -24279, -25330, -26319, -27245, -28106, -28898,
    -29621, -30273, -30852, -31357, -31785, -32138, -32413, -32610, -32728, -32768};

// Pulse amplitude in sample units, indexed by the decoded stage gain index.
inline constexpr std::array<int16_t, 32> kPulseGain = {
    0,    1,    2,    4,    8,    16,   32,   64,   112,  176,  256,  352,  464,  592,  736,  896,
    1072, 1264, 1472, 1696, 1936, 2192, 2464, 2752, 3056, 3376, 3712, 4064, 4432, 4816, 5216, 5632};

}  // namespace vp::speech
