// Parsing of one music frame: the 16 band scale indices, the bit allocation
// derived from them, and the codevector indices that fill the 128 lines.
#pragma once

#include <array>
#include <cstdint>

#include "basic_ops.h"
#include "music_params.h"
#include "music_tables.h"

namespace vp::music {

// Reads a frame as one bit string, most significant bit of byte 0 first.
// The caller guarantees that the frame holds every bit it asks for.
class FrameBitReader {
  public:
    explicit FrameBitReader(const std::uint8_t* frame) : frame_(frame) {}

    // The next `count` bits (1..8) as an unsigned number, first bit highest.
    unsigned read(int count);

    int bitsRead() const { return position_; }

  private:
    const std::uint8_t* frame_;
    int position_ = 0;  // in bits from the start of the frame
};

// A band's class: how many bytes of codevector indices it carries (1, 2 or 3).
using BandClasses = std::array<int, kBands>;

// The allocation rule: every band starts at 8 bits; the bands ranked 1, 2, ...
// by scale index (largest first, the lower band first on equal indices)
// receive the parameter set's boosts; the class is the allocation over 8.
BandClasses AllocateBands(const MusicParams& params, const std::array<int, kBands>& scaleIndex);

struct ParsedFrame {
    std::array<Word16, kLines> v;  // codevector values, lines in band order
    std::array<Word16, kBands> s;  // band scale values
};

// Parses one frame of `params.bytesPerFrame()` bytes.
void ParseFrame(const MusicParams& params, const Codebooks& codebooks, const std::uint8_t* frame,
                ParsedFrame& parsed);

}  // namespace vp::music
