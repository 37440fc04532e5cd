// Tables the decoder derives from short rules: the pulse positions, the lag
// interpolation filter and the per-subframe LSF interpolation weights.
//
// libqsb builds them when a stream is initialised; libvoka_dec carries them
// ready-made (wideband_generated_tables.cpp), with the values the rules give.
#pragma once

#include <array>
#include <cstdint>

#include "band_config.h"

namespace vp::speech {

inline constexpr int kPulseGroups = 64;
inline constexpr int kPulsesPerGroup = 4;
using PulsePositionTable = std::array<int16_t, kPulseGroups * kPulsesPerGroup>;

template <class Band>
struct GeneratedTables {
    static constexpr int kLagFilterHalfWidth = Band::kLagFilterHalfWidth;

    // 64 groups of four positions in 0..79, each group ascending.
    PulsePositionTable pulse_positions{};
    // h[-W..W] stored from index 0, so h[b] is lag_filter[b + W].
    std::array<int16_t, 2 * kLagFilterHalfWidth + 1> lag_filter{};
    // Weights of the previous and the current frame's LSF per subframe,
    // units of 1/32,768.
    std::array<int16_t, Band::kSubframes> interp_old{};
    std::array<int16_t, Band::kSubframes> interp_new{};

    int16_t LagTap(int b) const { return lag_filter[b + kLagFilterHalfWidth]; }
};

// Positions from a linear congruential generator run on double-precision
// values with single-precision scaling steps, sorted within each group.
PulsePositionTable GeneratePulsePositions();

// Hamming-windowed sinc for one-third-sample interpolation, half-width W:
// h[0] = 32767 and h[+-b] = (0.54 + 0.46 cos(pi b / W)) sinc(pi b / 3) * 32767,
// truncated.
template <int W>
std::array<int16_t, 2 * W + 1> GenerateLagFilter();

// Linear interpolation weights: the current frame's weight grows by 32,768 /
// subframes a subframe and stops at 32,767; the previous frame's weight is
// what is left of 32,767.
template <class Band>
void GenerateInterpolationWeights(GeneratedTables<Band>& tables);

template <class Band>
void BuildGeneratedTables(GeneratedTables<Band>& tables);

// The ready-made tables of the wide-band build.
extern const GeneratedTables<WideBand> kWideBandGeneratedTables;

}  // namespace vp::speech
