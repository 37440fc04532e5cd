// Integer arithmetic as the decoder's bit-exact output demands it.
//
// Products and sums are formed in 32-bit two's complement and wrap on overflow,
// exactly as 32-bit hardware does; hostile streams do overflow them and the
// output must still be the same everywhere. Signed overflow is undefined in
// C++, so every sum or product that can overflow goes through these helpers,
// which do the work on unsigned values. Conversions back to signed types are
// modular since C++20.
#pragma once

#include <cstdint>

namespace vp::speech {

constexpr int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

constexpr int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// A "16-bit store": keeps the low 16 bits as a signed value, no saturation.
constexpr int16_t Store16(int32_t value) {
    return static_cast<int16_t>(value);
}

// Product of two 16-bit values; it always fits in 32 bits (at most 2^30).
constexpr int32_t Mul16(int16_t a, int16_t b) {
    return int32_t{a} * int32_t{b};
}

}  // namespace vp::speech
