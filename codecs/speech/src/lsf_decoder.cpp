/*
 * Decodes a frame's LSF vector in four steps: dequantise the transform coefficients, map them
 * through the basis matrix and per-coefficient scale into a residual, add first-order prediction
 * and the mean, then stabilise. The predictor memory is the only state carried between frames.
 * Each call to DecodeLsf updates it, so frames must be decoded in order and once each.
 */
#include "lsf_decoder.h"

#include <utility>

#include "wrap_arith.h"

namespace vp::speech {

template <class Band>
LsfVector<Band> DequantiseLsfTransform(const std::array<uint16_t, Band::kOrder>& indices) {
    LsfVector<Band> transform{};
    int list_start = 0;
    for (int j = 0; j < Band::kOrder; ++j) {
        // With a 4-bit field, half is 8. Index 3 picks kLsfQuant[list_start + 3], and index 11
        // picks the same entry negated.
        const int half = 1 << (Band::kLsfBits[j] - 1);
        const int index = indices[j];
        const int16_t* magnitudes = &Band::kLsfQuant[list_start];
        transform[j] = index < half ? magnitudes[index] : Store16(-magnitudes[index - half]);
        // Each coefficient's list of magnitudes follows the previous one; in the narrow-band table
        // the lists have 8, 8, 4, 4, 2, 2, 2, 2, 1 and 1 entries.
        list_start += half;
    }
    return transform;
}

template <class Band>
LsfVector<Band> LsfResidual(const LsfVector<Band>& transform) {
    LsfVector<Band> residual{};
    for (int k = 0; k < Band::kOrder; ++k) {
        int32_t sum = 0;
        for (int j = 0; j < Band::kOrder; ++j) {
            // Column k of the basis gives residual k. The sum is kept in 32 bits and shifted down
            // by 15 afterwards.
            sum = WrapAdd(sum, Mul16(transform[j], Band::kLsfBasis[j][k]));
        }
        const int16_t unscaled = Store16(sum >> 15);
        residual[k] = Store16(Mul16(unscaled, Band::kLsfScale[k]) >> 15);
    }
    return residual;
}

template <class Band>
LsfVector<Band> PredictLsf(const LsfVector<Band>& residual, LsfVector<Band>& predictor_memory) {
    LsfVector<Band> lsf{};
    for (int k = 0; k < Band::kOrder; ++k) {
        const int32_t predicted = Mul16(Band::kLsfPred[k], predictor_memory[k]) >> 15;
        // The memory holds the mean-removed LSF. It is updated before the mean is added, so the
        // returned vector already uses the new value.
        predictor_memory[k] = Store16(predicted + residual[k]);
        lsf[k] = Store16(Band::kLsfMean[k] + predictor_memory[k]);
    }
    return lsf;
}

template <class Band>
void StabiliseLsf(LsfVector<Band>& lsf) {
    // A single pass, not a sort: a value far out of place moves one step only,
    // and the spacing below pushes what is still out of order upwards.
    for (int i = Band::kOrder - 1; i >= 1; --i) {
        // Example with spacing d: [3000, 1000, 2000] becomes [1000, 3000, 2000]. The spacing step
        // then raises the last value to 3001 + d.
        if (lsf[i] < lsf[i - 1]) {
            std::swap(lsf[i], lsf[i - 1]);
        }
    }
    int32_t bound = Band::kMinLsfSpacing;
    for (int i = 0; i < Band::kOrder; ++i) {
        if (lsf[i] < bound) {
            lsf[i] = Store16(bound);
        }
        // The required gap after entry i is kMinLsfSpacing + i, so gaps widen towards the top.
        bound = lsf[i] + i + Band::kMinLsfSpacing;
    }
}

template <class Band>
LsfVector<Band> DecodeLsf(const std::array<uint16_t, Band::kOrder>& indices,
                          LsfVector<Band>& predictor_memory) {
    const LsfVector<Band> residual = LsfResidual<Band>(DequantiseLsfTransform<Band>(indices));
    LsfVector<Band> lsf = PredictLsf<Band>(residual, predictor_memory);
    StabiliseLsf<Band>(lsf);
    return lsf;
}

#define VP_SPEECH_INSTANTIATE_LSF(Band)                                                  \
    template LsfVector<Band> DequantiseLsfTransform<Band>(                               \
        const std::array<uint16_t, Band::kOrder>&);                                      \
    template LsfVector<Band> LsfResidual<Band>(const LsfVector<Band>&);                  \
    template LsfVector<Band> PredictLsf<Band>(const LsfVector<Band>&, LsfVector<Band>&); \
    template void StabiliseLsf<Band>(LsfVector<Band>&);                                  \
    template LsfVector<Band> DecodeLsf<Band>(const std::array<uint16_t, Band::kOrder>&,  \
                                             LsfVector<Band>&);

VP_SPEECH_INSTANTIATE_LSF(NarrowBand)
VP_SPEECH_INSTANTIATE_LSF(WideBand)

}  // namespace vp::speech
