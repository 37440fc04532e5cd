/*
 * Builds and reads the 512-byte information block: magic C1 B7 at bytes 0-1, the big-endian stream
 * length at 2, the mode at 6, the little-endian created, modified, accessed and size fields at 16,
 * 20, 24 and 28, the attributes at 32 and the name from 34. Building leaves every other byte zero;
 * reading takes back only the name and size.
 */
#include "file_info_block.h"

#include <algorithm>

#include "big_endian.h"
#include "dar_commands.h"

namespace vp::device {
namespace {

constexpr std::size_t kStreamLength = 2;
constexpr std::size_t kMode = 6;
constexpr std::size_t kCreated = 16;
constexpr std::size_t kModified = 20;
constexpr std::size_t kAccessed = 24;
constexpr std::size_t kSize = 28;
constexpr std::size_t kAttributes = 32;
constexpr std::size_t kNameReadLimit = 300;  // the byte at 300 ends a name read back

void PutLittleEndian32(std::span<std::uint8_t> block, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        block[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

std::array<std::uint8_t, kFileInfoBlockSize> BuildFileInfoBlock(std::uint32_t streamLength, std::uint8_t mode,
                                                                const FileStatus& status) {
    std::array<std::uint8_t, kFileInfoBlockSize> block{};
    block[0] = DAR_BLOCK_MAGIC[0];
    block[1] = DAR_BLOCK_MAGIC[1];
    PutBigEndian32(&block[kStreamLength], streamLength);
    block[kMode] = mode;
    PutLittleEndian32(block, kCreated, status.created);
    PutLittleEndian32(block, kModified, status.modified);
    PutLittleEndian32(block, kAccessed, status.accessed);
    PutLittleEndian32(block, kSize, status.size);
    block[kAttributes] = status.attributes;
    // A 300-byte name keeps its first 259 bytes, and the 260th byte of the field, still zero, ends
    // it.
    const std::size_t nameLength = std::min(status.name.size(), kFileInfoNameField - 1);  // keep the terminator
    std::copy_n(status.name.begin(), nameLength, block.begin() + kFileInfoNameOffset);
    return block;
}

OtherFileInfo ParseOtherInfoBlock(std::span<const std::uint8_t> block) {
    OtherFileInfo info;
    // A block shorter than 512 bytes gives an empty name and size 0.
    if (block.size() < kFileInfoBlockSize) {
        return info;
    }
    for (std::size_t i = kFileInfoNameOffset; i < kNameReadLimit && block[i] != 0; ++i) {
        info.name += static_cast<char>(block[i]);
    }
    const std::uint32_t streamLength = BigEndian32(&block[kStreamLength]);
    // A stream length of 1,536 gives size 1,024; 512 or less gives 0, and anything past the int32
    // range is held at 0x7FFFFFFF.
    info.size = streamLength <= kFileInfoBlockSize
                    ? 0
                    : static_cast<std::int32_t>(std::min<std::uint32_t>(streamLength - kFileInfoBlockSize, 0x7FFFFFFF));
    return info;
}

}  // namespace vp::device
