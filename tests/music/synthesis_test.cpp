// The synthesis steps: the FFT against an exact DFT, the reordering, the
// 16-bit negation and the saturating shift of the overlap-add, and the whole
// chain against a floating-point inverse MDCT with sine window.
#include "synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "fft64.h"
#include "music_decoder.h"
#include "music_test_support.h"

namespace vp::music {
namespace {

class SynthesisTest : public ::testing::Test {
  protected:
    void SetUp() override { ComputeTransformTables(tables); }
    TransformTables tables;
};

TEST(Fft64, MatchesTheExactForwardDftWithinRounding) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 20; ++trial) {
        FftBuffer re;
        FftBuffer im;
        std::vector<std::complex<double>> input(kFftSize);
        for (int i = 0; i < kFftSize; ++i) {
            re[i] = static_cast<Word16>(static_cast<int>(random() % 801) - 400);
            im[i] = static_cast<Word16>(static_cast<int>(random() % 801) - 400);
            input[i] = {double(re[i]), double(im[i])};
        }
        Fft64(re, im);
        for (int k = 0; k < kFftSize; ++k) {
            std::complex<double> exact = 0;
            for (int n = 0; n < kFftSize; ++n) {
                exact += input[n] * std::polar(1.0, -2 * std::numbers::pi * k * n / kFftSize);
            }
            EXPECT_NEAR(re[k], exact.real(), 12.0) << "bin " << k;
            EXPECT_NEAR(im[k], exact.imag(), 12.0) << "bin " << k;
        }
    }
}

TEST(Fft64, ImpulseAndConstantGiveExactSpectra) {
    FftBuffer re{};
    FftBuffer im{};
    re[0] = 1000;
    Fft64(re, im);
    for (int k = 0; k < kFftSize; ++k) {
        EXPECT_EQ(re[k], 1000) << k;
        EXPECT_EQ(im[k], 0) << k;
    }
    // A constant input lands entirely in bin 0 after the reordering.
    re.fill(100);
    im.fill(-50);
    Fft64(re, im);
    EXPECT_EQ(re[0], 6400);
    EXPECT_EQ(im[0], -3200);
    for (int k = 1; k < kFftSize; ++k) {
        EXPECT_EQ(re[k], 0) << k;
        EXPECT_EQ(im[k], 0) << k;
    }
}

TEST(Fft64, SumsSaturateInsteadOfWrapping) {
    FftBuffer re;
    FftBuffer im{};
    re.fill(32767);
    Fft64(re, im);
    EXPECT_EQ(re[0], 32767);
}

TEST(Dequantise, ScalesAndSaturates) {
    ParsedFrame parsed{};
    parsed.s.fill(8);
    parsed.s[15] = 24515;
    parsed.v[0] = 100;      // 2·100·8·32 = 51200: rounds to 1
    parsed.v[1] = 2047;     // 2·2047·8·32 = 1048064: rounds to 16
    parsed.v[120] = 2739;   // overflows the 32-bit shift: 32767
    parsed.v[121] = -2717;  // and to the negative end
    parsed.v[122] = 1;      // 2·24515·32 = 1568960: rounds to 24
    LineBuffer x;
    Dequantise(parsed, x);
    EXPECT_EQ(x[0], 1);
    EXPECT_EQ(x[1], 16);
    EXPECT_EQ(x[120], 32767);
    EXPECT_EQ(x[121], -32768);
    EXPECT_EQ(x[122], 24);
}

TEST(ReorderOddLines, ReversesTheOddLinesOnly) {
    LineBuffer x;
    for (int k = 0; k < kLines; ++k) {
        x[k] = static_cast<Word16>(k);
    }
    ReorderOddLines(x);
    for (int k = 0; k < kLines; ++k) {
        const int expected = k % 2 == 0 ? k : 128 - k;
        EXPECT_EQ(x[k], expected) << k;
    }
}

// −(−32768) is −32768 in 16 bits: X[127] = rotSub(−e, PostCos[0], h, PostSin[0])
// comes out −2896; a saturating negation would give +2896.
TEST_F(SynthesisTest, PostRotationNegatesInSixteenBits) {
    LineBuffer x{};
    x[1] = -32768;  // e of pair i = 0
    PostRotate(tables, x);
    EXPECT_EQ(x[127], -2896);
    EXPECT_EQ(x[0], 0);  // PostSin[0] = 0
    EXPECT_EQ(x[126], rotAdd(0, tables.PostCos[63], 0, tables.PostSin[63]));
}

