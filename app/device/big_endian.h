// The recorder's multi-byte fields that come most significant byte first:
// the directory's free space and stored lengths, the information block's
// stream length, the flash header's checksum, length and target address,
// and the block address and count of a READ(10) or WRITE(10) command block.
#pragma once

#include <cstdint>

namespace vp::device {

inline std::uint32_t BigEndian32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

inline std::uint32_t BigEndian24(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 16 | std::uint32_t{at[1]} << 8 | at[2];
}

inline void PutBigEndian16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

inline void PutBigEndian32(std::uint8_t* at, std::uint32_t value) {
    PutBigEndian16(at, static_cast<std::uint16_t>(value >> 16));
    PutBigEndian16(at + 2, static_cast<std::uint16_t>(value));
}

}  // namespace vp::device
