// Synthesis of one parsed music frame into 128 PCM samples: an inverse MDCT
// of length 256 in 16-bit fixed point (dequantise, reorder, pre-rotate,
// 64-point FFT, post-rotate), a sine window and overlap-add with the previous
// frame. Each step is its own function so that it can be checked alone.
#pragma once

#include <array>

#include "basic_ops.h"
#include "frame_parser.h"
#include "music_params.h"
#include "transform_tables.h"

namespace vp::music {

using LineBuffer = std::array<Word16, kLines>;
using History = std::array<Word16, kHistoryLength>;

// X[k] = round_fx(L_shl(L_mult(v[k], s[band of k]), 5)).
void Dequantise(const ParsedFrame& parsed, LineBuffer& x);

// Reverses the 64 odd-indexed values in place: X[1] <-> X[127], ..., X[63] <-> X[65].
void ReorderOddLines(LineBuffer& x);

void PreRotate(const TransformTables& tables, LineBuffer& x);

// The (X[2i], X[2i+1]) pairs, each scaled down by 8, through the 64-point FFT.
void TransformPairs(LineBuffer& x);

void PostRotate(const TransformTables& tables, LineBuffer& x);

// Windows the second half of `x` against the reversed history, writes the
// 128 samples to `out` and keeps the first half of `x` as the next history.
void WindowOverlapAdd(const TransformTables& tables, const LineBuffer& x, History& history,
                      Word16* out);

// All of the above in order.
void SynthesiseFrame(const TransformTables& tables, const ParsedFrame& parsed, History& history,
                     Word16* out);

}  // namespace vp::music
