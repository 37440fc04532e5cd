// Little-endian fields of USB wrappers and vendor requests.
#pragma once

#include <cstdint>

namespace vp::sim::usb {

inline std::uint32_t little32(const std::uint8_t* b) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

inline void putLittle32(std::uint8_t* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace vp::sim::usb
