// The perceptual weighting filter W(z) = A(z / g1) / A(z / g2) and the other
// small double-precision filters the encoder runs per subframe.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "band_config.h"

namespace vp::speech {

template <int M>
struct Weighting {
    // Numerator and denominator, both with a leading 1.
    std::array<double, M + 1> zeros{};
    std::array<double, M + 1> poles{};
};

// W(z) from prediction coefficients in the decoders' units (1/4,096).
template <int M>
Weighting<M> MakeWeighting(const std::array<int16_t, M + 1>& lpc, double zero_factor,
                           double pole_factor) {
    Weighting<M> weighting;
    double zero_scale = 1.0;
    double pole_scale = 1.0;
    for (int k = 0; k <= M; ++k) {
        const double a = lpc[k] / 4096.0;
        weighting.zeros[k] = a * zero_scale;
        weighting.poles[k] = a * pole_scale;
        zero_scale *= zero_factor;
        pole_scale *= pole_factor;
    }
    return weighting;
}

// The last M inputs and outputs of a pole-zero filter, oldest first.
template <int M>
struct FilterMemory {
    std::array<double, M> input{};
    std::array<double, M> output{};
};

// y = W(z) x over one subframe (n <= 80 samples), continuing from `memory`.
template <int M>
void ApplyWeighting(const Weighting<M>& w, const double* x, double* y, int n,
                    FilterMemory<M>& memory) {
    std::array<double, M + kSubframeLength> in;
    std::array<double, M + kSubframeLength> out;
    std::copy(memory.input.begin(), memory.input.end(), in.begin());
    std::copy(memory.output.begin(), memory.output.end(), out.begin());
    for (int i = 0; i < n; ++i) {
        in[M + i] = x[i];
        double acc = 0.0;
        for (int k = 0; k <= M; ++k) {
            acc += w.zeros[k] * in[M + i - k];
        }
        for (int k = 1; k <= M; ++k) {
            acc -= w.poles[k] * out[M + i - k];
        }
        out[M + i] = acc;
        y[i] = acc;
    }
    std::copy(in.begin() + n, in.begin() + n + M, memory.input.begin());
    std::copy(out.begin() + n, out.begin() + n + M, memory.output.begin());
}

// y[n] = x[n] - sum_k a[k] y[n - k], a in units of 1/4,096, for n in
// 0..length, y[-M..-1] holding the past output.
template <int M>
void AllPoleFilter(const std::array<int16_t, M + 1>& lpc, const double* x, double* y, int length) {
    for (int n = 0; n < length; ++n) {
        double acc = x[n];
        for (int k = 1; k <= M; ++k) {
            acc -= lpc[k] / 4096.0 * y[n - k];
        }
        y[n] = acc;
    }
}

// y = h * x over one subframe (causal convolution, zero before x[0]). Each
// input sample adds its scaled copy of h: the inner loop has no dependency
// from one step to the next, so it vectorises.
inline void Convolve(const double* x, const double* h, double* y) {
    std::fill(y, y + kSubframeLength, 0.0);
    for (int i = 0; i < kSubframeLength; ++i) {
        const double xi = x[i];
        if (xi == 0.0) {
            continue;
        }
        for (int n = i; n < kSubframeLength; ++n) {
            y[n] += xi * h[n - i];
        }
    }
}

inline double Dot(const double* a, const double* b, int n) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

}  // namespace vp::speech
