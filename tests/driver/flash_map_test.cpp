// The vendor flash transport's arithmetic on its own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "flash_map.h"

namespace vp::test {
namespace {

using namespace vp::ubmass;

// A geometry is plausible only in the block and sector counts these cases accept: 512 to 65536
// blocks of 32 sectors. 511 and 65537 blocks fail, as do 33 or 0 sectors.
TEST(FlashGeometry, PlausibleOnlyWithinTheLimits) {
    struct Case {
        std::uint32_t blocks, sectors;
        bool plausible;
    } cases[] = {
        {512, 32, true},         {511, 32, false},  {4096, 32, true}, {65536, 32, true},
        {65537, 32, false},      {1024, 33, false}, {1024, 0, false}, {0x80000, 32, false},
        {0x08000001, 32, false},  // the 32-bit product would wrap to a small number
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plausibleGeometry({c.blocks, c.sectors}), c.plausible)
            << c.blocks << " x " << c.sectors;
    }
}

TEST(BadBlockTable, ParsedOnlyWhenWhollyInsideTheBlock) {
    std::vector<std::uint8_t> block(512, 0);
    // The table layout is: signature at offset 0, entry count at 4, then 4-byte little-endian
    // entries from offset 8.
    writeLittle32(block.data(), kTableSignature);
    writeLittle32(block.data() + 4, 2);
    writeLittle32(block.data() + 8, 17);
    writeLittle32(block.data() + 12, 300);
    // After the two entries, which end at offset 16, comes the trailer: the text followed by zero
    // bytes.
    std::memcpy(block.data() + 16, "Varon\0\0\0\0", 9);
    auto table = parseBadBlockTable(block.data(), block.size());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->count, 2u);
    // The second entry sits 4 bytes after the first.
    EXPECT_EQ(readLittle32(table->entries + 4), 300u);

    writeLittle32(block.data() + 4, 0xFFFFFFFF);  // a count that would reach far past the block
    EXPECT_FALSE(parseBadBlockTable(block.data(), block.size()));
    writeLittle32(block.data() + 4, 2);
    // Offset 20 is the first zero after the five letters, so any change there rejects the table.
    block[20] = 'X';  // trailer not zero
    EXPECT_FALSE(parseBadBlockTable(block.data(), block.size()));
    // A 16-byte block ends before the trailer, so it is too short to parse.
    EXPECT_FALSE(parseBadBlockTable(block.data(), 16));
}

TEST(ExtentTable, CutsSplitRunsAndMapSkipsThem) {
    std::vector<Extent> storage(4);
    // The table works in caller-supplied storage of 4 extents. reset(100) makes one run of blocks
    // 0 to 99.
    ExtentTable table(storage.data(), 4);
    table.reset(100);
    EXPECT_TRUE(table.cut(0));
    EXPECT_TRUE(table.cut(50));
    EXPECT_TRUE(table.cut(99));
    EXPECT_TRUE(table.cut(50));   // twice: nothing more to cut
    EXPECT_TRUE(table.cut(500));  // beyond the device
    // Cuts at 0, 50 and 99 leave runs 1–49 and 51–98, which is 49 + 48 = 97 good blocks in 2
    // extents. A repeated cut, or one past the device, still returns true and changes nothing.
    EXPECT_EQ(table.goodBlocks(), 97u);
    EXPECT_EQ(table.extentCount(), 2u);
    // map turns a good-block index into a device block by skipping the cuts. Index 48 is the last
    // of the first run, block 49, and index 49 jumps to block 51.
    EXPECT_EQ(table.map(0), 1u);
    EXPECT_EQ(table.map(48), 49u);
    EXPECT_EQ(table.map(49), 51u);
    EXPECT_EQ(table.map(96), 98u);
    EXPECT_FALSE(table.map(97));
    EXPECT_TRUE(table.cut(10));
    EXPECT_TRUE(table.cut(20));
    // Cuts at 10 and 20 make four runs: 1–9, 11–19, 21–49 and 51–98. Cutting at 30 would need a
    // fifth extent, so it fails.
    EXPECT_FALSE(table.cut(30));  // a fifth run does not fit
}

