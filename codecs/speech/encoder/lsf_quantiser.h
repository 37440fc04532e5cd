// Choosing a frame's LSF indices.
//
// The indices code the transform of the LSF prediction residual, and the
// decoder adds its own prediction from earlier frames and then stabilises the
// vector. The search therefore runs the decoder's own steps (dequantisation,
// residual, prediction, stabilisation) on every candidate, so what it scores
// is exactly the vector the decoder will use.
#pragma once

#include <array>
#include <cstdint>

#include "band_config.h"

namespace vp::speech {

// The highest LSF the 64-entry cosine table serves with an upper neighbour of
// its own (the decoder has a 65th entry for the values above; the encoder
// never relies on it).
inline constexpr int kHighestCodedLsf = 63 * 256 - 1;

// Brings an analysed LSF vector into the shape the decoder's stabilisation
// keeps: ascending with the minimum spacing, and at most kHighestCodedLsf.
template <class Band>
LsfVector<Band> ShapeLsfTarget(const double* lsf);

// The indices whose decoded vector is nearest to `target` (weighted towards
// closely spaced LSF pairs, which carry the formants), given the decoder's
// predictor memory before this frame. Every value of the decoded vector stays
// within kHighestCodedLsf.
template <class Band>
std::array<uint16_t, Band::kOrder> QuantiseLsf(const LsfVector<Band>& target,
                                               const LsfVector<Band>& predictor_memory);

}  // namespace vp::speech
