// The byte orders of the recorder's fields, as the emulator reads and writes
// them: command blocks, the directory, the information block's stream length
// and the flash header are most significant byte first; the information
// block's times and sizes are least significant byte first. Kept apart from
// the application's own helpers, so that a byte-order fault on the host side
// is not mirrored here and hidden from the tests.
#pragma once

#include <cstdint>

namespace vp::sim {

inline std::uint16_t BigEndian16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

inline std::uint32_t BigEndian32(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
           (std::uint32_t{at[2]} << 8) | at[3];
}

// The low `bytes` bytes of `value`, most significant first.
inline void PutBigEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
    }
}

inline void PutLittleEndian32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace vp::sim
