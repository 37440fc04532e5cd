/*
 * Computes the 64-point FFT in place: Butterflies runs six decimation-in-frequency stages, leaving
 * the result in bit-reversed order, and BitReverse then restores natural order, so the two must
 * run in this sequence.
 */
#include "fft64.h"

#include <utility>

#include "music_tables.h"

namespace vp::music {

namespace {

void Butterflies(FftBuffer& re, FftBuffer& im) {
    for (int stage = 0; stage < 6; ++stage) {
        const int span = kFftSize >> stage;
        const int half = span / 2;
        const int stride = 1 << stage;
        for (int j = 0; j < half; ++j) {
            // The twiddle index j·stride stays inside the 32-entry tables: at stage 1 (span 32,
            // half 16, stride 2), j up to 15 uses entries 0, 2, ..., 30.
            const Word16 c = FftCos[j * stride];
            const Word16 s = FftSin[j * stride];
            for (int i = j; i < kFftSize; i += span) {
                const int l = i + half;
                const Word16 xt = sub(re[i], re[l]);
                const Word16 yt = sub(im[i], im[l]);
                re[i] = add(re[i], re[l]);
                im[i] = add(im[i], im[l]);
                re[l] = rotSub(xt, c, yt, s);
                im[l] = rotAdd(xt, s, yt, c);
            }
        }
    }
}

// Swaps every pair of positions whose 6-bit indices are each other's bit reversal.
void BitReverse(FftBuffer& re, FftBuffer& im) {
    int j = 0;
    for (int i = 0; i < kFftSize - 1; ++i) {
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        // j is i's bit reversal, kept as a counter incremented from the top bit: each carry clears
        // a set high bit and moves one bit down.
        int k = kFftSize / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
}

}  // namespace

void Fft64(FftBuffer& re, FftBuffer& im) {
    Butterflies(re, im);
    BitReverse(re, im);
}

}  // namespace vp::music
