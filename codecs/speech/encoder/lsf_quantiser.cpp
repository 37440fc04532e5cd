/*
 * Chooses a frame's LSF indices and checks LSF vectors against the decoder's fixed-point limits.
 * QuantiseLsf builds an LsfSearch from the target and the predictor memory, takes a first guess
 * per coefficient from IdealTransform, then refines it by coordinate descent, where Cost scores
 * each candidate by running DecodeLsf on it. LpcFitsDecoder rebuilds the decoder's two cascades P
 * and Q in double precision from its cosines, and SubframesFitDecoder applies that check to every
 * interpolated subframe vector.
 */
#include "lsf_quantiser.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lsf_decoder.h"
#include "lsf_to_lpc.h"

namespace vp::speech {

namespace {

// Candidates whose decoded vector leaves the cosine table lose to every
// candidate that stays inside it, and among themselves by how far they go.
constexpr double kOutOfRangeCost = 1e15;
// Each pass tries every other index of every coefficient once; the search stops sooner when a pass
// changes nothing.
constexpr int kDescentPasses = 3;

template <class Band>
using LsfIndices = std::array<uint16_t, Band::kOrder>;

// Offset of this coefficient's magnitudes in kLsfQuant: only half of each codebook, 2^(bits - 1)
// magnitudes, is stored, so the offsets add up those halves. With 6 and 5 bits for the first two
// coefficients, coefficient 2 starts at 32 + 16 = 48.
template <class Band>
int QuantiserStart(int coefficient) {
    int start = 0;
    for (int j = 0; j < coefficient; ++j) {
        start += 1 << (Band::kLsfBits[j] - 1);
    }
    return start;
}

// The signed value index `index` stands for (the decoder's step 1).
template <class Band>
int QuantiserValue(int coefficient, int index) {
    const int half = 1 << (Band::kLsfBits[coefficient] - 1);
    const int16_t* magnitudes = &Band::kLsfQuant[QuantiserStart<Band>(coefficient)];
    // The lower half of the index range gives the stored magnitude and the upper half its
    // negation: with 5 bits, index 3 is +magnitudes[3] and index 19 is -magnitudes[3].
    return index < half ? magnitudes[index] : -magnitudes[index - half];
}

template <class Band>
class LsfSearch {
  public:
    LsfSearch(const LsfVector<Band>& target, const LsfVector<Band>& predictor_memory)
        : target_(target), memory_(predictor_memory) {
        // Inverse gaps to both neighbours, taking 0 below the first value and 16,384 above the
        // last; max(1, ...) keeps an equal or descending pair from dividing by zero. Gaps of 100
        // below and 400 above give 0.01 + 0.0025 = 0.0125.
        for (int k = 0; k < Band::kOrder; ++k) {
            const int below = k == 0 ? 0 : target[k - 1];
            const int above = k == Band::kOrder - 1 ? 16384 : target[k + 1];
            weight_[k] =
                1.0 / std::max(1, target[k] - below) + 1.0 / std::max(1, above - target[k]);
        }
    }

    // The decoder's vector for `indices`, scored against the target.
    double Cost(const LsfIndices<Band>& indices) const {
        // A copy, so every candidate is decoded from the memory as it was before this frame.
        LsfVector<Band> memory = memory_;
        const LsfVector<Band> lsf = DecodeLsf<Band>(indices, memory);
        double cost = 0.0;
        int excess = 0;
        for (int k = 0; k < Band::kOrder; ++k) {
            const double error = lsf[k] - target_[k];
            cost += weight_[k] * error * error;
            // Largest overshoot above kHighestCodedLsf; stays 0 when every value is in range.
            excess = std::max(excess, lsf[k] - kHighestCodedLsf);
        }
        return excess > 0 ? kOutOfRangeCost + excess : cost;
    }

