// The music decoder's state and its two operations, initialise and decode,
// for either parameter set. Each library keeps one MusicDecoder for the
// process; the tests make their own.
#pragma once

#include <cstdint>

#include "basic_ops.h"
#include "music_params.h"
#include "music_tables.h"
#include "synthesis.h"
#include "transform_tables.h"

namespace vp::music {

// The count of samples is a 16-bit value: at most 255 frames fit one call.
inline constexpr int kMaxFramesPerCall = 255;

struct MusicDecoder {
    bool ready = false;  // false until a successful initialisation
    int length = 0;      // N and its half, quarter and eighth
    int half = 0;
    int quarter = 0;
    int eighth = 0;
    TransformTables tables{};
    History history{};
    const Codebooks* codebooks = nullptr;
};

// Starts a new stream: computes the tables and clears the history. Only
// length 256 is accepted; any other leaves the decoder not ready, so that
// decoding is refused until a valid initialisation.
bool InitialiseMusicDecoder(MusicDecoder& decoder, int length, const Codebooks& codebooks);

// Decodes the whole frames among `words` 16-bit words at `src` into `dst`
// (128 samples a frame) and returns the number of samples written: 0 when
// the decoder is not ready, a pointer is missing or there is no whole frame.
int DecodeMusicFrames(MusicDecoder& decoder, const MusicParams& params, const std::uint8_t* src,
                      int words, Word16* dst);

}  // namespace vp::music
