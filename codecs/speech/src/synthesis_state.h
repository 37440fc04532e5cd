// What the synthesis keeps from frame to frame: the LSF predictor and the
// previous frame's LSF vector, the excitation sequence and the synthesis
// filter's memory. Shared by the decoder and anything that must track the
// decoder's state exactly (an encoder's analysis by synthesis).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "band_config.h"
#include "pitch_lag.h"

namespace vp::speech {

// The excitation sequence is one array laid out as
//
//   [lead zeros][history][current frame][synthesis memory][tail zeros]
//
// The adaptive codebook reads around the subframe being built: back into the
// history kept from the previous frame and, for short lags, forward into the
// current frame's area (already produced samples, or the previous frame's
// excitation at that position) and on into the synthesis memory as it stood at
// the end of the previous frame. The zero margins cover every position the
// lag decoding can reach beyond those (LagReach): before the history, and past
// the synthesis memory when a wide-band lag has fallen to 0 or below. They are
// never written, so such reads see silence.
template <class Band>
struct ExcitationLayout {
    using Reach = LagReach<Band>;
    static constexpr int kHistory = Band::kHistoryLength;
    static constexpr int kFrame = Band::kFrameLength;
    static constexpr int kMemory = Band::kOrder;

    static constexpr int kLeadZeros = std::max(0, -Reach::EarliestRead() - kHistory);
    static constexpr int kTailZeros = std::max(0, Reach::LatestRead() + 1 - kFrame - kMemory);

    // Index of frame position 0, of the synthesis memory, and the total size.
    static constexpr int kFrameStart = kLeadZeros + kHistory;
    static constexpr int kMemoryStart = kFrameStart + kFrame;
    static constexpr int kSize = kMemoryStart + kMemory + kTailZeros;
};

template <class Band>
struct SynthesisState {
    using Layout = ExcitationLayout<Band>;

    // Previous frame's stabilised LSF vector; the mean after a reset.
    LsfVector<Band> previous_lsf = Band::kLsfMean;
    // Current frame's stabilised LSF vector.
    LsfVector<Band> current_lsf{};
    // Memory of the first-order LSF predictor.
    LsfVector<Band> lsf_predictor{};
    // Prediction coefficients of the subframe being synthesised.
    LpcVector<Band> lpc{};
    std::array<int16_t, Layout::kSize> excitation{};
    // The frame just synthesised.
    std::array<int16_t, Band::kFrameLength> output{};

    int16_t* Frame() { return excitation.data() + Layout::kFrameStart; }
    const int16_t* Frame() const { return excitation.data() + Layout::kFrameStart; }
    // The last kOrder output samples of the previous frame, oldest first.
    int16_t* Memory() { return excitation.data() + Layout::kMemoryStart; }
    const int16_t* Memory() const { return excitation.data() + Layout::kMemoryStart; }
    int16_t* History() { return excitation.data() + Layout::kLeadZeros; }

    void Reset() { *this = SynthesisState{}; }
};

}  // namespace vp::speech
