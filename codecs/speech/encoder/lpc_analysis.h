// Linear-prediction analysis of a block of speech, in double precision: the
// encoder's view of the spectral envelope that the LSF vector will code.
#pragma once

#include <vector>

namespace vp::speech {

std::vector<double> HammingWindow(int length);

// r[0..order] of x[0..length) multiplied by `window`.
void WindowedAutocorrelation(const double* x, const double* window, int length, int order,
                             double* r);

// Gaussian lag window of `bandwidth_hz` and a white-noise floor 40 dB down:
// smooths the spectrum so that the recursion below stays well conditioned.
void ConditionAutocorrelation(double* r, int order, double bandwidth_hz, int sample_rate);

// Levinson-Durbin recursion: A(z) = a[0] + a[1] z^-1 + ... + a[order] z^-order
// with a[0] = 1. False when the autocorrelation is not positive definite (for
// example silence), leaving `a` meaningless.
bool LevinsonDurbin(const double* r, int order, double* a);

}  // namespace vp::speech
