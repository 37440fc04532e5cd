// The generated tables of the wide-band build, stored ready-made. They hold
// exactly what the generators of generated_tables.cpp compute; the test suite
// checks the two against each other.
#include <array>

#include "generated_tables.h"

namespace vp::speech {

namespace {

constexpr int W = WideBand::kLagFilterHalfWidth;

// h[0..W]; the filter is symmetric.
constexpr std::array<int16_t, W + 1> kLagFilterHalf = {
    32767, 27057, 13468, 0,     -6614, -5220, 0,   3595, 3074, 0,    -2326, -2046, 0,   1605,
    1426,  0,     -1131, -1007, 0,     796,   706, 0,    -551, -485, 0,     371,   323, 0,
    -241,  -206,  0,     150,   128,   0,     -93, -80,  0,    62,   58,    0};

// Writes tap b of the half at W + b and at W - b, giving 2W + 1 taps centred on W; b = 0 writes
// the centre twice with the same value.
constexpr std::array<int16_t, 2 * W + 1> MirrorLagFilter() {
    std::array<int16_t, 2 * W + 1> h{};
    for (int b = 0; b <= W; ++b) {
        h[W + b] = kLagFilterHalf[b];
        h[W - b] = kLagFilterHalf[b];
    }
    return h;
}

// Evaluated at compile time, and the constinit definition below makes the tables ready before any
// dynamic initialisation, so decoders created at startup in other translation units can use them.
constexpr GeneratedTables<WideBand> MakeTables() {
    GeneratedTables<WideBand> tables{};
    // Sixty-four groups of four positions, four groups per row. Every entry is below 80, so each
    // addresses a sample of the subframe, and a repeated entry such as 49, 49 in group 18 stacks
    // two pulses.
    tables.pulse_positions = {
        8,  15, 27, 53, 11, 17, 40, 57, 7,  9,  16, 34, 9,  52, 56, 74,  // groups 0-3
        40, 41, 51, 58, 11, 24, 25, 49, 17, 19, 29, 42, 36, 46, 62, 67,  // 4-7
        15, 40, 41, 45, 4,  18, 25, 42, 5,  20, 47, 50, 11, 32, 63, 66,  // 8-11
        0,  7,  19, 65, 0,  8,  39, 62, 22, 25, 46, 74, 12, 48, 55, 61,  // 12-15
        0,  5,  26, 40, 15, 25, 39, 71, 40, 49, 49, 60, 9,  10, 21, 37,  // 16-19
        5,  7,  10, 75, 28, 39, 58, 67, 2,  22, 23, 55, 18, 20, 23, 28,  // 20-23
        10, 25, 47, 54, 22, 29, 68, 72, 24, 34, 34, 63, 20, 31, 62, 79,  // 24-27
        8,  21, 66, 69, 39, 40, 41, 62, 21, 62, 72, 75, 24, 48, 79, 79,  // 28-31
        20, 22, 25, 42, 16, 56, 67, 75, 0,  28, 73, 74, 11, 45, 49, 60,  // 32-35
        14, 19, 40, 41, 10, 26, 28, 28, 2,  6,  45, 46, 18, 29, 37, 71,  // 36-39
        2,  2,  13, 63, 1,  14, 58, 69, 3,  4,  7,  72, 17, 21, 27, 69,  // 40-43
        4,  13, 28, 31, 3,  30, 37, 39, 46, 52, 53, 76, 13, 40, 42, 76,  // 44-47
        11, 21, 76, 79, 2,  10, 25, 61, 9,  30, 41, 67, 28, 29, 29, 66,  // 48-51
        27, 41, 42, 48, 27, 37, 37, 77, 2,  12, 42, 47, 6,  16, 32, 47,  // 52-55
        14, 28, 32, 36, 15, 22, 23, 49, 8,  53, 67, 71, 11, 35, 47, 61,  // 56-59
        50, 61, 62, 70, 12, 31, 63, 70, 33, 56, 66, 71, 27, 57, 62, 76,  // 60-63
    };
    tables.lag_filter = MirrorLagFilter();
    // Each old/new weight pair sums to 32767, shifting weight from the old set to the new one over
    // the four entries: from 24575 + 8192 to 0 + 32767.
    tables.interp_old = {24575, 16383, 8191, 0};
    tables.interp_new = {8192, 16384, 24576, 32767};
    return tables;
}

}  // namespace

constinit const GeneratedTables<WideBand> kWideBandGeneratedTables = MakeTables();

}  // namespace vp::speech
