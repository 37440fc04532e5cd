// The speech encoder's own settings per band. These are choices of the
// encoder, not of the coded format: the decoders read whatever they produce.
#pragma once

#include "band_config.h"

namespace vp::speech {

template <class Band>
struct EncoderTuning;

template <>
struct EncoderTuning<NarrowBand> {
    static constexpr int kSampleRate = 8000;
    // LPC analysis: a Hamming window centred on the last subframe, whose
    // prediction coefficients come from the frame's LSF vector alone (the
    // earlier subframes interpolate towards it from the previous frame).
    static constexpr int kWindowLength = 240;
    // Bandwidth of the Gaussian lag window that smooths the analysed spectrum
    // (keeps sharp formants from turning into unquantisable LSF pairs).
    static constexpr double kLagWindowHz = 60.0;
    // Perceptual weighting W(z) = A(z / g1) / A(z / g2): the coding noise
    // follows the formants instead of filling the valleys between them.
    static constexpr double kWeightingZeros = 0.94;
    static constexpr double kWeightingPoles = 0.6;
    // Corner of the input's DC blocker.
    static constexpr double kHighPassHz = 20.0;
};

template <>
struct EncoderTuning<WideBand> {
    static constexpr int kSampleRate = 16000;
    static constexpr int kWindowLength = 400;
    static constexpr double kLagWindowHz = 60.0;
    static constexpr double kWeightingZeros = 0.92;
    static constexpr double kWeightingPoles = 0.6;
    static constexpr double kHighPassHz = 20.0;
};

// Where the analysis window lies relative to the frame being coded.
template <class Band>
struct AnalysisWindowPlacement {
    static constexpr int kWindowLength = EncoderTuning<Band>::kWindowLength;
    static constexpr int kCentre = Band::kFrameLength - kSubframeLength / 2;
    static constexpr int kStart = kCentre - kWindowLength / 2;
    // Samples past the end of the frame the encoder must have seen before it
    // codes the frame.
    static constexpr int kLookahead = kStart + kWindowLength - Band::kFrameLength;
    static_assert(kStart >= 0, "the analysis window starts inside the frame");
};

}  // namespace vp::speech
