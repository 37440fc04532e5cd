// Reads the unsigned fields of a speech frame, most significant bit first.
#pragma once

#include <cstdint>

namespace vp::speech {

// Fields may straddle byte boundaries; the first bit of a byte is its bit 7.
// The reader fetches a byte only when a field needs some of its bits, so it
// never touches a byte past the last bit of the last field read.
class BitReader {
  public:
    // Starts at `data`, skipping the `bit_position` (0..7) bits of the first
    // byte that an earlier frame already used.
    BitReader(const uint8_t* data, int bit_position)
        : next_(data + (bit_position > 0 ? 1 : 0)),
          cache_(bit_position > 0 ? data[0] : 0u),
          cached_bits_(bit_position > 0 ? 8 - bit_position : 0) {}

    // Reads a field of 1..16 bits (the frame's widest is 9).
    unsigned Read(int width) {
        while (cached_bits_ < width) {
            cache_ = (cache_ << 8) | *next_++;
            cached_bits_ += 8;
        }
        cached_bits_ -= width;
        return (cache_ >> cached_bits_) & ((1u << width) - 1u);
    }

  private:
    const uint8_t* next_;
    uint32_t cache_;
    int cached_bits_;
};

}  // namespace vp::speech