    // Transform coefficients that would give the target exactly, unquantised:
    // the basis is orthonormal (rows of norm 32,768), so its transpose inverts it.
    std::array<double, Band::kOrder> IdealTransform() const {
        std::array<double, Band::kOrder> unscaled{};
        for (int k = 0; k < Band::kOrder; ++k) {
            // Integer Q15 product with the arithmetic shift, so the residual is measured against
            // the integer prediction rather than an exact one.
            const int predicted = (Band::kLsfPred[k] * memory_[k]) >> 15;
            const double residual = target_[k] - Band::kLsfMean[k] - predicted;
            unscaled[k] = residual * 32768.0 / Band::kLsfScale[k];
        }
        std::array<double, Band::kOrder> transform{};
        for (int j = 0; j < Band::kOrder; ++j) {
            double sum = 0.0;
            for (int k = 0; k < Band::kOrder; ++k) {
                sum += unscaled[k] * Band::kLsfBasis[j][k];
            }
            transform[j] = sum / 32768.0;
        }
        return transform;
    }

  private:
    LsfVector<Band> target_;
    LsfVector<Band> memory_;
    std::array<double, Band::kOrder> weight_{};
};

// Limits of LpcFitsDecoder, with margin: the coefficients' 16-bit store holds
// 8 in units of 1/4,096, the cascades' 32 bits hold 512 in units of 2^-22.
constexpr double kLargestCoefficient = 7.5;
constexpr double kLargestIntermediate = 256.0;

// Multiplies polynomial `x` (degree `degree`) by 1 - 2c z^-1 + z^-2 in place;
// false when a coefficient grows past kLargestIntermediate.
bool MultiplySection(double* x, int degree, double c) {
    // Runs from the top down so that x[k - 1] and x[k - 2] still hold the old values when x[k] is
    // overwritten. The result has degree `degree` + 2, so x needs degree + 3 entries; on failure x
    // is left partly updated.
    for (int k = degree + 2; k >= 0; --k) {
        const double here = k <= degree ? x[k] : 0.0;
        const double one_back = k >= 1 && k - 1 <= degree ? x[k - 1] : 0.0;
        const double two_back = k >= 2 ? x[k - 2] : 0.0;
        x[k] = here - 2.0 * c * one_back + two_back;
        if (std::abs(x[k]) > kLargestIntermediate) {
            return false;
        }
    }
    return true;
}

}  // namespace

template <class Band>
bool LpcFitsDecoder(const LsfVector<Band>& lsf) {
    constexpr int M = Band::kOrder;
    // P starts as 1 + z^-1 and Q as 1 - z^-1, degree 1; after M / 2 sections each has degree M +
    // 1, filling all M + 2 entries.
    double p[M + 2] = {1.0, 1.0};
    double q[M + 2] = {1.0, -1.0};
    for (int i = 0; i < M / 2; ++i) {
        // Even-numbered LSFs go into P and odd-numbered into Q; dividing by 32,768 turns the table
        // cosine into a plain one.
        if (!MultiplySection(p, 2 * i + 1, LsfCosine(lsf[2 * i]) / 32768.0) ||
            !MultiplySection(q, 2 * i + 1, LsfCosine(lsf[2 * i + 1]) / 32768.0)) {
            return false;
        }
    }
    for (int k = 1; k <= M; ++k) {
        // Coefficient k of A(z) is the mean of P's and Q's; their z^-(M+1) terms, 1 and -1,
        // cancel, so the loop stops at M.
        if (std::abs(0.5 * (p[k] + q[k])) > kLargestCoefficient) {
            return false;
        }
    }
    return true;
}

template <class Band>
bool SubframesFitDecoder(const LsfVector<Band>& previous, const LsfVector<Band>& current,
                         const std::array<int16_t, Band::kSubframes>& old_weights,
                         const std::array<int16_t, Band::kSubframes>& new_weights) {
    for (int s = 0; s < Band::kSubframes; ++s) {
        if (!LpcFitsDecoder<Band>(
                InterpolateLsf<Band>(previous, current, old_weights[s], new_weights[s]))) {
            return false;
        }
    }
    return true;
}

template <class Band>
LsfVector<Band> FlatLsf() {
    LsfVector<Band> flat{};
    for (int k = 0; k < Band::kOrder; ++k) {
        // Steps of 16,384 / (order + 1), truncated: an order of 10 gives 1489, 2978, ..., 14894.
        flat[k] = static_cast<int16_t>((k + 1) * 16384 / (Band::kOrder + 1));
    }
    return flat;
}

template <class Band>
LsfVector<Band> ShapeLsfTarget(const double* lsf) {
    constexpr int kSpacing = Band::kMinLsfSpacing;
    LsfVector<Band> shaped{};
    // Upwards: the decoder's minimum spacing, f[i] >= f[i-1] + (i - 1) + D.
    int bound = kSpacing;
    for (int i = 0; i < Band::kOrder; ++i) {
        const int value = static_cast<int>(std::lround(std::clamp(lsf[i], 0.0, 16384.0)));
        shaped[i] = static_cast<int16_t>(std::max(value, bound));
        // The next value must be at least this one plus i + D, so the required gap grows by one
        // with each step up.
        bound = shaped[i] + i + kSpacing;
    }
    // Downwards from the top of the cosine table, keeping the same spacing.
    int ceiling = kHighestCodedLsf;
    for (int i = Band::kOrder - 1; i >= 0; --i) {
        shaped[i] = static_cast<int16_t>(std::min<int>(shaped[i], ceiling));
        // The same spacing read downwards. Running last, this pass leaves the top value at most
        // kHighestCodedLsf even where the upward pass pushed it higher.
        ceiling = shaped[i] - (i - 1) - kSpacing;
    }
    return shaped;
}

template <class Band>
std::array<uint16_t, Band::kOrder> QuantiseLsf(const LsfVector<Band>& target,
                                               const LsfVector<Band>& predictor_memory) {
    const LsfSearch<Band> search(target, predictor_memory);

    // Start from the nearest quantiser value of each ideal coefficient ...
    const std::array<double, Band::kOrder> ideal = search.IdealTransform();
    LsfIndices<Band> indices{};
    for (int j = 0; j < Band::kOrder; ++j) {
        double nearest = std::numeric_limits<double>::max();
        // Scans all 2^bits signed values; on equal distance the lowest index is kept.
        for (int x = 0; x < (1 << Band::kLsfBits[j]); ++x) {
            const double distance = std::abs(QuantiserValue<Band>(j, x) - ideal[j]);
            if (distance < nearest) {
                nearest = distance;
                indices[j] = static_cast<uint16_t>(x);
            }
        }
    }
    // ... then improve one coefficient at a time through the decoder's own
    // steps, which bring in the scaling, the stabilisation and the range.
    double best = search.Cost(indices);
    // Coordinate descent: each accepted change raises the bar for the rest of the scan, so
    // indices[j] ends at the cheapest value with the others fixed, and ties keep the current
    // index. One pass costs the sum over j of 2^bits - 1 decodes.
    for (int pass = 0; pass < kDescentPasses; ++pass) {
        bool improved = false;
        for (int j = 0; j < Band::kOrder; ++j) {
            LsfIndices<Band> trial = indices;
            for (int x = 0; x < (1 << Band::kLsfBits[j]); ++x) {
                if (x == indices[j]) {
                    continue;
                }
                trial[j] = static_cast<uint16_t>(x);
                const double cost = search.Cost(trial);
                if (cost < best) {
                    best = cost;
                    indices[j] = trial[j];
                    improved = true;
                }
            }
            trial[j] = indices[j];
        }
        if (!improved) {
            break;
        }
    }
    return indices;
}

// Explicit instantiations for both bands, as these templates are defined only in this file.
#define VP_SPEECH_INSTANTIATE_LSF_QUANTISER(Band)                                           \
    template bool LpcFitsDecoder<Band>(const LsfVector<Band>&);                             \
    template bool SubframesFitDecoder<Band>(const LsfVector<Band>&, const LsfVector<Band>&, \
                                            const std::array<int16_t, Band::kSubframes>&,   \
                                            const std::array<int16_t, Band::kSubframes>&);  \
    template LsfVector<Band> FlatLsf<Band>();

VP_SPEECH_INSTANTIATE_LSF_QUANTISER(NarrowBand)
VP_SPEECH_INSTANTIATE_LSF_QUANTISER(WideBand)

template LsfVector<NarrowBand> ShapeLsfTarget<NarrowBand>(const double*);
template LsfVector<WideBand> ShapeLsfTarget<WideBand>(const double*);
template std::array<uint16_t, NarrowBand::kOrder> QuantiseLsf<NarrowBand>(
    const LsfVector<NarrowBand>&, const LsfVector<NarrowBand>&);
template std::array<uint16_t, WideBand::kOrder> QuantiseLsf<WideBand>(const LsfVector<WideBand>&,
                                                                      const LsfVector<WideBand>&);

}  // namespace vp::speech
