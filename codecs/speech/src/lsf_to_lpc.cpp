#include "lsf_to_lpc.h"

#include <algorithm>
#include <array>

#include "shared_tables.h"
#include "wrap_arith.h"

namespace vp::speech {

namespace {

// 1.0 in the cascades' units of 2^-22.
constexpr int32_t kCascadeOne = 1 << 22;
// The top of the LSF range that the cosine table covers with an upper
// neighbour: entry 63 and the 65th entry.
constexpr int kTopLsf = 64 * 256 - 1;

// w * 2cos for w in units of 2^-22 and c = cos in units of 1/32,768, split in
// the signed high half and the unsigned low half of w. The high part can
// exceed 32 bits for hostile w and wraps.
int32_t MulCosine(int32_t w, int16_t c) {
    const int32_t high = w >> 16;
    const int32_t low = w & 0xFFFF;
    return WrapAdd(WrapMul(high * c, 4), (low * c) >> 14);
}

// One second-order FIR section 1 - 2c z^-1 + z^-2, run in place over a whole
// input sequence x[0..count) (values before it are zero). Its state values at
// step t are x[t-1] and x[t-2], so running it over the sequence gives the
// same outputs as feeding it step by step between the other sections, and
// leaves the steps of one section free of each other.
void RunSection(int32_t* x, int count, int16_t c) {
    int32_t w1 = 0;
    int32_t w2 = 0;
    for (int t = 0; t < count; ++t) {
        const int32_t input = x[t];
        x[t] = WrapSub(WrapAdd(input, w2), MulCosine(w1, c));
        w2 = w1;
        w1 = input;
    }
}

}  // namespace

template <class Band>
LsfVector<Band> InterpolateLsf(const LsfVector<Band>& previous, const LsfVector<Band>& current,
                               int16_t old_weight, int16_t new_weight) {
    // The weights add up to at most 32,767, so the sum stays within 32 bits.
    LsfVector<Band> interpolated{};
    for (int k = 0; k < Band::kOrder; ++k) {
        interpolated[k] =
            Store16((Mul16(new_weight, current[k]) + Mul16(old_weight, previous[k])) >> 15);
    }
    return interpolated;
}

int16_t LsfCosine(int16_t lsf) {
    const int g = std::clamp(static_cast<int>(lsf), 0, kTopLsf);
    const int i = g >> 8;
    const int d = g - 256 * i;
    const int slope = kCosTable[i + 1] - kCosTable[i];
    return Store16(kCosTable[i] + ((d * slope + 127) >> 8));
}

template <class Band>
LpcVector<Band> CosinesToLpc(const LsfVector<Band>& cosines) {
    // Cascade P runs on the even cosines and Q on the odd ones, each fed
    // M + 1 steps: P the impulses 1, 1 and Q the impulses 1, -1 (units of
    // 2^-22), then zeros. Their outputs are the symmetric and antisymmetric
    // polynomials; their mean is the prediction polynomial. Step 0 only primes
    // the sections (its output would be a[0]).
    //
    // A section maps zero input to zero output, so after i sections only the
    // first 2i + 2 steps can be non-zero; each section runs over those only.
    constexpr int kSteps = Band::kOrder + 1;
    std::array<int32_t, kSteps> p{};
    std::array<int32_t, kSteps> q{};
    p[0] = kCascadeOne;
    p[1] = kCascadeOne;
    q[0] = kCascadeOne;
    q[1] = -kCascadeOne;
    for (int i = 0; i < Band::kOrder / 2; ++i) {
        const int live = std::min(kSteps, 2 * i + 4);
        RunSection(p.data(), live, cosines[2 * i]);
        RunSection(q.data(), live, cosines[2 * i + 1]);
    }
    LpcVector<Band> lpc{};
    lpc[0] = 4096;
    for (int k = 1; k <= Band::kOrder; ++k) {
        lpc[k] = Store16(WrapAdd(p[k], q[k]) >> 11);
    }
    return lpc;
}

template <class Band>
LpcVector<Band> SubframeLpc(const LsfVector<Band>& previous, const LsfVector<Band>& current,
                            int16_t old_weight, int16_t new_weight) {
    const LsfVector<Band> lsf = InterpolateLsf<Band>(previous, current, old_weight, new_weight);
    LsfVector<Band> cosines{};
    for (int k = 0; k < Band::kOrder; ++k) {
        cosines[k] = LsfCosine(lsf[k]);
    }
    return CosinesToLpc<Band>(cosines);
}

#define VP_SPEECH_INSTANTIATE_LPC(Band)                                                           \
    template LsfVector<Band> InterpolateLsf<Band>(const LsfVector<Band>&, const LsfVector<Band>&, \
                                                  int16_t, int16_t);                              \
    template LpcVector<Band> CosinesToLpc<Band>(const LsfVector<Band>&);                          \
    template LpcVector<Band> SubframeLpc<Band>(const LsfVector<Band>&, const LsfVector<Band>&,    \
                                               int16_t, int16_t);

VP_SPEECH_INSTANTIATE_LPC(NarrowBand)
VP_SPEECH_INSTANTIATE_LPC(WideBand)

}  // namespace vp::speech
