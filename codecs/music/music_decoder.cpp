/*
 * Initialisation checks the length and prepares the tables, the history and the codebook pointer.
 * Decoding then parses and synthesises each whole frame in turn, carrying the history from frame
 * to frame and from call to call.
 */
#include "music_decoder.h"

#include "frame_parser.h"

namespace vp::music {

bool InitialiseMusicDecoder(MusicDecoder& decoder, int length, const Codebooks& codebooks) {
    if (length != kTransformLength) {
        decoder.ready = false;
        return false;
    }
    decoder.length = length;
    decoder.half = length / 2;
    decoder.quarter = length / 4;
    decoder.eighth = length / 8;
    decoder.history.fill(0);
    ComputeTransformTables(decoder.tables);
    // Only the pointer is kept, so the codebooks must outlive the decoder.
    decoder.codebooks = &codebooks;
    decoder.ready = true;
    return true;
}

int DecodeMusicFrames(MusicDecoder& decoder, const MusicParams& params, const std::uint8_t* src,
                      int words, Word16* dst) {
    if (!decoder.ready || src == nullptr || dst == nullptr) {
        return 0;
    }
    // Integer division drops a partial frame: 33 words at 16 words a frame give 2 frames, 256
    // samples.
    int frames = words / params.wordsPerFrame;
    if (frames <= 0) {
        return 0;
    }
    if (frames > kMaxFramesPerCall) {
        frames = kMaxFramesPerCall;
    }
    ParsedFrame parsed;
    for (int frame = 0; frame < frames; ++frame) {
        ParseFrame(params, *decoder.codebooks, src + frame * params.bytesPerFrame(), parsed);
        SynthesiseFrame(decoder.tables, parsed, decoder.history, dst + frame * kLines);
    }
    return frames * kLines;
}

}  // namespace vp::music
