// The two parameter sets of the music decoder. The libraries are built from
// the same sources and differ only in these values: the frame size and the
// extra bits that the highest-scaled bands receive.
#pragma once

#include <array>
#include <cstdint>

namespace vp::music {

inline constexpr int kTransformLength = 256;  // N, the only length the frame layout fits
inline constexpr int kLines = 128;            // spectral lines, and samples out, per frame
inline constexpr int kBands = 16;
inline constexpr int kLinesPerBand = 8;
inline constexpr int kHistoryLength = 64;

struct MusicParams {
    int wordsPerFrame;              // 16-bit words of coded data per music frame
    int boostCount;                 // how many of `boostTable` apply
    std::array<int, 4> boostTable;  // added to the allocation of the bands of rank 1, 2, ...

    constexpr int bytesPerFrame() const { return wordsPerFrame * 2; }
    constexpr int bitsPerFrame() const { return wordsPerFrame * 16; }
};

// "Music SP", library qma: two bands of class 3, two of class 2, twelve of class 1.
inline constexpr MusicParams kMusicSp{16, 4, {16, 16, 8, 8}};

// "Music LP", library qmb: two bands of class 2, fourteen of class 1.
inline constexpr MusicParams kMusicLp{14, 2, {8, 8, 0, 0}};

// A frame holds exactly the bits the parse reads: 16 scale indices of 5 bits,
// 8 bits for every band, and the boosts on top.
constexpr bool FrameIsFullyRead(const MusicParams& params) {
    int bits = kBands * 5 + kBands * 8;
    for (int rank = 0; rank < params.boostCount; ++rank) {
        bits += params.boostTable[rank];
    }
    return bits == params.bitsPerFrame();
}
static_assert(FrameIsFullyRead(kMusicSp) && FrameIsFullyRead(kMusicLp));

}  // namespace vp::music
