/*
 * Runs LPC analysis in order: Hamming-window the input and autocorrelate it, add a white-noise
 * floor and a Gaussian lag window, then solve by Levinson-Durbin for coefficients a[0..order] with
 * a[0] = 1, reporting failure instead of unstable results.
 */
#include "lpc_analysis.h"

#include <cmath>
#include <numbers>

namespace vp::speech {

std::vector<double> HammingWindow(int length) {
    std::vector<double> window(static_cast<std::size_t>(length));
    for (int n = 0; n < length; ++n) {
        window[static_cast<std::size_t>(n)] =
            0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * n / (length - 1));
    }
    return window;
}

void WindowedAutocorrelation(const double* x, const double* window, int length, int order,
                             double* r) {
    std::vector<double> windowed(static_cast<std::size_t>(length));
    for (int n = 0; n < length; ++n) {
        windowed[static_cast<std::size_t>(n)] = x[n] * window[n];
    }
    for (int k = 0; k <= order; ++k) {
        double sum = 0.0;
        for (int n = k; n < length; ++n) {
            sum +=
                windowed[static_cast<std::size_t>(n)] * windowed[static_cast<std::size_t>(n - k)];
        }
        r[k] = sum;
    }
}

void ConditionAutocorrelation(double* r, int order, double bandwidth_hz, int sample_rate) {
    constexpr double kWhiteNoiseFloor = 1.0001;
    r[0] *= kWhiteNoiseFloor;
    const double spread = 2.0 * std::numbers::pi * bandwidth_hz / sample_rate;
    for (int k = 1; k <= order; ++k) {
        // Gaussian lag window: at 60 Hz and 8,000 Hz the spread is 0.0471, so r[10] is scaled by
        // exp(-0.111) ≈ 0.895.
        r[k] *= std::exp(-0.5 * spread * spread * k * k);
    }
}

bool LevinsonDurbin(const double* r, int order, double* a) {
    if (!(r[0] > 0.0)) {
        return false;
    }
    // Holds the coefficients before each step, so order must not exceed 32.
    double previous[32];
    a[0] = 1.0;
    for (int k = 1; k <= order; ++k) {
        a[k] = 0.0;
    }
    double error = r[0];
    for (int i = 1; i <= order; ++i) {
        double sum = r[i];
        for (int j = 1; j < i; ++j) {
            sum += a[j] * r[i - j];
        }
        const double reflection = -sum / error;
        // A reflection of magnitude 1 or more, or NaN, means the recursion has lost stability.
        if (!(std::abs(reflection) < 1.0)) {
            return false;
        }
        // Snapshot first: the update of a[j] reads a[i - j], which the loop may already have
        // overwritten.
        for (int j = 0; j < i; ++j) {
            previous[j] = a[j];
        }
        for (int j = 1; j < i; ++j) {
            a[j] = previous[j] + reflection * previous[i - j];
        }
        a[i] = reflection;
        error *= 1.0 - reflection * reflection;
    }
    return error > 0.0;
}

}  // namespace vp::speech
