// One flash image as it is sent to the recorder: a 512-byte header block
// (magic, checksum, length, target address, then the image's own bytes
// 10..511) at 0xF900 + index, followed by the image in whole blocks at
// 0xFF00 + index.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace vp::firmware {

inline constexpr std::size_t kFlashImageLimit = 0x3E00;  // images must be shorter: 15,872 bytes
inline constexpr std::size_t kFlashImageBuffer = 16384;  // the image buffer
inline constexpr std::size_t kFlashHeaderFields = 10;  // the header overwrites the first ten bytes

// An image read into its zero-filled buffer. The bytes past the image are
// zero, so an odd last checksum word and the tail of a short header block
// take zeros.
struct FlashImageBuffer {
    std::array<std::uint8_t, kFlashImageBuffer> bytes{};
    std::size_t length = 0;
};

// Exclusive-or of the image as 16-bit big-endian words, for every word that
// starts inside the image.
std::uint16_t FlashChecksum(const FlashImageBuffer& image);

// The header block: C1 B7, checksum, length (each most significant byte
// first), target address, then the image's bytes 10..511.
std::array<std::uint8_t, 512> FlashHeaderBlock(const FlashImageBuffer& image,
                                               std::uint32_t targetAddress);

// ceil(length / 512).
int FlashDataBlocks(std::size_t length);

enum class FlashImageRead { Ok, CannotOpen, TooLarge };

// Reads the image file at `path` into `image`; an image of 15,872 bytes or
// more is refused before its bytes are read.
FlashImageRead ReadFlashImage(const std::filesystem::path& path, FlashImageBuffer& image);

// Sends `image` as flash image `index` (0..11, or 128 for the flash-writer
// program): the header block, then the data. True when both were accepted.
bool SendFlashImage(int index, const FlashImageBuffer& image, std::uint32_t targetAddress);

// The flash end request (its block carries zeros).
bool SendFlashCommit();

}  // namespace vp::firmware
