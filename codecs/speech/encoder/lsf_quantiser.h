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

// True when the decoder turns `lsf` into prediction coefficients without
// anything wrapping: each coefficient well below 8 in magnitude (they are
// stored in 16 bits, in units of 1/4,096) and every intermediate value of the
// two cascades well inside their 32 bits. Checked in double precision, with
// margin, on the decoder's own cosines. Only very sharp spectra (all LSF
// values crowded together) fail it.
template <class Band>
bool LpcFitsDecoder(const LsfVector<Band>& lsf);

// The same for every subframe of a frame: the vectors the decoder
// interpolates between the previous frame's LSF vector and this one.
template <class Band>
bool SubframesFitDecoder(const LsfVector<Band>& previous, const LsfVector<Band>& current,
                         const std::array<int16_t, Band::kSubframes>& old_weights,
                         const std::array<int16_t, Band::kSubframes>& new_weights);

// Evenly spaced LSF values: a flat spectrum, as safe as a vector can be.
template <class Band>
LsfVector<Band> FlatLsf();

// The indices whose decoded vector is nearest to `target` (weighted towards
// closely spaced LSF pairs, which carry the formants), given the decoder's
// predictor memory before this frame. Every value of the decoded vector stays
// within kHighestCodedLsf.
template <class Band>
std::array<uint16_t, Band::kOrder> QuantiseLsf(const LsfVector<Band>& target,
                                               const LsfVector<Band>& predictor_memory);

}  // namespace vp::speech
