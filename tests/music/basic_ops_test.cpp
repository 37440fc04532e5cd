// Edge cases of the saturating fixed-point operators: every clamp, the one
// L_mult product that does not fit, shifts past the word width and negative
// shift counts, rounding at the top of the range.
#include "basic_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vp::music {
namespace {

// One operator applied to fixed operands, and the result it must give.
template <typename Word>
struct Case {
    // Label printed beside a failed comparison, so the failing case can be found in a long table.
    const char* what;
    // The operator's result, computed when the array is initialised, so every call in a table has
    // already run before the first comparison.
    Word got;
    Word expected;
};

// Taking the array by reference lets N be deduced; EXPECT_EQ keeps going after a mismatch, so one
// run reports every wrong case with its label.
template <typename Word, std::size_t N>
void ExpectAll(const Case<Word> (&cases)[N]) {
    for (const Case<Word>& c : cases) {
        EXPECT_EQ(c.got, c.expected) << c.what;
    }
}

// Worked cases: shl(1024, 5) would be 32768, one past the top, so it clamps to 32767, while
// shl(-1024, 5) is exactly -32768 and fits; round_fx(0x7FFF8000) adds 0x8000 and would reach
// 0x80000000, so it saturates; rotAdd(1000, 16384, 2000, 16384) is (2*1000*16384 + 2*2000*16384 +
// 0x8000) >> 16 = 1500, and rotSub of the same operands is -500. A negative count turns shl into
// shr, so shl(-5, -32768) shifts right by a huge count and keeps only the sign, -1.
TEST(BasicOps, SixteenBitOperators) {
    const Case<Word16> cases[] = {
        {"saturate above", saturate(40000), 32767},
        {"saturate below", saturate(-40000), -32768},
        {"saturate inside", saturate(-1234), -1234},
        {"add clamps high", add(32767, 1), 32767},
        {"add clamps low", add(-32768, -1), -32768},
        {"add plain", add(1000, -3000), -2000},
        {"sub clamps high", sub(32767, -1), 32767},
        {"sub clamps low", sub(-32768, 1), -32768},
        {"sub of min from zero", sub(0, -32768), 32767},
        {"shl plain", shl(3, 4), 48},
        {"shl fits exactly", shl(-1024, 5), -32768},
        {"shl just too large", shl(1024, 5), 32767},
        {"shl negative overflow", shl(-1025, 5), -32768},
        {"shl by 16 of non-zero", shl(1, 16), 32767},
        {"shl by 16 of negative", shl(-1, 16), -32768},
        {"shl of zero by 20", shl(0, 20), 0},
        {"shl by negative is shr", shl(-5, -1), -3},
        {"shl by most negative count", shl(-5, -32768), -1},
        {"shr rounds toward minus infinity", shr(-5, 1), -3},
        {"shr positive", shr(1000, 3), 125},
        {"shr by 15 of negative", shr(-1, 15), -1},
        {"shr by 15 of positive", shr(32767, 15), 0},
        {"shr by 14", shr(-32768, 14), -2},
        {"shr by negative is shl", shr(1024, -5), 32767},
        {"shr by most negative count", shr(3, -32768), 32767},
        {"negate min stays min", negate16(-32768), -32768},
        {"negate plain", negate16(1234), -1234},
        {"negate max", negate16(32767), -32767},
        {"extract_h of negative", extract_h(-1), -1},
        {"extract_h", extract_h(0x12345678), 0x1234},
        {"round_fx at the top saturates", round_fx(0x7FFF8000), 32767},
        {"round_fx of max", round_fx(0x7FFFFFFF), 32767},
        {"round_fx half rounds up", round_fx(0x00018000), 2},
        {"round_fx below half", round_fx(0x00017FFF), 1},
        {"round_fx negative half", round_fx(-0x8000), 0},
        {"round_fx just below negative half", round_fx(-0x8001), -1},
        {"round_fx of min", round_fx(kMin32), -32768},
        {"rotAdd saturates", rotAdd(-32768, -32768, -32768, -32768), 32767},
        {"rotSub saturates low", rotSub(-32768, 32767, 32767, 32767), -32768},
        {"rotSub saturates high", rotSub(32767, 32767, -32768, 32767), 32767},
        {"rotAdd plain", rotAdd(1000, 16384, 2000, 16384), 1500},
        {"rotSub plain", rotSub(1000, 16384, 2000, 16384), -500},
    };
    ExpectAll(cases);
}

// L_mult doubles the product, so -32768 times -32768 gives 2^31, which clamps; 32767 squared gives
// 2 * 1073676289 = 2147352578. L_shl(0x05000000, 5) doubles four times to 0x50000000, which is
// beyond 0x3FFFFFFF, so the fifth step saturates, while 0x03FFFFFF times 32 is 0x7FFFFFE0 and
// fits.
TEST(BasicOps, ThirtyTwoBitOperators) {
    const Case<Word32> cases[] = {
        {"L_mult min by min", L_mult(-32768, -32768), 0x7FFFFFFF},
        {"L_mult min by max", L_mult(-32768, 32767), -2147418112},
        {"L_mult max by max", L_mult(32767, 32767), 2147352578},
        {"L_mult plain", L_mult(-3, 7), -42},
        {"L_add clamps high", L_add(0x7FFFFFFF, 1), 0x7FFFFFFF},
        {"L_add clamps low", L_add(kMin32, -1), kMin32},
        {"L_add plain", L_add(0x40000000, 0x3FFFFFFF), 0x7FFFFFFF},
        {"L_sub clamps high", L_sub(0x7FFFFFFF, -1), 0x7FFFFFFF},
        {"L_sub clamps low", L_sub(kMin32, 1), kMin32},
        {"L_sub of min from zero", L_sub(0, kMin32), 0x7FFFFFFF},
        {"L_shl just fits", L_shl(0x3FFFFFFF, 1), 0x7FFFFFFE},
        {"L_shl saturates high", L_shl(0x40000000, 1), 0x7FFFFFFF},
        {"L_shl reaches min exactly", L_shl(-0x40000000, 1), kMin32},
        {"L_shl saturates low", L_shl(-0x40000001, 1), kMin32},
        {"L_shl stops at the first step that overflows", L_shl(0x05000000, 5), 0x7FFFFFFF},
        {"L_shl by 5 fits", L_shl(0x03FFFFFF, 5), 0x7FFFFFE0},
        {"L_shl negative by 5", L_shl(-0x04000000, 5), kMin32},
        {"L_shl of zero by a lot", L_shl(0, 1000), 0},
        {"L_shl of one by 31", L_shl(1, 31), 0x7FFFFFFF},
        {"L_shl by zero", L_shl(-7, 0), -7},
        {"L_shl by negative is L_shr", L_shl(-7, -1), -4},
        {"L_shr arithmetic", L_shr(-7, 1), -4},
        {"L_shr by 31 of negative", L_shr(-1, 31), -1},
        {"L_shr by 31 of positive", L_shr(0x7FFFFFFF, 31), 0},
        {"L_shr by 30", L_shr(kMin32, 30), -2},
        {"L_shr by negative is L_shl", L_shr(0x40000000, -1), 0x7FFFFFFF},
        {"L_shr by most negative count", L_shr(1, -32768), 0x7FFFFFFF},
    };
    ExpectAll(cases);
}

// The operators against a plain 64-bit model over a grid that includes every
// boundary value, so that no combination near a clamp is missed.
TEST(BasicOps, AgreeWithWideArithmeticOverBoundaryGrid) {
    // The values sit on both sides of each point where a sum, a doubled product or a shift of up
    // to 17 leaves the 16-bit range; for instance 1023 << 5 = 32736 fits, 1024 << 5 does not, and
    // -1024 << 5 lands exactly on -32768.
    const Word16 values[] = {-32768, -32767, -16385, -16384, -1025, -1024, -1,   0,
                             1,      1023,   1024,   16383,  16384, 32766, 32767};
    for (Word16 a : values) {
        for (Word16 b : values) {
            const std::int64_t sum = std::int64_t{a} + b;
            // The model of L_mult is twice the exact 64-bit product, clamped afterwards; only
            // -32768 times -32768 gives 2^31 and needs the clamp.
            const std::int64_t product = 2 * std::int64_t{a} * b;
            ASSERT_EQ(add(a, b), std::clamp<std::int64_t>(sum, -32768, 32767));
            ASSERT_EQ(sub(a, b), std::clamp<std::int64_t>(std::int64_t{a} - b, -32768, 32767));
            ASSERT_EQ(L_mult(a, b), std::clamp<std::int64_t>(product, INT32_MIN, INT32_MAX));
            const std::int64_t rotated =
                std::clamp<std::int64_t>(product + product, INT32_MIN, INT32_MAX);
            ASSERT_EQ(rotAdd(a, b, a, b),
                      std::clamp<std::int64_t>((rotated + 0x8000) >> 16, -32768, 32767));
        }
        // Counts 16 and 17 are included because there any non-zero value must saturate by its sign
        // while zero stays zero; below that, a value saturates exactly when the 64-bit result does
        // not survive a round trip through Word16, as 1 << 15 = 32768 does not but -1 << 15 does.
        for (int n = 0; n <= 17; ++n) {
            const std::int64_t shifted = std::int64_t{a} * (std::int64_t{1} << n);
            const Word16 expected = (n > 15 && a != 0) || shifted != static_cast<Word16>(shifted)
                                        ? (a > 0 ? Word16{32767} : Word16{-32768})
                                        : static_cast<Word16>(shifted);
            ASSERT_EQ(shl(a, static_cast<Word16>(n)), expected) << a << " << " << n;
        }
    }
}

// L_shl is defined step by step: double, unless the value is already beyond
// half the range, in which case stop at the end of the range.
Word32 StepwiseLeftShift(Word32 a, int n) {
    for (int i = 0; i < n; ++i) {
        if (a > 0x3FFFFFFF) {
            return kMax32;
        }
        if (a < -0x40000000) {
            return kMin32;
        }
        a *= 2;
    }
    return a;
}

// Counts run to 40, past the 32-bit width: 1 reaches 0x40000000 after 30 doublings and saturates
// on the 31st, and kMin32 saturates on the first step.
TEST(BasicOps, LongShiftLeftFollowsItsStepwiseDefinition) {
    const Word32 values[] = {
        kMin32, -0x40000001, -0x40000000, -0x3FFFFFFF, -0x00010000, -12345,     -1,         0,
        1,      777,         0x0000FFFF,  0x03FFFFFF,  0x04000000,  0x3FFFFFFF, 0x40000000, kMax32};
    for (Word32 a : values) {
        for (int n = 1; n <= 40; ++n) {
            ASSERT_EQ(L_shl(a, static_cast<Word16>(n)), StepwiseLeftShift(a, n))
                << a << " << " << n;
        }
    }
}

}  // namespace
}  // namespace vp::music