TEST(PiecePlan, SplitsHeadWholeBlocksAndTail) {
    struct Case {
        std::uint32_t first, sectors, s;
        std::uint32_t head, headSectors, tail, wholeBlocks, firstWhole, tailBlock;
    } cases[] = {
        {0, 8, 8, 0, 0, 0, 1, 0, 1},    // one aligned block
        {3, 2, 8, 5, 2, 0, 0, 1, 0},    // inside one block
        {6, 5, 8, 2, 2, 3, 0, 1, 1},    // head and tail only
        {13, 30, 8, 3, 3, 3, 3, 2, 5},  // head, three whole blocks, tail
        {16, 20, 8, 0, 0, 4, 2, 2, 4},  // aligned start, tail
        {5, 3, 8, 3, 3, 0, 0, 1, 1},    // head ending on the block boundary
        {7, 1, 1, 0, 0, 0, 1, 7, 8},    // one-sector blocks
    };
    for (const auto& c : cases) {
        // Take 13 sectors in with 30 sectors and 8-sector blocks. 13 % 8 = 5, so the head holds 3
        // sectors up to the boundary, leaving 27. That is three whole blocks, 2 to 4, plus a tail
        // of 3 sectors in block 5.
        PiecePlan p = planPiece(c.first, c.sectors, c.s);
        EXPECT_EQ(p.head, c.head) << c.first << "+" << c.sectors;
        EXPECT_EQ(p.headSectors, c.headSectors) << c.first << "+" << c.sectors;
        EXPECT_EQ(p.tail, c.tail) << c.first << "+" << c.sectors;
        EXPECT_EQ(p.wholeBlocks, c.wholeBlocks) << c.first << "+" << c.sectors;
        if (c.wholeBlocks) {
            EXPECT_EQ(p.firstWholeBlock, c.firstWhole) << c.first << "+" << c.sectors;
        }
        if (c.tail) {
            EXPECT_EQ(p.tailBlock, c.tailBlock) << c.first << "+" << c.sectors;
        }
        // The head, tail and whole-block sectors always add up to the sectors asked for.
        EXPECT_EQ(p.headSectors + p.tail + p.wholeBlocks * c.s, c.sectors)
            << c.first << "+" << c.sectors;
    }
}

TEST(PiecePlan, StepsOfAWriteReadOldBlocksBeforeWritingThem) {
    PiecePlan p = planPiece(13, 30, 8);
    std::vector<StepKind> kinds;
    std::uint32_t covered = 0;
    for (std::uint32_t i = 0;; ++i) {
        // Steps are asked for by index until none is returned.
        auto step = stepOfPiece(p, true, i);
        if (!step)
            break;
        kinds.push_back(step->kind);
        covered += step->coveredSectors;
    }
    // A write first reads the old head and tail blocks, so their other sectors can be kept, and
    // only then writes.
    EXPECT_EQ(kinds,
              (std::vector<StepKind>{StepKind::ReadOldHead, StepKind::ReadOldTail,
                                     StepKind::WriteHead, StepKind::WriteTail, StepKind::WriteWhole,
                                     StepKind::WriteWhole, StepKind::WriteWhole}));
    // The write steps cover 3 + 3 + 3*8 = 30 sectors, so the two read-old steps count for none.
    EXPECT_EQ(covered, 30u);
    auto read = stepOfPiece(p, false, 2);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, StepKind::ReadWhole);
    EXPECT_EQ(read->logicalBlock, 2u);
    // The third step of the read is the first whole block, logical block 2. It lands at caller
    // sector 3, just after the 3 head sectors.
    EXPECT_EQ(read->callerSector, 3u);
}

}  // namespace
}  // namespace vp::test