TEST_F(SynthesisTest, FirstFrameOverlapsSilenceAndShiftBySaturates) {
    LineBuffer x{};
    for (int a = 0; a < 64; ++a) {
        x[a] = static_cast<Word16>(a - 32);  // becomes the history
    }
    x[64] = 1023;   // shl by 5 fits: 32736
    x[65] = 1024;   // saturates to 32767
    x[66] = -1025;  // saturates to -32768
    x[67] = -300;
    History history{};
    std::array<Word16, kLines> out;
    WindowOverlapAdd(tables, x, history, out.data());
    for (int a = 0; a < 4; ++a) {
        const Word16 e = std::array<Word16, 4>{32736, 32767, -32768, -9600}[a];
        EXPECT_EQ(out[a], round_fx(L_sub(0, L_mult(e, tables.Window[a])))) << a;
        EXPECT_EQ(out[127 - a], round_fx(L_mult(e, tables.Window[127 - a]))) << a;
    }
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(history[k], k - 32);
    }
}

// The fixed-point chain is an inverse MDCT of length 256 with a sine window
// and 50 % overlap-add, scaled by −1/4: frame f's output is the second half of
// frame f−1's windowed block plus the first half of its own. Any wrong index,
// sign or table breaks the match at once (the error then is as large as the
// signal); the 16-bit rounding of the chain keeps it more than 30 dB down.
TEST_F(SynthesisTest, MatchesAFloatingPointInverseMdctWithOverlapAdd) {
    std::mt19937 random(5);
    History history{};
    std::vector<double> previousBlock(256, 0.0);
    double errorEnergy = 0;
    double signalEnergy = 0;
    double worst = 0;
    for (int frame = 0; frame < 8; ++frame) {
        ParsedFrame parsed;
        for (Word16& value : parsed.v) {
            value = static_cast<Word16>(static_cast<int>(random() % 2001) - 1000);
        }
        for (Word16& scale : parsed.s) {
            scale = ScaleTable[12 + random() % 4];
        }
        LineBuffer x;
        Dequantise(parsed, x);
        std::vector<double> block(256);
        for (int n = 0; n < 256; ++n) {
            double sum = 0;
            for (int k = 0; k < kLines; ++k) {
                sum += x[k] * std::cos(std::numbers::pi / 128 * (n + 64.5) * (k + 0.5));
            }
            block[n] = sum * std::sin((n + 0.5) * std::numbers::pi / 256);
        }
        std::array<Word16, kLines> out;
        SynthesiseFrame(tables, parsed, history, out.data());
        for (int n = 0; n < kLines; ++n) {
            const double expected = -0.25 * (previousBlock[n + 128] + block[n]);
            const double error = out[n] - expected;
            errorEnergy += error * error;
            signalEnergy += expected * expected;
            worst = std::max(worst, std::abs(error));
        }
        previousBlock = block;
    }
    // One step of the post-rotated values is about 22 output steps at the
    // window's peak, so single samples may be off by a few of those; over the
    // whole signal the error stays more than 30 dB down.
    EXPECT_LT(worst, 128.0);
    EXPECT_LT(errorEnergy / signalEnergy, 1e-3);
}

// Locks the decoded samples of a fixed pseudo-random stream, so that any change
// to the arithmetic shows. The reference sums were taken from this decoder
// after the checks above; both parameter sets, the built-in codebooks.
TEST(DecodeMusicFrames, FixedStreamDecodesToTheRecordedSamples) {
    struct Case {
        const MusicParams* params;
        std::uint64_t checksum;
    };
    for (const Case& c :
         {Case{&kMusicSp, 0x41b04f50cbf67028ULL}, Case{&kMusicLp, 0x2e147dfdceb69d13ULL}}) {
        MusicDecoder decoder;
        ASSERT_TRUE(InitialiseMusicDecoder(decoder, 256, BuiltInCodebooks()));
        const int frames = 40;
        const auto stream = testing::RandomBytes(frames * c.params->bytesPerFrame(), 2024);
        std::vector<Word16> samples(frames * kLines);
        ASSERT_EQ(DecodeMusicFrames(decoder, *c.params, stream.data(),
                                    frames * c.params->wordsPerFrame, samples.data()),
                  frames * kLines);
        EXPECT_EQ(testing::SampleChecksum(samples), c.checksum);
    }
}

}  // namespace
}  // namespace vp::music
