#include "open_loop_pitch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vp::speech {

namespace {

// A submultiple wins when its normalised correlation reaches this share of
// the best one.
constexpr double kSubmultipleShare = 0.85;

}  // namespace

int OpenLoopPitch(const double* x, int length, int min_lag, int max_lag) {
    const int lags = max_lag - min_lag + 1;
    std::vector<double> score(static_cast<std::size_t>(lags), 0.0);
    // Energy of the delayed window, updated as the lag grows by one.
    double delayed_energy = 0.0;
    for (int n = 0; n < length; ++n) {
        delayed_energy += x[n - min_lag] * x[n - min_lag];
    }
    for (int lag = min_lag; lag <= max_lag; ++lag) {
        double correlation = 0.0;
        for (int n = 0; n < length; ++n) {
            correlation += x[n] * x[n - lag];
        }
        if (correlation > 0.0 && delayed_energy > 0.0) {
            score[static_cast<std::size_t>(lag - min_lag)] =
                correlation / std::sqrt(delayed_energy);
        }
        delayed_energy += x[-lag - 1] * x[-lag - 1] - x[length - lag - 1] * x[length - lag - 1];
        delayed_energy = std::max(delayed_energy, 0.0);
    }
    auto score_at = [&](int lag) { return score[static_cast<std::size_t>(lag - min_lag)]; };

    int best = min_lag;
    for (int lag = min_lag; lag <= max_lag; ++lag) {
        if (score_at(lag) > score_at(best)) {
            best = lag;
        }
    }
    // The shortest lag that the best one is a multiple of, if it correlates
    // nearly as well: from the largest divisor down.
    for (int divisor = best / min_lag; divisor >= 2; --divisor) {
        const int centre = (best + divisor / 2) / divisor;
        int candidate = -1;
        for (int lag = std::max(min_lag, centre - 1); lag <= std::min(max_lag, centre + 1); ++lag) {
            if (candidate < 0 || score_at(lag) > score_at(candidate)) {
                candidate = lag;
            }
        }
        if (candidate >= 0 && score_at(candidate) >= kSubmultipleShare * score_at(best)) {
            return candidate;
        }
    }
    return best;
}

}  // namespace vp::speech
