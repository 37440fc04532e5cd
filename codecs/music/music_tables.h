// Constant tables of the music decoder, identical in both builds: the band
// scale values, the three vector-quantiser codebooks and the twiddle factors
// of the 64-point FFT.
#pragma once

#include <array>

#include "basic_ops.h"

namespace vp::music {

inline constexpr int kScaleIndices = 32;   // 5-bit scale index
inline constexpr int kCodebookRows = 256;  // 8-bit codevector index of classes 1 and 2
inline constexpr int kCodebook2Rows = 64;  // 6-bit codevector index of class 3
inline constexpr int kFftTwiddles = 32;

using Codebook8Row = std::array<Word16, 8>;
using Codebook4Row = std::array<Word16, 4>;
using Codebook2Row = std::array<Word16, 2>;

// The two trained codebooks, which a file may replace as a whole (see codebook_file.h).
struct Codebooks {
    std::array<Codebook8Row, kCodebookRows> codebook8;  // class-1 codevectors
    std::array<Codebook4Row, kCodebookRows> codebook4;  // class-2 codevectors
};

// Band scale values by scale index, strictly increasing.
extern const std::array<Word16, kScaleIndices> ScaleTable;

// Class-3 codevectors.
extern const std::array<Codebook2Row, kCodebook2Rows> Codebook2;

// FftCos[k] = trunc(32767·cos(2πk/64)), FftSin[k] = trunc(−32767·sin(2πk/64)),
// with π in single precision (which is why FftSin[16] is −32766).
extern const std::array<Word16, kFftTwiddles> FftCos;
extern const std::array<Word16, kFftTwiddles> FftSin;

// The rows of the trained codebooks that are known: 0 to 3 and 255.
inline constexpr std::array<int, 5> kKnownCodebookRows{0, 1, 2, 3, 255};
extern const std::array<Codebook8Row, 5> KnownCodebook8Rows;  // in the order of kKnownCodebookRows
extern const std::array<Codebook4Row, 5> KnownCodebook4Rows;

// The codebooks the libraries carry: the known rows, and for every other row
// a stand-in (documented in docs/codecs-music.md and built by
// MakeStandInCodebooks) until a file provides the trained values.
const Codebooks& BuiltInCodebooks();

}  // namespace vp::music
