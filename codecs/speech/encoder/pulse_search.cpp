#include "pulse_search.h"

#include <algorithm>

#include "shared_tables.h"

namespace vp::speech {

namespace {

constexpr int kGroupsPerStage = kPulseGroups / 2;

// Sign of the group's q-th pulse in a sign field: a set bit is negative.
double PulseSign(int sign_field, int q) {
    return (sign_field >> (kPulsesPerGroup - 1 - q)) & 1 ? -1.0 : 1.0;
}

// Keeps the `count` best choices seen, best first.
class BestChoices {
  public:
    explicit BestChoices(int count) : count_(count) {}

    void Offer(const StageChoice& choice) {
        if (static_cast<int>(choices_.size()) == count_ &&
            choice.reduction <= choices_.back().reduction) {
            return;
        }
        auto at = std::find_if(choices_.begin(), choices_.end(), [&](const StageChoice& c) {
            return choice.reduction > c.reduction;
        });
        choices_.insert(at, choice);
        if (static_cast<int>(choices_.size()) > count_) {
            choices_.pop_back();
        }
    }
    std::vector<StageChoice> Take() { return std::move(choices_); }

  private:
    int count_;
    std::vector<StageChoice> choices_;
};

// The allowed gain index whose amplitude removes the most error. The removed
// energy 2 a c - a^2 E is a parabola in the amplitude a with its peak at c / E,
// so the best allowed amplitude is one of the two around the peak.
int NearestAmplitude(double correlation, double energy, int first, int count) {
    const int last = first + count - 1;
    if (!(energy > 0.0)) {
        return correlation > 0.0 ? last : first;
    }
    const double peak = correlation / energy;
    const auto begin = kPulseGain.begin() + first;
    const auto end = kPulseGain.begin() + last + 1;
    const int above = static_cast<int>(std::lower_bound(begin, end, peak) - kPulseGain.begin());
    if (above == first) {
        return first;
    }
    if (above > last) {
        return last;
    }
    // Equal distance from the peak means equal reduction.
    return peak - kPulseGain[above - 1] <= kPulseGain[above] - peak ? above - 1 : above;
}

}  // namespace

PulseCorrelations::PulseCorrelations(const double* impulse, const PulsePositionTable& positions) {
    // phi[i][j] = sum_{n >= max(i, j)} h[n - i] h[n - j]; along each diagonal
    // the sums share all but one term with the entry above and to the left.
    constexpr int N = kSubframeLength;
    for (int offset = 0; offset < N; ++offset) {
        double sum = 0.0;
        for (int i = N - 1 - offset; i >= 0; --i) {
            const int j = i + offset;
            sum += impulse[N - 1 - j] * impulse[N - 1 - i];
            phi_[i][j] = sum;
            phi_[j][i] = sum;
        }
    }
    for (int g = 0; g < kPulseGroups; ++g) {
        Group& group = groups_[g];
        group.positions = &positions[g * kPulsesPerGroup];
        const int16_t* p = group.positions;
        group.diagonal = 0.0;
        int pair = 0;
        for (int q = 0; q < kPulsesPerGroup; ++q) {
            group.diagonal += phi_[p[q]][p[q]];
            for (int r = q + 1; r < kPulsesPerGroup; ++r) {
                group.cross[pair++] = phi_[p[q]][p[r]];
            }
        }
    }
}

PulseSearch::PulseSearch(const double* target, const double* impulse, const PulseCorrelations& phi)
    : phi_(&phi) {
    for (int i = 0; i < kSubframeLength; ++i) {
        double sum = 0.0;
        for (int n = i; n < kSubframeLength; ++n) {
            sum += target[n] * impulse[n - i];
        }
        backward_[i] = sum;
    }
}

const PulseCorrelations::Group& PulseSearch::GroupOf(int stage, int position_index) const {
    return phi_->group(position_index + kGroupsPerStage * (stage % 2));
}

std::vector<StageChoice> PulseSearch::Best(int stage, int gain_first, int gain_count,
                                           int count) const {
    BestChoices best(count);
    for (int g = 0; g < kGroupsPerStage; ++g) {
        const PulseCorrelations::Group& group = GroupOf(stage, g);
        // Each pulse takes the sign of the backward-filtered target at its
        // position, which makes every term of the correlation positive. (The
        // cross terms of the energy can favour another pattern now and then;
        // trying all sixteen costs eight times the search for about 0.1 dB.)
        int signs = 0;
        double sign[kPulsesPerGroup];
        double correlation = 0.0;
        for (int q = 0; q < kPulsesPerGroup; ++q) {
            const double d = backward_[group.positions[q]];
            sign[q] = d < 0.0 ? -1.0 : 1.0;
            signs |= d < 0.0 ? 1 << (kPulsesPerGroup - 1 - q) : 0;
            correlation += sign[q] * d;
        }
        const double energy =
            group.diagonal +
            2.0 * (sign[0] * (sign[1] * group.cross[0] + sign[2] * group.cross[1] +
                              sign[3] * group.cross[2]) +
                   sign[1] * (sign[2] * group.cross[3] + sign[3] * group.cross[4]) +
                   sign[2] * sign[3] * group.cross[5]);
        const int a = NearestAmplitude(correlation, energy, gain_first, gain_count);
        const double amplitude = kPulseGain[a];
        best.Offer({g, signs, a, 2.0 * amplitude * correlation - amplitude * amplitude * energy});
    }
    return best.Take();
}

void PulseSearch::Take(int stage, const StageChoice& choice) {
    const int16_t* p = GroupOf(stage, choice.position_index).positions;
    const double amplitude = kPulseGain[choice.gain_index];
    for (int q = 0; q < kPulsesPerGroup; ++q) {
        const double pulse = amplitude * PulseSign(choice.sign_field, q);
        const double* row = phi_->Row(p[q]);
        for (int i = 0; i < kSubframeLength; ++i) {
            backward_[i] -= pulse * row[i];
        }
    }
}

}  // namespace vp::speech
