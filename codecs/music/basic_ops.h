// The saturating fixed-point operators of the ITU-T basic operator set that
// the music synthesis is written in. Every product, sum and shift of the
// decoder goes through these, so that each result is defined to the bit:
// values that leave the 16- or 32-bit range clamp to its ends instead of
// wrapping. No overflow flag is kept; nothing in the decoder reads one.
//
// The operators are computed in wider integers and never rely on signed overflow.
#pragma once

#include <cstdint>

namespace vp::music {

using Word16 = std::int16_t;
using Word32 = std::int32_t;

inline constexpr Word16 kMax16 = 32767;
inline constexpr Word16 kMin16 = -32768;
inline constexpr Word32 kMax32 = 0x7FFFFFFF;
inline constexpr Word32 kMin32 = -0x7FFFFFFF - 1;

// x clamped to -32768 .. 32767.
constexpr Word16 saturate(std::int64_t x) {
    if (x > kMax16) {
        return kMax16;
    }
    if (x < kMin16) {
        return kMin16;
    }
    return static_cast<Word16>(x);
}

constexpr Word32 saturate32(std::int64_t x) {
    if (x > kMax32) {
        return kMax32;
    }
    if (x < kMin32) {
        return kMin32;
    }
    return static_cast<Word32>(x);
}

constexpr Word16 add(Word16 a, Word16 b) {
    return saturate(std::int64_t{a} + b);
}
constexpr Word16 sub(Word16 a, Word16 b) {
    return saturate(std::int64_t{a} - b);
}

// Two's-complement negation in 16 bits, not saturated: -(-32768) stays -32768.
constexpr Word16 negate16(Word16 a) {
    return static_cast<Word16>(static_cast<std::uint16_t>(0U - static_cast<std::uint16_t>(a)));
}

// -n for a shift count; -(-32768) becomes 32767, which shifts out everything alike.
constexpr Word16 oppositeShift(Word16 n) {
    return n == kMin16 ? kMax16 : static_cast<Word16>(-n);
}

constexpr Word16 shl(Word16 a, Word16 n);

// Arithmetic right shift (toward minus infinity); 15 or more leaves only the sign.
constexpr Word16 shr(Word16 a, Word16 n) {
    if (n < 0) {
        return shl(a, oppositeShift(n));
    }
    if (n >= 15) {
        return a < 0 ? Word16{-1} : Word16{0};
    }
    return static_cast<Word16>(a >> n);
}

// Left shift that clamps to 32767 (positive a) or -32768 (otherwise) when the
// result does not fit 16 bits, and always for a non-zero a shifted by more than 15.
constexpr Word16 shl(Word16 a, Word16 n) {
    if (n < 0) {
        return shr(a, oppositeShift(n));
    }
    if (a == 0) {
        return 0;
    }
    if (n > 15) {
        return a > 0 ? kMax16 : kMin16;
    }
    const std::int64_t shifted = std::int64_t{a} * (std::int64_t{1} << n);
    if (shifted != static_cast<Word16>(shifted)) {
        return a > 0 ? kMax16 : kMin16;
    }
    return static_cast<Word16>(shifted);
}

// 2·a·b; the single product that does not fit, (-32768)·(-32768), gives 0x7FFFFFFF.
constexpr Word32 L_mult(Word16 a, Word16 b) {
    const Word32 product = Word32{a} * Word32{b};  // at most 2^30 in magnitude
    if (product == 0x40000000) {
        return kMax32;
    }
    return product * 2;
}

constexpr Word32 L_add(Word32 a, Word32 b) {
    return saturate32(std::int64_t{a} + b);
}
constexpr Word32 L_sub(Word32 a, Word32 b) {
    return saturate32(std::int64_t{a} - b);
}

constexpr Word32 L_shl(Word32 a, Word16 n);

// Arithmetic right shift; 31 or more leaves only the sign.
constexpr Word32 L_shr(Word32 a, Word16 n) {
    if (n < 0) {
        return L_shl(a, oppositeShift(n));
    }
    if (n >= 31) {
        return a < 0 ? Word32{-1} : Word32{0};
    }
    return a >> n;
}

// Defined as doubling a n times, stopping at 0x7FFFFFFF (a > 0x3FFFFFFF) or
// -0x80000000 (a < -0x40000000) as soon as the next doubling would leave the
// 32-bit range. A doubling stops exactly when a·2 does not fit, so the result
// is a·2ⁿ clamped to the 32-bit range; beyond 32 doublings every non-zero
// value has saturated, and a·2³² still fits 64 bits.
constexpr Word32 L_shl(Word32 a, Word16 n) {
    if (n <= 0) {
        return L_shr(a, oppositeShift(n));
    }
    const int steps = n < 32 ? n : 32;
    return saturate32(std::int64_t{a} * (std::int64_t{1} << steps));
}

constexpr Word16 extract_h(Word32 a) {
    return static_cast<Word16>(a >> 16);
}

constexpr Word16 round_fx(Word32 a) {
    return extract_h(L_add(a, 0x8000));
}

// round_fx(x·c − y·d) and round_fx(x·c + y·d): the two halves of a complex
// rotation, used by every rotation of the synthesis and by the FFT butterflies.
constexpr Word16 rotSub(Word16 x, Word16 c, Word16 y, Word16 d) {
    return round_fx(L_sub(L_mult(x, c), L_mult(y, d)));
}

constexpr Word16 rotAdd(Word16 x, Word16 c, Word16 y, Word16 d) {
    return round_fx(L_add(L_mult(x, c), L_mult(y, d)));
}

}  // namespace vp::music
