// From the LSF vectors of two frames to one subframe's prediction
// coefficients.
#pragma once

#include <cstdint>

#include "band_config.h"

namespace vp::speech {

// Step 5.1: g[k] = (new_weight * current[k] + old_weight * previous[k]) >> 15.
template <class Band>
LsfVector<Band> InterpolateLsf(const LsfVector<Band>& previous, const LsfVector<Band>& current,
                               int16_t old_weight, int16_t new_weight);

// Step 5.2: cosine of an LSF in units of 1/32,768 by linear interpolation in
// the 65-entry cosine table. Stabilisation does not keep hostile LSF values
// inside 0..16,383 (half the sampling rate): such a value is taken at the
// nearest end of that range, so the lookup never leaves the table and the
// cosine stays on its curve (32767 at 0, -32768 at the top).
int16_t LsfCosine(int16_t lsf);

// Step 5.3: prediction coefficients a[0..M], units of 1/4,096, from the
// cosines c[0..M-1] by two cascades of second-order sections run on an
// impulse (see lsf_to_lpc.cpp).
template <class Band>
LpcVector<Band> CosinesToLpc(const LsfVector<Band>& cosines);

// Steps 5.1 to 5.3 in order.
template <class Band>
LpcVector<Band> SubframeLpc(const LsfVector<Band>& previous, const LsfVector<Band>& current,
                            int16_t old_weight, int16_t new_weight);

}  // namespace vp::speech
