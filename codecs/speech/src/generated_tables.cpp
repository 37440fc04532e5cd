#include "generated_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace vp::speech {

namespace {

// Sorts one group of four positions ascending.
void SortGroup(int16_t* group) {
    for (int i = 1; i < kPulsesPerGroup; ++i) {
        const int16_t value = group[i];
        int j = i;
        for (; j > 0 && group[j - 1] > value; --j) {
            group[j] = group[j - 1];
        }
        group[j] = value;
    }
}

}  // namespace

PulsePositionTable GeneratePulsePositions() {
    // The generator keeps its state as a double holding whole numbers. The
    // multiplier 1.88236e-05 is slightly larger than 1/53125, so the state can
    // dip a little below zero; the generator carries on with that value.
    constexpr double kMultiplier = 171.0;
    constexpr double kIncrement = 11213.0;
    constexpr double kModulus = 53125.0;
    constexpr double kInverseModulus = 1.88236e-05;
    constexpr double kCentre = 26562.0;
    constexpr float kScale = 6.5208e-05f;
    constexpr float kSpread = 160.0f;
    constexpr int kPositionsPerSubframe = kSubframeLength;

    PulsePositionTable positions{};
    double state = 3147.0;
    for (int16_t& position : positions) {
        state = state * kMultiplier + kIncrement;
        const auto wraps = static_cast<int16_t>(static_cast<int>(state * kInverseModulus));
        state -= wraps * kModulus;
        // (state - centre) is a whole number below 2^24, so the product in
        // double rounded once to float equals the single-precision product.
        const auto unit = static_cast<float>((state - kCentre) * static_cast<double>(kScale));
        const float spread = unit * kSpread;
        const auto value = static_cast<int16_t>(static_cast<int>(spread));
        position = static_cast<int16_t>(std::abs(value) % kPositionsPerSubframe);
    }
    for (int g = 0; g < kPulseGroups; ++g) {
        SortGroup(&positions[g * kPulsesPerGroup]);
    }
    return positions;
}

template <int W>
std::array<int16_t, 2 * W + 1> GenerateLagFilter() {
    // The window's constants are single-precision values; everything else is
    // computed in double precision.
    constexpr double kWindowBase = static_cast<double>(0.54f);
    constexpr double kWindowSwing = static_cast<double>(0.46f);
    constexpr double kPi = std::numbers::pi;

    std::array<int16_t, 2 * W + 1> h{};
    h[W] = 32767;
    for (int b = 1; b <= W; ++b) {
        const double window = kWindowBase + kWindowSwing * std::cos(kPi * b / W);
        const double x = kPi * b / 3;
        const double value = window * (std::sin(x) / x) * 32767;
        // Truncation toward zero; at multiples of 3 the sine is a tiny
        // rounding residue, which truncates to 0.
        const auto tap = static_cast<int16_t>(static_cast<int>(value));
        h[W + b] = tap;
        h[W - b] = tap;
    }
    return h;
}

template <class Band>
void GenerateInterpolationWeights(GeneratedTables<Band>& tables) {
    constexpr int kStep = 32768 / Band::kSubframes;
    for (int s = 0; s < Band::kSubframes; ++s) {
        const int current = std::min((s + 1) * kStep, 32767);
        tables.interp_new[s] = static_cast<int16_t>(current);
        tables.interp_old[s] = static_cast<int16_t>(32767 - current);
    }
}

template <class Band>
void BuildGeneratedTables(GeneratedTables<Band>& tables) {
    tables.pulse_positions = GeneratePulsePositions();
    tables.lag_filter = GenerateLagFilter<Band::kLagFilterHalfWidth>();
    GenerateInterpolationWeights(tables);
}

template std::array<int16_t, 2 * NarrowBand::kLagFilterHalfWidth + 1>
GenerateLagFilter<NarrowBand::kLagFilterHalfWidth>();
template std::array<int16_t, 2 * WideBand::kLagFilterHalfWidth + 1>
GenerateLagFilter<WideBand::kLagFilterHalfWidth>();
template void GenerateInterpolationWeights(GeneratedTables<NarrowBand>&);
template void GenerateInterpolationWeights(GeneratedTables<WideBand>&);
template void BuildGeneratedTables(GeneratedTables<NarrowBand>&);
template void BuildGeneratedTables(GeneratedTables<WideBand>&);

}  // namespace vp::speech
