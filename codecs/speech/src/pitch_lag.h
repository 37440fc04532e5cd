// Pitch lag decoding: the delay of the adaptive codebook in thirds of a
// sample, coded absolutely in the first subframe and relative to the previous
// subframe's integer lag in the others.
#pragma once

#include <algorithm>

#include "band_config.h"

namespace vp::speech {

// The delay is `integer` + `fraction` / 3 samples, fraction in -1..1.
struct PitchLag {
    int integer = 0;
    int fraction = 0;

    friend constexpr bool operator==(const PitchLag&, const PitchLag&) = default;
};

// First subframe. Short lags come in thirds of a sample; from the threshold
// on, whole samples. A fraction of 2/3 is written as the next lag less 1/3.
template <class Band>
constexpr PitchLag DecodeAbsoluteLag(int index) {
    if (index >= Band::kAbsoluteLagThreshold) {
        return {index - Band::kAbsoluteLagOffset, 0};
    }
    PitchLag lag{index / 3 + Band::kFractionalLagBase, index % 3};
    if (lag.fraction == 2) {
        lag = {lag.integer + 1, -1};
    }
    return lag;
}

// Later subframes: thirds of a sample around the previous subframe's integer
// lag, the index's centre standing for no change. The integer lags chain from
// subframe to subframe, so in the wide-band build a hostile stream can walk
// them down to 0 and below (see adaptive_codebook.h for what that does).
template <class Band>
constexpr PitchLag DecodeRelativeLag(int index, int previous_integer) {
    const int centre = Band::kRelativeLagCentre;
    if (index < centre) {
        const int u = centre - index;
        const int rest = u % 3;
        PitchLag lag{previous_integer - u / 3, -rest};
        if (rest == 2) {
            lag = {lag.integer - 1, 1};
        }
        return lag;
    }
    const int u = index - centre;
    const int rest = u % 3;
    PitchLag lag{previous_integer + u / 3, rest};
    if (rest == 2) {
        lag = {lag.integer + 1, -1};
    }
    return lag;
}

// The range of integer lags a subframe can meet and how far the lag codebook
// reads around the subframe, derived from the decoding rules above; the
// excitation buffer is sized from it (decoder_state.h).
template <class Band>
struct LagReach {
    static constexpr int kFirstIndexCount = 1 << Band::kFirstLagBits;
    static constexpr int kLaterIndexCount = 1 << Band::kLaterLagBits;

    static constexpr int MinAbsolute() {
        int lowest = DecodeAbsoluteLag<Band>(0).integer;
        for (int x = 0; x < kFirstIndexCount; ++x) {
            lowest = std::min(lowest, DecodeAbsoluteLag<Band>(x).integer);
        }
        return lowest;
    }
    static constexpr int MaxAbsolute() {
        int highest = DecodeAbsoluteLag<Band>(0).integer;
        for (int x = 0; x < kFirstIndexCount; ++x) {
            highest = std::max(highest, DecodeAbsoluteLag<Band>(x).integer);
        }
        return highest;
    }
    // Largest change of the integer lag from one subframe to the next.
    static constexpr int MaxRise() {
        int rise = 0;
        for (int x = 0; x < kLaterIndexCount; ++x) {
            rise = std::max(rise, DecodeRelativeLag<Band>(x, 0).integer);
        }
        return rise;
    }
    static constexpr int MaxFall() {
        int fall = 0;
        for (int x = 0; x < kLaterIndexCount; ++x) {
            fall = std::max(fall, -DecodeRelativeLag<Band>(x, 0).integer);
        }
        return fall;
    }
    static constexpr int MinLag(int subframe) { return MinAbsolute() - subframe * MaxFall(); }
    static constexpr int MaxLag(int subframe) { return MaxAbsolute() + subframe * MaxRise(); }

    // Earliest and latest excitation positions, counted from the start of the
    // frame, that the adaptive codebook of any subframe reads (counting the
    // interpolation taps on every lag, which is on the safe side).
    static constexpr int EarliestRead() {
        int earliest = 0;
        for (int s = 0; s < Band::kSubframes; ++s) {
            earliest =
                std::min(earliest, s * kSubframeLength - MaxLag(s) - Band::kInterpolationTaps);
        }
        return earliest;
    }
    static constexpr int LatestRead() {
        int latest = 0;
        for (int s = 0; s < Band::kSubframes; ++s) {
            latest = std::max(latest, s * kSubframeLength + kSubframeLength - 1 - MinLag(s) +
                                          Band::kInterpolationTaps);
        }
        return latest;
    }
};

}  // namespace vp::speech
