// From the frame's LSF indices to the frame's stabilised LSF vector.
//
// LSF values are normalised frequencies in which 16,384 stands for half the
// sampling rate. The indices code a transform of the prediction residual of
// the LSF vector: each index picks a signed magnitude of its coefficient's
// scalar quantiser, the basis matrix turns the coefficients into the residual,
// and first-order prediction from the previous frames adds the mean.
#pragma once

#include <array>
#include <cstdint>

#include "band_config.h"

namespace vp::speech {

// Step 1: transform coefficients t[j]. An index below half its range picks a
// positive magnitude, the upper half the same magnitudes negated.
template <class Band>
LsfVector<Band> DequantiseLsfTransform(const std::array<uint16_t, Band::kOrder>& indices);

// Step 2: residual r = (t * basis) >> 15, then scaled per coefficient.
template <class Band>
LsfVector<Band> LsfResidual(const LsfVector<Band>& transform);

// Step 3: updates the predictor memory with the residual and returns the
// new, not yet stabilised LSF vector (mean + memory).
template <class Band>
LsfVector<Band> PredictLsf(const LsfVector<Band>& residual, LsfVector<Band>& predictor_memory);

// Step 4: one bubble pass from the top, then the minimum spacing. The spacing
// works on a 32-bit running bound and stores into the 16-bit vector, which
// wraps if a hostile stream pushes the bound past 32,767.
template <class Band>
void StabiliseLsf(LsfVector<Band>& lsf);

// Steps 1 to 4 in order.
template <class Band>
LsfVector<Band> DecodeLsf(const std::array<uint16_t, Band::kOrder>& indices,
                          LsfVector<Band>& predictor_memory);

}  // namespace vp::speech
