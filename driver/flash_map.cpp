/*
 * Pure arithmetic for a vendor flash transport, with no I/O: byte-order helpers, a geometry check,
 * a bad-block table parser, an extent table that maps logical erase blocks to good physical ones,
 * and a planner that splits a sector range over blocks. An extent table is set up by reset as one
 * run over the whole device, and then each bad block is cut out. After that, map walks the runs in
 * order. planPiece computes a plan once, and stepOfPiece yields its steps by index from 0 until it
 * returns nothing.
 */
#include "flash_map.h"

#include <cstring>

namespace vp::ubmass {

// Byte 0 is least significant, so the bytes 01 02 03 04 read as 0x04030201.
std::uint32_t readLittle32(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

void writeLittle32(std::uint8_t* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t readBig32(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
           static_cast<std::uint32_t>(b[2]) << 8 | static_cast<std::uint32_t>(b[3]);
}

void writeBig32(std::uint8_t* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Both fields are little-endian, so the buffer must hold at least 19 bytes.
FlashGeometry geometryFromDeviceInformation(const std::uint8_t* information) {
    return FlashGeometry{readLittle32(information + 11), readLittle32(information + 15)};
}

bool plausibleGeometry(const FlashGeometry& g) {
    if (g.sectorsPerBlock == 0 || g.sectorsPerBlock > kMaximumSectorsPerBlock)
        return false;
    if (g.blocks < kMinimumBlocks)
        return false;
    // The product is taken in 64 bits so it cannot wrap; 65536 blocks of 32 sectors is exactly
    // 2^30 bytes and still passes.
    std::uint64_t bytes = std::uint64_t{g.blocks} * g.sectorsPerBlock * kSectorBytes;
    return bytes <= kMaximumFlashBytes;
}

std::optional<BadBlockTable> parseBadBlockTable(const std::uint8_t* block, std::size_t bytes) {
    static constexpr std::uint8_t kTrailer[9] = {'V', 'a', 'r', 'o', 'n', 0, 0, 0, 0};
    if (bytes < 8 + sizeof kTrailer || readLittle32(block) != kTableSignature)
        return std::nullopt;
    std::uint32_t count = readLittle32(block + 4);
    // Computed in 64 bits so a huge count cannot wrap past the size check; a count of 3 puts the
    // trailer at 20 and needs 29 bytes in all.
    std::uint64_t trailerAt = 8 + std::uint64_t{count} * 4;
    if (trailerAt + sizeof kTrailer > bytes)
        return std::nullopt;
    if (std::memcmp(block + trailerAt, kTrailer, sizeof kTrailer) != 0)
        return std::nullopt;
    return BadBlockTable{count, block + 8};
}

void ExtentTable::reset(std::uint32_t blocks) {
    count_ = 0;
    if (blocks > 0 && capacity_ > 0)
        extents_[count_++] = Extent{0, blocks};
}

bool ExtentTable::cut(std::uint32_t block) {
    for (std::uint32_t i = 0; i < count_; ++i) {
        Extent& e = extents_[i];
        if (block < e.first || block - e.first >= e.count)
            continue;
        std::uint32_t before = block - e.first;
        std::uint32_t after = e.count - before - 1;
        // Cutting 12 from the run {10, 5} gives before 2 and after 2, which is the split case:
        // {10, 2} and {13, 2}. A split needs one more slot, and a full table stays unchanged.
        if (before == 0 && after == 0) {
            std::memmove(&extents_[i], &extents_[i + 1], (count_ - i - 1) * sizeof(Extent));
            --count_;
        } else if (before == 0) {
            e = Extent{block + 1, after};
        } else if (after == 0) {
            e.count = before;
        } else {
            if (count_ == capacity_)
                return false;
            std::memmove(&extents_[i + 2], &extents_[i + 1], (count_ - i - 1) * sizeof(Extent));
            extents_[i + 1] = Extent{block + 1, after};
            e.count = before;
            ++count_;
        }
        return true;
    }
    return true;  // not a block of the table (already cut, or beyond the device)
}

std::uint32_t ExtentTable::goodBlocks() const {
    std::uint32_t good = 0;
    for (std::uint32_t i = 0; i < count_; ++i)
        good += extents_[i].count;
    return good;
}

// With runs {0, 10} and {11, 5}, logical 12 passes the first run as 2 and maps to 13.
std::optional<std::uint32_t> ExtentTable::map(std::uint32_t logical) const {
    for (std::uint32_t i = 0; i < count_; ++i) {
        if (logical < extents_[i].count)
            return extents_[i].first + logical;
        logical -= extents_[i].count;
    }
    return std::nullopt;
}

PiecePlan planPiece(std::uint32_t firstSector, std::uint32_t sectors,
                    std::uint32_t sectorsPerBlock) {
    PiecePlan p;
    const std::uint32_t s = sectorsPerBlock;
    if (sectors == 0 || s == 0)
        return p;
    p.firstSector = firstSector;
    p.sectors = sectors;
    p.sectorsPerBlock = s;
    // With s 8, L 5 and n 20: offset 5, head 3, tail 1 (end 25), head block 0, tail block 3, and
    // whole blocks 1 and 2.
    p.headOffset = firstSector % s;
    p.head = p.headOffset == 0 ? 0 : s - p.headOffset;
    p.headSectors = p.head < sectors ? p.head : sectors;
    std::uint32_t end = firstSector + sectors;
    bool sameBlock = end > firstSector && (end - 1) / s == firstSector / s;
    // An unaligned range that ends in its start block is all head, with tail 0; an aligned partial
    // range, such as L 0 with n 3, is all tail.
    p.tail = (p.head != 0 && sameBlock) ? 0 : end % s;
    p.headBlock = firstSector / s;
    p.tailBlock = (end - p.tail) / s;
    p.firstWholeBlock = (firstSector + p.head) / s;
    std::uint32_t inner = sectors - p.headSectors - p.tail;
    p.wholeBlocks = (p.head >= sectors) ? 0 : inner / s;
    return p;
}

std::optional<FlashStep> stepOfPiece(const PiecePlan& plan, bool write, std::uint32_t index) {
    FlashStep pre[4];
    std::uint32_t preCount = 0;
    if (write) {
        if (plan.head)
            pre[preCount++] = {StepKind::ReadOldHead, plan.headBlock, 0, 0};
        if (plan.tail)
            pre[preCount++] = {StepKind::ReadOldTail, plan.tailBlock, 0, 0};
        if (plan.head)
            pre[preCount++] = {StepKind::WriteHead, plan.headBlock, 0, plan.headSectors};
        if (plan.tail)
            pre[preCount++] = {StepKind::WriteTail, plan.tailBlock, 0, plan.tail};
    } else {
        if (plan.head)
            pre[preCount++] = {StepKind::ReadHead, plan.headBlock, 0, plan.headSectors};
        if (plan.tail)
            pre[preCount++] = {StepKind::ReadTail, plan.tailBlock, 0, plan.tail};
    }
    if (index < preCount)
        return pre[index];
    // Whole blocks follow the partial steps; in the example above they sit at caller sectors 3 and
    // 11, and the reads cover 3, 1, 8 and 8, which adds up to 20.
    std::uint32_t k = index - preCount;
    if (k >= plan.wholeBlocks)
        return std::nullopt;
    return FlashStep{write ? StepKind::WriteWhole : StepKind::ReadWhole, plan.firstWholeBlock + k,
                     plan.headSectors + k * plan.sectorsPerBlock, plan.sectorsPerBlock};
}

}  // namespace vp::ubmass
