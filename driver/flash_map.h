// The vendor flash transport's arithmetic, kept apart from any I/O: the
// geometry in the device information block, the bad-block table, the extent
// table that maps logical erase blocks to good physical ones, and the plan of
// whole-block steps that carries one piece of a READ(10) or WRITE(10).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vp::ubmass {

constexpr std::uint32_t kSectorBytes = 512;
constexpr std::uint32_t kMaximumSectorsPerBlock = 32;
constexpr std::uint32_t kMinimumBlocks = 512;
constexpr std::uint64_t kMaximumFlashBytes = 0x40000000;
constexpr std::uint32_t kTableSearchBlocks = 255;
constexpr std::uint32_t kTableSignature = 0xAA55AA55;
constexpr std::uint32_t kMaximumExtents = 1280;

std::uint32_t readLittle32(const std::uint8_t* bytes);
void writeLittle32(std::uint8_t* bytes, std::uint32_t value);
std::uint32_t readBig32(const std::uint8_t* bytes);
void writeBig32(std::uint8_t* bytes, std::uint32_t value);

struct FlashGeometry {
    std::uint32_t blocks = 0;
    std::uint32_t sectorsPerBlock = 0;
};

// Bytes 11-14 and 15-18 of the 31-byte device information block.
FlashGeometry geometryFromDeviceInformation(const std::uint8_t* information);

// A geometry the transport can work with: at least 512 blocks, 1 to 32
// sectors per block, at most 1 GiB in all (computed without overflow).
bool plausibleGeometry(const FlashGeometry& geometry);

// A bad-block table block: signature, count n, n block numbers, "Varon" and
// four zero bytes, all inside the block. Null when `block` is no table.
struct BadBlockTable {
    std::uint32_t count;
    const std::uint8_t* entries;  // n little-endian 32-bit block numbers
};
std::optional<BadBlockTable> parseBadBlockTable(const std::uint8_t* block, std::size_t bytes);

struct Extent {
    std::uint32_t first;
    std::uint32_t count;
};

// Physical blocks that remain after the bad ones have been cut out, as an
// ordered list of runs in caller-provided storage.
class ExtentTable {
  public:
    ExtentTable(Extent* storage, std::uint32_t capacity, std::uint32_t count = 0)
        : extents_(storage), capacity_(capacity), count_(count) {}

    void reset(std::uint32_t blocks);
    // Removes one physical block; false when that needs more extents than there is room for.
    bool cut(std::uint32_t block);
    std::uint32_t goodBlocks() const;
    std::uint32_t extentCount() const { return count_; }
    // The physical block of logical block `logical`, if there is one.
    std::optional<std::uint32_t> map(std::uint32_t logical) const;

  private:
    Extent* extents_;
    std::uint32_t capacity_;
    std::uint32_t count_;
};

// How a piece of n sectors from sector L splits over erase blocks of s sectors.
struct PiecePlan {
    std::uint32_t firstSector = 0;      // L
    std::uint32_t sectors = 0;          // n
    std::uint32_t sectorsPerBlock = 0;  // s
    std::uint32_t head = 0;             // s - L mod s when L is unaligned
    std::uint32_t headSectors = 0;      // min(head, n): caller sectors in the head block
    std::uint32_t headOffset = 0;       // L mod s
    std::uint32_t tail = 0;             // caller sectors at the start of the tail block
    std::uint32_t headBlock = 0;
    std::uint32_t tailBlock = 0;
    std::uint32_t firstWholeBlock = 0;
    std::uint32_t wholeBlocks = 0;
};
PiecePlan planPiece(std::uint32_t firstSector, std::uint32_t sectors,
                    std::uint32_t sectorsPerBlock);

enum class StepKind {
    ReadHead,     // head block into staging buffer 0
    ReadTail,     // tail block into staging buffer 1
    ReadOldHead,  // before a write: the old head block into staging buffer 0
    ReadOldTail,
    WriteHead,  // staging buffer 0 back to the head block
    WriteTail,
    ReadWhole,  // a whole block straight into the caller's buffer
    WriteWhole,
};

struct FlashStep {
    StepKind kind;
    std::uint32_t logicalBlock;
    std::uint32_t callerSector;    // for whole blocks: sector offset in the caller's buffer
    std::uint32_t coveredSectors;  // caller sectors this step completes
    bool writes() const {
        return kind == StepKind::WriteHead || kind == StepKind::WriteTail ||
               kind == StepKind::WriteWhole;
    }
};

// The `index`-th step of a piece, or nothing once the piece is done. Reads:
// head, tail, whole blocks. Writes: old head, old tail, head, tail, whole blocks.
std::optional<FlashStep> stepOfPiece(const PiecePlan& plan, bool write, std::uint32_t index);

}  // namespace vp::ubmass
