// Search of the pulse codebook, one stage at a time.
//
// A stage places four pulses of one amplitude at the positions of one of 32
// groups, each with its own sign. Through the weighted synthesis filter (its
// impulse response h, pitch sharpening included) a stage adds a * H s to the
// reconstruction, s being the signed pulses. With the backward-filtered target
// d = H^T x and the correlations Phi = H^T H, choosing a stage that removes
// the most weighted error means maximising 2 a (s . d) - a^2 (s^T Phi s).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "band_config.h"
#include "generated_tables.h"

namespace vp::speech {

struct StageChoice {
    int position_index = 0;  // group within the stage's half of the table, 0..31
    int sign_field = 0;      // bit 3 - q set: the group's q-th pulse is negative
    int gain_index = 0;      // decoded gain index 0..31 (PulseGain)
    double reduction = 0.0;  // weighted error energy the stage removes
};

// Correlations of the filtered pulse positions, computed once a subframe:
// the whole matrix, and for each group of four positions the entries its
// energy needs.
class PulseCorrelations {
  public:
    PulseCorrelations(const double* impulse, const PulsePositionTable& positions);

    // Row i of Phi (the matrix is symmetric, so also its column i).
    const double* Row(int i) const { return phi_[i].data(); }

    struct Group {
        const int16_t* positions;  // the group's four positions
        double diagonal;           // sum of Phi[p][p]
        // Phi between the group's positions q < r, in the order (0,1), (0,2),
        // (0,3), (1,2), (1,3), (2,3).
        std::array<double, 6> cross;
    };
    const Group& group(int index) const { return groups_[index]; }

  private:
    std::array<std::array<double, kSubframeLength>, kSubframeLength> phi_;
    std::array<Group, kPulseGroups> groups_;
};

// The search state after some stages: the backward-filtered target that is
// left.
class PulseSearch {
  public:
    PulseSearch(const double* target, const double* impulse, const PulseCorrelations& phi);

    // The `count` best choices for a stage of parity `stage % 2` whose gain
    // index may be gain_first .. gain_first + gain_count - 1, best first.
    std::vector<StageChoice> Best(int stage, int gain_first, int gain_count, int count) const;

    // Takes `choice` as stage `stage`: what it reconstructs leaves the target.
    void Take(int stage, const StageChoice& choice);

  private:
    const PulseCorrelations::Group& GroupOf(int stage, int position_index) const;

    std::array<double, kSubframeLength> backward_{};
    const PulseCorrelations* phi_;
};

}  // namespace vp::speech
