/*
 * Turns one parsed frame into 128 samples through a fixed chain of in-place steps on a 128-value
 * line buffer, then overlap-adds with the 64 values kept from the previous frame. WindowOverlapAdd
 * both reads and replaces the history, so frames must be synthesised in stream order, with one
 * History per stream.
 */
#include "synthesis.h"

#include <utility>

#include "fft64.h"

namespace vp::music {

void Dequantise(const ParsedFrame& parsed, LineBuffer& x) {
    for (int k = 0; k < kLines; ++k) {
        const Word16 scale = parsed.s[k / kLinesPerBand];
        x[k] = round_fx(L_shl(L_mult(parsed.v[k], scale), 5));
    }
}

void ReorderOddLines(LineBuffer& x) {
    // Only 32 swaps, pairs (1,127) through (63,65); running over all 64 odd lines would swap each
    // pair back.
    for (int k = 0; k < kLines / 4; ++k) {
        std::swap(x[2 * k + 1], x[kLines - 1 - 2 * k]);
    }
}

void PreRotate(const TransformTables& tables, LineBuffer& x) {
    // Both outputs are computed from the pair's two values, which are taken before either is
    // overwritten.
    for (int i = 0; i < kLines / 2; ++i) {
        const Word16 re = x[2 * i];
        const Word16 im = x[2 * i + 1];
        x[2 * i] = rotSub(re, tables.PreCos[i], im, tables.PreSin[i]);
        x[2 * i + 1] = rotAdd(im, tables.PreCos[i], re, tables.PreSin[i]);
    }
}

void TransformPairs(LineBuffer& x) {
    FftBuffer re;
    FftBuffer im;
    for (int i = 0; i < kFftSize; ++i) {
        // The FFT applies no scaling between stages, so its inputs enter at one eighth.
        re[i] = shr(x[2 * i], 3);
        im[i] = shr(x[2 * i + 1], 3);
    }
    Fft64(re, im);
    for (int i = 0; i < kFftSize; ++i) {
        x[2 * i] = re[i];
        x[2 * i + 1] = im[i];
    }
}

void PostRotate(const TransformTables& tables, LineBuffer& x) {
    // Pairs i and j = 63 - i are rotated together; all four inputs are taken
    // before any is written. Negation is 16-bit two's complement (-(-32768) = -32768).
    for (int i = 0; i < kLines / 4; ++i) {
        const int j = kLines / 2 - 1 - i;
        const Word16 h = x[2 * i];
        const Word16 e = x[2 * i + 1];
        const Word16 b = x[2 * j];
        const Word16 f = x[2 * j + 1];
        x[2 * i] = rotAdd(h, tables.PostCos[i], negate16(e), tables.PostSin[i]);
        x[2 * i + 1] = rotSub(negate16(f), tables.PostCos[j], b, tables.PostSin[j]);
        x[2 * j] = rotAdd(b, tables.PostCos[j], negate16(f), tables.PostSin[j]);
        x[2 * j + 1] = rotSub(negate16(e), tables.PostCos[i], h, tables.PostSin[i]);
    }
}

void WindowOverlapAdd(const TransformTables& tables, const LineBuffer& x, History& history,
                      Word16* out) {
    constexpr int kHalf = kHistoryLength;
    // Each a writes samples a and 127 - a, so 64 iterations fill all 128 outputs, reading the
    // history from its end backwards.
    for (int a = 0; a < kHalf; ++a) {
        const Word16 e = shl(x[kHalf + a], 5);
        const Word16 f = shl(history[kHalf - 1 - a], 5);
        out[a] = rotSub(f, tables.Window[kLines - 1 - a], e, tables.Window[a]);
        out[kLines - 1 - a] = rotAdd(f, tables.Window[a], e, tables.Window[kLines - 1 - a]);
    }
    // Runs after the loop above, because that loop still reads the previous frame's history.
    for (int k = 0; k < kHalf; ++k) {
        history[k] = x[k];
    }
}

void SynthesiseFrame(const TransformTables& tables, const ParsedFrame& parsed, History& history,
                     Word16* out) {
    LineBuffer x;
    Dequantise(parsed, x);
    ReorderOddLines(x);
    PreRotate(tables, x);
    TransformPairs(x);
    PostRotate(tables, x);
    WindowOverlapAdd(tables, x, history, out);
}

}  // namespace vp::music
