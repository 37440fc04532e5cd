/*
 * Holds the decoder's constant tables and builds the built-in codebooks once. A helper derives
 * every row's values from the bits of its row index, then copies the five known rows over them.
 * BuiltInCodebooks keeps the result in a function-local static that every caller shares.
 */
#include "music_tables.h"

#include <cstddef>

namespace vp::music {

// Indexed directly by the 5-bit scale index read from the frame, so all 32 entries are reachable.
const std::array<Word16, kScaleIndices> ScaleTable{
    8,   43,  85,   130,  172,  206,  237,  268,  301,  334,  372,  419,  479,  551,   642,   741,
    851, 976, 1122, 1295, 1507, 1781, 2134, 2584, 3177, 3967, 5033, 6503, 8548, 11637, 16101, 24515,
};

// Indexed by the 6-bit class-3 index: 64 rows of two values each.
const std::array<Codebook2Row, kCodebook2Rows> Codebook2{{
    {-142, 21},    {45, -13},     {-686, -430},  {604, 366},     {410, -620},    {-450, 678},
    {748, 937},    {-758, -998},  {1458, -70},   {325, -1557},   {-1482, 50},    {-290, 1639},
    {-1013, 1549}, {1035, -1504}, {-23, 413},    {-6, -382},     {1961, 336},    {-1992, -346},
    {525, 2104},   {-1793, 1358}, {-211, -1986}, {1825, -1359},  {-1350, -1256}, {1380, 1191},
    {-1010, 463},  {991, -449},   {1337, 611},   {-91, 1021},    {-1366, -658},  {59, -981},
    {-363, 270},   {313, -190},   {-279, -2617}, {-1619, -1922}, {256, 2617},    {1570, 1931},
    {-1382, 2094}, {1379, -2085}, {2627, 83},    {-2625, -56},   {2425, -846},   {-2408, 887},
    {-896, -1875}, {903, 1603},   {-485, 2368},  {-2182, -1063}, {2175, 1047},   {527, -2333},
    {1972, -386},  {-1999, 383},  {1380, -806},  {-1409, 792},   {-1054, -207},  {-749, 1062},
    {1008, 209},   {713, -1018},  {291, 1420},   {-321, -1386},  {280, 707},     {-306, -680},
    {-729, 129},   {681, -136},   {-379, -162},  {271, 172},
}};

// Only k = 0 to 31 is stored: the largest index the butterflies form is (half - 1)·stride = 32 -
// 2^stage, which is at most 31.
const std::array<Word16, kFftTwiddles> FftCos{
    32767,  32609,  32137,  31356,  30272,  28897,  27244,  25329,  23169,  20787,  18204,
    15446,  12539,  9511,   6392,   3211,   0,      -3211,  -6392,  -9511,  -12539, -15446,
    -18204, -20787, -23169, -25329, -27244, -28897, -30272, -31356, -32137, -32609,
};

const std::array<Word16, kFftTwiddles> FftSin{
    0,      -3211,  -6392,  -9511,  -12539, -15446, -18204, -20787, -23169, -25329, -27244,
    -28897, -30272, -31356, -32137, -32609, -32766, -32609, -32137, -31356, -30272, -28897,
    -27244, -25329, -23169, -20787, -18204, -15446, -12539, -9511,  -6392,  -3211,
};

// Entry k belongs to row kKnownCodebookRows[k], so the last entry is row 255. The file check and
// the built-in tables both rely on this order.
const std::array<Codebook8Row, 5> KnownCodebook8Rows{{
    {-1378, -441, 461, -347, -1090, -879, -1195, -14},
    {-424, -312, 1097, 381, -952, 187, -1013, 1490},
    {-704, -391, -518, -1249, -733, -1, 984, 1383},
    {557, 513, 1291, 43, -1219, -263, 994, 988},
    {2739, -191, 79, 135, 7, 19, -17, -8},
}};

const std::array<Codebook4Row, 5> KnownCodebook4Rows{{
    {51, -23, -18, -13},
    {-134, -482, 119, -22},
    {-137, 42, 89, 645},
    {134, 319, -177, -706},
    {-144, 64, 133, -32},
}};

namespace {

// Stand-in for the unknown class-1 rows: one sign per line, taken from the
// row index's bits (bit 7 for line 0 down to bit 0 for line 7), each line
// ±850, about the root-mean-square value of the known rows 0 to 3.
constexpr Word16 kStandIn8Level = 850;

// Stand-in for the unknown class-2 rows: two index bits per line (bits 7-6
// for line 0 down to bits 1-0 for line 3) choose one of four levels.
constexpr std::array<Word16, 4> kStandIn4Levels{-600, -200, 200, 600};

Codebooks MakeStandInCodebooks() {
    Codebooks books{};
    for (int row = 0; row < kCodebookRows; ++row) {
        for (int line = 0; line < 8; ++line) {
            const bool positive = ((row >> (7 - line)) & 1) != 0;
            books.codebook8[row][line] = positive ? kStandIn8Level : Word16{-kStandIn8Level};
        }
        for (int line = 0; line < 4; ++line) {
            // For row 5, the bit pairs 00, 00, 01, 01 select the levels -600, -600, -200, -200.
            books.codebook4[row][line] = kStandIn4Levels[(row >> (6 - 2 * line)) & 3];
        }
    }
    // Known rows are written last, so they replace the derived values for rows 0 to 3 and 255.
    for (std::size_t k = 0; k < kKnownCodebookRows.size(); ++k) {
        books.codebook8[kKnownCodebookRows[k]] = KnownCodebook8Rows[k];
        books.codebook4[kKnownCodebookRows[k]] = KnownCodebook4Rows[k];
    }
    return books;
}

}  // namespace

const Codebooks& BuiltInCodebooks() {
    // Built on the first call only; every later call returns the same object.
    static const Codebooks books = MakeStandInCodebooks();
    return books;
}

}  // namespace vp::music
