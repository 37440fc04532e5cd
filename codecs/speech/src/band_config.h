// The two parameter sets of the speech decoder. The whole decoder is written
// once, as templates over one of these, and built as libqsb (NarrowBand) and
// libvoka_dec (WideBand). Every difference between the builds lives here.
#pragma once

#include <array>
#include <cstdint>

#include "narrowband_tables.h"
#include "wideband_tables.h"

namespace vp::speech {

// Room in the unpacked frame for pulse stages; the stage count given at
// initialisation is kept within 1..kMaxStages.
inline constexpr int kMaxStages = 10;
inline constexpr int kSubframeLength = 80;

// Fixed-width fields of every pulse stage.
inline constexpr int kPositionIndexBits = 5;
inline constexpr int kSignFieldBits = 4;
// Gain field widths: first stage of the first subframe, first stage of later
// subframes, and every other stage.
inline constexpr int kFirstGainBits = 5;
inline constexpr int kLaterFirstGainBits = 4;
inline constexpr int kStageGainBits = 3;

// libqsb, "Speech LP": 10th order, two subframes, 8,000 samples a second.
struct NarrowBand {
    static constexpr int kOrder = narrowband::kOrder;
    static constexpr int kSubframes = 2;
    static constexpr int kFrameLength = kSubframes * kSubframeLength;
    // Excitation samples of the previous frame kept for the adaptive codebook.
    static constexpr int kHistoryLength = 144;
    // Bytes the stream keeps between calls; holds the largest frame.
    static constexpr int kPendingCapacity = 54;

    static constexpr int kFirstLagBits = 8;
    static constexpr int kLaterLagBits = 5;
    static constexpr int kPitchGainBits = 4;

    // Absolute lag: indices from the threshold on are whole lags (index -
    // offset); below it, thirds of a sample starting at the base lag.
    static constexpr int kAbsoluteLagThreshold = 192;
    static constexpr int kAbsoluteLagOffset = 112;
    static constexpr int kFractionalLagBase = 16;
    static constexpr int kRelativeLagCentre = 16;

    // Taps each side of the lag interpolation, and the window half-width of
    // the lag filter they come from.
    static constexpr int kInterpolationTaps = 14;
    static constexpr int kLagFilterHalfWidth = 45;

    // Minimum spacing of the stabilised LSF vector (plus the coefficient index).
    static constexpr int kMinLsfSpacing = 204;

    static constexpr const auto& kLsfMean = narrowband::kLsfMean;
    static constexpr const auto& kLsfPred = narrowband::kLsfPred;
    static constexpr const auto& kLsfScale = narrowband::kLsfScale;
    static constexpr const auto& kLsfBits = narrowband::kLsfBits;
    static constexpr const auto& kLsfQuant = narrowband::kLsfQuant;
    static constexpr const auto& kLsfBasis = narrowband::kLsfBasis;
    static constexpr const auto& kPitchGain = narrowband::kPitchGain;
};

// libvoka_dec, "Speech SP" and "Speech HQ": 16th order, four subframes,
// 16,000 samples a second.
struct WideBand {
    static constexpr int kOrder = wideband::kOrder;
    static constexpr int kSubframes = 4;
    static constexpr int kFrameLength = kSubframes * kSubframeLength;
    static constexpr int kHistoryLength = 304;
    static constexpr int kPendingCapacity = 84;

    static constexpr int kFirstLagBits = 9;
    static constexpr int kLaterLagBits = 6;
    static constexpr int kPitchGainBits = 6;

    static constexpr int kAbsoluteLagThreshold = 351;
    static constexpr int kAbsoluteLagOffset = 219;
    static constexpr int kFractionalLagBase = 15;
    static constexpr int kRelativeLagCentre = 32;

    static constexpr int kInterpolationTaps = 12;
    static constexpr int kLagFilterHalfWidth = 39;

    static constexpr int kMinLsfSpacing = 128;

    static constexpr const auto& kLsfMean = wideband::kLsfMean;
    static constexpr const auto& kLsfPred = wideband::kLsfPred;
    static constexpr const auto& kLsfScale = wideband::kLsfScale;
    static constexpr const auto& kLsfBits = wideband::kLsfBits;
    static constexpr const auto& kLsfQuant = wideband::kLsfQuant;
    static constexpr const auto& kLsfBasis = wideband::kLsfBasis;
    static constexpr const auto& kPitchGain = wideband::kPitchGain;
};

template <class Band>
using LsfVector = std::array<int16_t, Band::kOrder>;

// Prediction coefficients a[0..M] in units of 1/4,096; a[0] is always 4,096.
template <class Band>
using LpcVector = std::array<int16_t, Band::kOrder + 1>;

}  // namespace vp::speech
