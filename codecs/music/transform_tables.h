// The tables of the inverse transform that the decoder computes from the
// transform length at initialisation: the sine window and the pre- and
// post-rotation factors. Floating point runs here and nowhere else.
#pragma once

#include <array>

#include "basic_ops.h"
#include "music_params.h"

namespace vp::music {

struct TransformTables {
    std::array<Word16, kLines> Window;  // sine window, rising half
    std::array<Word16, kLines / 2> PreCos;
    std::array<Word16, kLines / 2> PreSin;
    std::array<Word16, kLines / 2> PostCos;
    std::array<Word16, kLines / 2> PostSin;
    std::array<Word16, kBands> BandStart;  // first line of each band
};

// Fills `tables` for transform length 256 exactly as the recorder's decoder
// does: double-precision sines and cosines of single-precision constants,
// every entry truncated toward zero.
void ComputeTransformTables(TransformTables& tables);

}  // namespace vp::music
