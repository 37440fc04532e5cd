// Constant tables of the narrow-band build (libqsb, 10th order).
#pragma once

#include <array>
#include <cstdint>

namespace vp::speech::narrowband {

inline constexpr int kOrder = 10;

// Mean LSF vector; also the previous-frame LSF vector after initialisation.
inline constexpr std::array<int16_t, kOrder> kLsfMean = {1242, 2051, 3362,  4965,  6570,
                                                         8099, 9715, 11236, 12895, 14285};

// First-order LSF prediction coefficients, units of 1/32,768.
inline constexpr std::array<int16_t, kOrder> kLsfPred = {27514, 27196, 26827, 27361, 27631,
                                                         27177, 26337, 24235, 24862, 25297};

// Per-coefficient scale of the LSF residual, units of 1/32,768.
inline constexpr std::array<int16_t, kOrder> kLsfScale = {13347, 17665, 22524, 30033, 25739,
                                                          27719, 30030, 32760, 30030, 30798};

// Widths of the LSF index fields, in transmission order.
inline constexpr std::array<uint8_t, kOrder> kLsfBits = {4, 4, 3, 3, 2, 2, 2, 2, 1, 1};

// Quantiser magnitudes of the transform coefficients: 2^(width - 1) entries a
// coefficient, the lists one after the other in coefficient order.
inline constexpr std::array<int16_t, 34> kLsfQuant = {
    132, 401, 686, 1092, 1660, 2431, 3629, 5478,  // coefficient 0
    96,  305, 528, 787,  1110, 1574, 2244, 3440,  // coefficient 1
    134, 442, 857, 1581,                          // coefficient 2
    130, 408, 768, 1380,                          // coefficient 3
    195, 703,                                     // coefficient 4
    190, 709,                                     // coefficient 5
    172, 613,                                     // coefficient 6
    159, 575,                                     // coefficient 7
    253,                                          // coefficient 8
    236};                                         // coefficient 9

// Row j is the basis vector of transform coefficient j, units of 1/32,768.
inline constexpr std::array<std::array<int16_t, kOrder>, kOrder> kLsfBasis = {{
    {8400, 15405, 18191, 11841, 12064, 9048, 6103, 4535, 3060, 428},
    {-16635, -15874, -2700, 4177, 13207, 13574, 9252, 6648, 4474, 3434},
    {17113, 4885, -21062, -7892, 9054, 10598, 6922, 2578, -273, -1484},
    {-139, -3783, -2270, 7851, 17643, -1375, -13645, -13580, -14150, -10422},
    {7323, -4868, -7973, 15287, 7568, -17053, -3245, 2672, 14125, 11572},
    {-15305, 17834, -3403, -13694, 12554, -5792, -5798, -1480, 5737, 7901},
    {7218, -6806, 5854, -6326, -1416, 15301, -17793, -9228, 12124, 10777},
    {8776, -11430, 11667, -16520, 11051, -9674, -2785, 14773, -2911, -2620},
    {-4027, 4415, -5448, 5297, -3460, 4532, -15937, 17360, 9448, -17412},
    {621, -2838, 3402, -5471, 3092, -4562, 9711, -14276, 19154, -18122},
}};

// Pitch gains indexed by the pitch gain field, units of 1/16,384.
inline constexpr std::array<int16_t, 16> kPitchGain = {0,     1489,  2979,  4468,  5958,  7447,
                                                       8937,  10426, 11916, 13405, 14895, 16384,
                                                       17874, 19363, 20853, 22342};

}  // namespace vp::speech::narrowband
