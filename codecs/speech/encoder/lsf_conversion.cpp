#include "lsf_conversion.h"

#include <array>
#include <cmath>
#include <numbers>

namespace vp::speech {

namespace {

constexpr int kMaxHalfOrder = 8;
// Grid on which sign changes are looked for, and bisection steps after it.
constexpr int kGridPoints = 1024;
constexpr int kBisections = 24;
constexpr double kLsfUnitsPerRadian = 16384.0 / std::numbers::pi;

// A symmetric polynomial of even degree 2n on the unit circle, without its
// linear phase: c[0] + sum_k c[k] cos(k w), evaluated in x = cos w by the
// Chebyshev recurrence.
struct CosineSeries {
    double c[kMaxHalfOrder + 1];
    int n;

    double operator()(double w) const { return AtCosine(std::cos(w)); }

    double AtCosine(double x) const {
        double b1 = 0.0;
        double b2 = 0.0;
        for (int k = n; k >= 1; --k) {
            const double b0 = 2.0 * x * b1 - b2 + c[k];
            b2 = b1;
            b1 = b0;
        }
        return x * b1 - b2 + c[0];
    }
};

// From the coefficients d[0..2n] of a symmetric polynomial.
CosineSeries SeriesOf(const double* d, int n) {
    CosineSeries series{};
    series.n = n;
    series.c[0] = d[n];
    for (int k = 1; k <= n; ++k) {
        series.c[k] = 2.0 * d[n - k];
    }
    return series;
}

// Roots of `series` in (0, pi), ascending; returns how many were found (at
// most `wanted`).
int FindRoots(const CosineSeries& series, int wanted, double* roots) {
    static const std::array<double, kGridPoints + 1> grid_cosines = [] {
        std::array<double, kGridPoints + 1> cosines{};
        for (int i = 0; i <= kGridPoints; ++i) {
            cosines[i] = std::cos(i * std::numbers::pi / kGridPoints);
        }
        return cosines;
    }();
    int found = 0;
    const double step = std::numbers::pi / kGridPoints;
    double low = 0.0;
    double low_value = series.AtCosine(grid_cosines[0]);
    for (int i = 1; i <= kGridPoints && found < wanted; ++i) {
        const double high = i * step;
        const double high_value = series.AtCosine(grid_cosines[i]);
        if ((low_value < 0.0) != (high_value < 0.0)) {
            double a = low;
            double b = high;
            double a_value = low_value;
            for (int k = 0; k < kBisections; ++k) {
                const double mid = 0.5 * (a + b);
                const double mid_value = series(mid);
                if ((mid_value < 0.0) == (a_value < 0.0)) {
                    a = mid;
                    a_value = mid_value;
                } else {
                    b = mid;
                }
            }
            roots[found++] = 0.5 * (a + b);
        }
        low = high;
        low_value = high_value;
    }
    return found;
}

}  // namespace

bool LpcToLsf(const double* a, int order, double* lsf) {
    const int n = order / 2;
    if (order % 2 != 0 || n > kMaxHalfOrder) {
        return false;
    }
    // P(z) = A(z) + z^-(M+1) A(1/z) without its root at z = -1, and
    // Q(z) = A(z) - z^-(M+1) A(1/z) without its root at z = 1.
    double p[2 * kMaxHalfOrder + 1];
    double q[2 * kMaxHalfOrder + 1];
    double previous_p = 0.0;
    double previous_q = 0.0;
    for (int k = 0; k <= order; ++k) {
        const double mirrored = k == 0 ? 0.0 : a[order + 1 - k];
        p[k] = a[k] + mirrored - previous_p;
        q[k] = a[k] - mirrored + previous_q;
        previous_p = p[k];
        previous_q = q[k];
    }
    double p_roots[kMaxHalfOrder];
    double q_roots[kMaxHalfOrder];
    if (FindRoots(SeriesOf(p, n), n, p_roots) != n || FindRoots(SeriesOf(q, n), n, q_roots) != n) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        lsf[2 * i] = p_roots[i] * kLsfUnitsPerRadian;
        lsf[2 * i + 1] = q_roots[i] * kLsfUnitsPerRadian;
    }
    for (int k = 1; k < order; ++k) {
        if (!(lsf[k] > lsf[k - 1])) {
            return false;
        }
    }
    return true;
}

}  // namespace vp::speech
