// Small helpers shared by the music decoder tests: building frames field by
// field, pseudo-random streams and a checksum of decoded samples.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace vp::music::testing {

// Writes fields most significant bit first, the way a frame is read.
class BitWriter {
  public:
    void write(unsigned value, int bits) {
        for (int bit = bits - 1; bit >= 0; --bit) {
            if (bitCount_ % 8 == 0) {
                bytes_.push_back(0);
            }
            if ((value >> bit) & 1U) {
                bytes_.back() |= static_cast<std::uint8_t>(0x80U >> (bitCount_ % 8));
            }
            ++bitCount_;
        }
    }
    int bitCount() const { return bitCount_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
    int bitCount_ = 0;
};

inline std::vector<std::uint8_t> RandomBytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

// FNV-1a over the samples' two's-complement bytes, low byte first.
inline std::uint64_t SampleChecksum(std::span<const std::int16_t> samples) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::int16_t sample : samples) {
        const unsigned bits = static_cast<std::uint16_t>(sample);
        for (unsigned byte : {bits & 0xFFU, bits >> 8U}) {
            hash = (hash ^ byte) * 1099511628211ULL;
        }
    }
    return hash;
}

}  // namespace vp::music::testing
