// Frame parsing: bit order, the derived bit allocation with its tie rule, and
// the codevector lines of a frame built field by field.
#include "frame_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "music_test_support.h"

namespace vp::music {
namespace {

using testing::BitWriter;

// The bytes are 10110011 01011100 11110000: five bits give 10110, the next six take 011 from the
// first byte and 010 from the second, the next eight take 11100 and 111, and the last five leave
// 10000, so all 24 bits are consumed.
TEST(FrameBitReader, ReadsMostSignificantBitFirstAcrossBytes) {
    const std::uint8_t bytes[] = {0b1011'0011, 0b0101'1100, 0b1111'0000};
    FrameBitReader reader(bytes);
    EXPECT_EQ(reader.read(5), 0b10110U);
    EXPECT_EQ(reader.read(6), 0b011010U);
    EXPECT_EQ(reader.read(8), 0b11100111U);
    EXPECT_EQ(reader.read(5), 0b10000U);
    EXPECT_EQ(reader.bitsRead(), 24);
}

// Per band, a scale index and the class expected: class 1 reads one 8-bit Codebook8 index, class 2
// two 8-bit Codebook4 indexes, class 3 four 6-bit Codebook2 indexes, as the layout test below
// writes them.
struct AllocationCase {
    const char* what;
    const MusicParams* params;
    std::array<int, kBands> scaleIndex;
    std::array<int, kBands> expectedClass;
};

// Bands are ranked by scale index, a tie going to the lower band; with kMusicSp the top two become
// class 3 and the next two class 2, with kMusicLp only the top two become class 2. In the tie
// case, band 12 (25) ranks first, bands 3 and 7 (20) next in band order, then band 13 (5), giving
// classes 3, 3, 2, 2. That makes 80 + 12*8 + 2*16 + 2*24 = 256 bits for qma and 80 + 14*8 + 2*16 =
// 224 bits for qmb.
TEST(AllocateBands, RanksByScaleIndexWithTiesToTheLowerBand) {
    const AllocationCase cases[] = {
        {"qma, all equal: bands 0-1 then 2-3 boosted",
         &kMusicSp,
         {},
         {3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"qmb, all equal: bands 0-1 boosted",
         &kMusicLp,
         {},
         {2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"qma, order follows the index, not the band",
         &kMusicSp,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 31},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 3}},
        {"qma, tie across the 16/8 boundary: band 3 ranks before band 7",
         &kMusicSp,
         {0, 0, 0, 20, 0, 0, 0, 20, 0, 0, 0, 0, 25, 5, 0, 0},
         {1, 1, 1, 3, 1, 1, 1, 2, 1, 1, 1, 1, 3, 2, 1, 1}},
        {"qma, tie across the last boost: band 2 boosted, band 14 not",
         &kMusicSp,
         {0, 0, 9, 0, 0, 30, 0, 0, 0, 0, 29, 0, 28, 0, 9, 0},
         {1, 1, 2, 1, 1, 3, 1, 1, 1, 1, 3, 1, 2, 1, 1, 1}},
        {"qmb, tie across the last boost: band 6 boosted, band 10 not",
         &kMusicLp,
         {0, 0, 0, 0, 0, 0, 17, 0, 0, 0, 17, 0, 0, 0, 0, 31},
         {1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2}},
    };
    for (const AllocationCase& c : cases) {
        EXPECT_EQ(AllocateBands(*c.params, c.scaleIndex), c.expectedClass) << c.what;
    }
}

TEST(ParseFrame, AllZeroFrameTakesRowZeroOfEachBandsCodebook) {
    const Codebooks& books = BuiltInCodebooks();
    // Thirty-two zero bytes cover a whole frame of either parameter set (32 bytes for qma, 28 for
    // qmb); every field is zero, so every band takes scale index 0, which this test expects to
    // give 8.
    const std::vector<std::uint8_t> zeros(32, 0);
    for (const MusicParams* params : {&kMusicSp, &kMusicLp}) {
        ParsedFrame parsed;
        ParseFrame(*params, books, zeros.data(), parsed);
        const BandClasses classes = AllocateBands(*params, {});
        for (int b = 0; b < kBands; ++b) {
            EXPECT_EQ(parsed.s[b], 8);
            for (int k = 0; k < 8; ++k) {
                // A class 3 band repeats Codebook2 row 0 four times and a class 2 band repeats
                // Codebook4 row 0 twice across its eight lines.
                const Word16 expected = classes[b] == 3   ? Codebook2[0][k % 2]
                                        : classes[b] == 2 ? books.codebook4[0][k % 4]
                                                          : books.codebook8[0][k];
                EXPECT_EQ(parsed.v[8 * b + k], expected) << "band " << b << " line " << k;
            }
        }
    }
}

// Builds a frame from random fields in the order of the layout, parses it and
// checks every line against the codebook row that its field selects. The
// writer must end exactly at the frame's last bit.
TEST(ParseFrame, DecodesFieldsBuiltInLayoutOrder) {
    const Codebooks& books = BuiltInCodebooks();
    // A fixed seed makes the 50 trials the same on every run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (const MusicParams* params : {&kMusicSp, &kMusicLp}) {
        for (int trial = 0; trial < 50; ++trial) {
            std::array<int, kBands> scaleIndex;
            BitWriter writer;
            for (int& index : scaleIndex) {
                index = static_cast<int>(random() % 8);  // small range: many ties
                writer.write(static_cast<unsigned>(index), 5);
            }
            // The classes must come from the same allocation the parser uses, since they decide
            // how many bits each band's fields take in the frame being written.
            const BandClasses classes = AllocateBands(*params, scaleIndex);
            std::array<Word16, kLines> expected;
            for (int b = 0; b < kBands; ++b) {
                Word16* lines = &expected[8 * b];
                if (classes[b] == 1) {
                    const unsigned i = random() % 256;
                    writer.write(i, 8);
                    std::copy_n(books.codebook8[i].begin(), 8, lines);
                } else if (classes[b] == 2) {
                    for (int half = 0; half < 2; ++half) {
                        const unsigned i = random() % 256;
                        writer.write(i, 8);
                        std::copy_n(books.codebook4[i].begin(), 4, lines + 4 * half);
                    }
                } else {
                    for (int pair = 0; pair < 4; ++pair) {
                        const unsigned i = random() % 64;
                        writer.write(i, 6);
                        std::copy_n(Codebook2[i].begin(), 2, lines + 2 * pair);
                    }
                }
            }
            // The field widths add up to 256 bits for qma and 224 for qmb, so a count off by any
            // field means the allocation gives the wrong number of boosted bands.
            ASSERT_EQ(writer.bitCount(), params->bitsPerFrame());

            ParsedFrame parsed;
            ParseFrame(*params, books, writer.bytes().data(), parsed);
            for (int b = 0; b < kBands; ++b) {
                // The scale must be the ScaleTable entry that the band's 5-bit field selects.
                EXPECT_EQ(parsed.s[b], ScaleTable[scaleIndex[b]]);
            }
            EXPECT_EQ(parsed.v, expected);
        }
    }
}

}  // namespace
}  // namespace vp::music
