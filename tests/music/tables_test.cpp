// The decoder's tables: the values computed at initialisation against their
// published check values, the constant FFT tables against their formula with
// single-precision π, and the codebooks the libraries carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "music_tables.h"
#include "transform_tables.h"

namespace vp::music {
namespace {

TEST(TransformTables, CheckValues) {
    TransformTables tables;
    ComputeTransformTables(tables);
    EXPECT_EQ(tables.Window[0], 142);
    EXPECT_EQ(tables.Window[1], 426);
    EXPECT_EQ(tables.Window[64], 16484);
    EXPECT_EQ(tables.Window[127], 23170);
    EXPECT_EQ(tables.PreCos[0], 32766);
    EXPECT_EQ(tables.PreSin[0], -201);
    EXPECT_EQ(tables.PreCos[63], 603);
    EXPECT_EQ(tables.PreSin[63], -32761);
    EXPECT_EQ(tables.PostCos[0], 2896);
    EXPECT_EQ(tables.PostSin[0], 0);
    EXPECT_EQ(tables.PostCos[63], 71);
    EXPECT_EQ(tables.PostSin[63], -2895);
    for (int b = 0; b < kBands; ++b) {
        EXPECT_EQ(tables.BandStart[b], 8 * b);
    }
}

// The sine window must satisfy w[n]² + w[127−n]² ≈ peak² for the overlap-add to
// reconstruct; a wrong step or a rounded (not truncated) table breaks the shape.
TEST(TransformTables, WindowIsAPowerComplementarySineWindow) {
    TransformTables tables;
    ComputeTransformTables(tables);
    for (int n = 0; n < 64; ++n) {
        const double a = tables.Window[n];
        const double b = tables.Window[127 - n];
        EXPECT_NEAR(std::sqrt(a * a + b * b), 23170.47, 1.5) << n;
        EXPECT_LT(tables.Window[n], tables.Window[n + 1]);
    }
}

TEST(FftTables, FollowTheFormulaWithSinglePrecisionPi) {
    const double pi = 3.14159274F;
    for (int k = 0; k < kFftTwiddles; ++k) {
        const double angle = 2 * pi * k / 64;
        EXPECT_EQ(FftCos[k], static_cast<int>(std::trunc(32767 * std::cos(angle)))) << k;
        EXPECT_EQ(FftSin[k], static_cast<int>(std::trunc(-32767 * std::sin(angle)))) << k;
    }
    // The single-precision π is what makes these two differ from the exact values.
    EXPECT_EQ(FftSin[16], -32766);
    EXPECT_EQ(FftCos[8], 23169);
    EXPECT_EQ(static_cast<int>(std::trunc(-32767 * std::sin(std::numbers::pi / 2))), -32767);
    EXPECT_EQ(FftCos[4], 30272);  // truncated, not rounded
}

TEST(ConstantTables, ScaleTableAndClassThreeCodebook) {
    EXPECT_EQ(ScaleTable.front(), 8);
    EXPECT_EQ(ScaleTable[16], 851);
    EXPECT_EQ(ScaleTable.back(), 24515);
    for (int i = 1; i < kScaleIndices; ++i) {
        EXPECT_LT(ScaleTable[i - 1], ScaleTable[i]) << i;
    }
    // Corners of the class-3 table, and its two extreme values.
    EXPECT_EQ(Codebook2[0], (Codebook2Row{-142, 21}));
    EXPECT_EQ(Codebook2[7], (Codebook2Row{-758, -998}));
    EXPECT_EQ(Codebook2[38], (Codebook2Row{2627, 83}));
    EXPECT_EQ(Codebook2[56], (Codebook2Row{291, 1420}));
    EXPECT_EQ(Codebook2[63], (Codebook2Row{271, 172}));
    int smallest = 0;
    int largest = 0;
    for (const Codebook2Row& row : Codebook2) {
        for (Word16 value : row) {
            smallest = std::min<int>(smallest, value);
            largest = std::max<int>(largest, value);
        }
    }
    EXPECT_EQ(smallest, -2625);
    EXPECT_EQ(largest, 2627);
}

TEST(BuiltInCodebooks, CarryTheKnownRowsAndTheDocumentedStandIn) {
    const Codebooks& books = BuiltInCodebooks();
    EXPECT_EQ(books.codebook8[0], (Codebook8Row{-1378, -441, 461, -347, -1090, -879, -1195, -14}));
    EXPECT_EQ(books.codebook8[3], (Codebook8Row{557, 513, 1291, 43, -1219, -263, 994, 988}));
    EXPECT_EQ(books.codebook8[255], (Codebook8Row{2739, -191, 79, 135, 7, 19, -17, -8}));
    EXPECT_EQ(books.codebook4[0], (Codebook4Row{51, -23, -18, -13}));
    EXPECT_EQ(books.codebook4[2], (Codebook4Row{-137, 42, 89, 645}));
    EXPECT_EQ(books.codebook4[255], (Codebook4Row{-144, 64, 133, -32}));

    // Stand-in: class 1 takes one sign a line from the index bits, class 2 one
    // of four levels a line from two index bits (docs/codecs-music.md).
    EXPECT_EQ(books.codebook8[0xA5], (Codebook8Row{850, -850, 850, -850, -850, 850, -850, 850}));
    EXPECT_EQ(books.codebook4[0x1B], (Codebook4Row{-600, -200, 200, 600}));
    EXPECT_EQ(books.codebook4[0xE4], (Codebook4Row{600, 200, -200, -600}));
    for (int row = 0; row < kCodebookRows; ++row) {
        for (Word16 value : books.codebook8[row]) {
            EXPECT_TRUE(value >= -2717 && value <= 2739) << row;
        }
        for (Word16 value : books.codebook4[row]) {
            EXPECT_TRUE(value >= -2685 && value <= 2685) << row;
        }
    }
}

}  // namespace
}  // namespace vp::music
