// The synthesis filter's limiter and its wrapping accumulator.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "synthesis_filter.h"

namespace vp::speech {
namespace {

// With all coefficients zero the filter gives y = 2e before limiting.
TEST(SynthesisFilter, LimitsToPlusMinus32767ButPassesMinus32768) {
    struct Case {
        int16_t excitation, output;
    };
    const Case cases[] = {
        {100, 200},       {-100, -200},     {16383, 32766},
        {16384, 32767},   {20000, 32767},   {-16384, -32768},  // exactly -32768 passes
        {-16385, -32767}, {-32768, -32767},
    };
    const std::array<int16_t, 17> lpc{4096};
    for (const Case& c : cases) {
        std::array<int16_t, 17> buffer{};
        SynthesisFilter<16>(lpc.data(), &c.excitation, buffer.data() + 16, 1);
        EXPECT_EQ(buffer[16], c.output) << "excitation " << c.excitation;
    }
}

TEST(SynthesisFilter, LimiterOnItsOwn) {
    EXPECT_EQ(LimitSynthesisSample(32767), 32767);
    EXPECT_EQ(LimitSynthesisSample(32768), 32767);
    EXPECT_EQ(LimitSynthesisSample(-32768), -32768);
    EXPECT_EQ(LimitSynthesisSample(-32769), -32767);
    EXPECT_EQ(LimitSynthesisSample(INT32_MIN), -32767);
}

TEST(SynthesisFilter, AccumulatorWrapsInThirtyTwoBits) {
    // Sixteen products of (-32768)^2 = 2^30 make 2^34, which wraps to 0: the
    // sample is 2e as if the memory were silent. A wider accumulator would
    // drive it to the negative limit instead.
    std::array<int16_t, 17> lpc;
    lpc.fill(-32768);
    lpc[0] = 4096;
    std::array<int16_t, 17> buffer;
    buffer.fill(-32768);
    const int16_t excitation = 100;
    SynthesisFilter<16>(lpc.data(), &excitation, buffer.data() + 16, 1);
    EXPECT_EQ(buffer[16], 200);

    // Narrow band: eight such products wrap to 0, the other two taps are 0.
    std::array<int16_t, 11> narrow_lpc{4096,   0,      0,      -32768, -32768, -32768,
                                       -32768, -32768, -32768, -32768, -32768};
    std::array<int16_t, 11> narrow_buffer;
    narrow_buffer.fill(-32768);
    SynthesisFilter<10>(narrow_lpc.data(), &excitation, narrow_buffer.data() + 10, 1);
    EXPECT_EQ(narrow_buffer[10], 200);
}

TEST(SynthesisFilter, OutputFeedsBackThroughTheCoefficients) {
    // a[1] = -4096 (pole at 1): y[n] = 2e[n] + y[n-1], the running sum.
    std::array<int16_t, 11> lpc{4096, -4096};
    const std::array<int16_t, 4> excitation{1, 2, 3, -10};
    std::array<int16_t, 14> buffer{};
    buffer[9] = 5;  // the sample before the first
    SynthesisFilter<10>(lpc.data(), excitation.data(), buffer.data() + 10, 4);
    EXPECT_EQ(buffer[10], 7);
    EXPECT_EQ(buffer[11], 11);
    EXPECT_EQ(buffer[12], 17);
    EXPECT_EQ(buffer[13], -3);
}

}  // namespace
}  // namespace vp::speech
