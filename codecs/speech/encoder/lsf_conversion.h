// Prediction coefficients to line spectral frequencies, in double precision.
//
// The decoders build A(z) as the mean of two polynomials: P(z) with a root at
// z = -1 and one second-order section per even-numbered LSF, Q(z) with a root
// at z = 1 and one section per odd-numbered LSF. This is the inverse: the roots
// of P and Q on the unit circle, in the decoders' units (16,384 = half the
// sampling rate).
#pragma once

namespace vp::speech {

// lsf[0..order) ascending, from A(z) = a[0] + ... + a[order] z^-order with
// a[0] = 1 and `order` even (at most 16). False when the two polynomials do
// not have order / 2 interlaced roots each (A(z) not minimum phase, or roots
// too close to tell apart), leaving `lsf` meaningless.
bool LpcToLsf(const double* a, int order, double* lsf);

}  // namespace vp::speech
