// The buffer of one SCSI pass-through request: a 44-byte header, 4 filler
// bytes, a 32-byte sense area at offset 48 and the data at offset 80 (up to
// 120 blocks). Fields are written at fixed little-endian offsets so that the
// layout never depends on the compiler's structure packing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vp::device {

inline constexpr std::size_t kPassThroughHeaderLength = 44;
inline constexpr std::size_t kPassThroughSenseOffset = 48;
inline constexpr std::size_t kPassThroughSenseArea = 32;
inline constexpr std::size_t kPassThroughDataOffset = 80;
inline constexpr std::size_t kPassThroughMaxData = 61440;  // 120 blocks
inline constexpr std::size_t kPassThroughBufferSize = kPassThroughDataOffset + kPassThroughMaxData;
inline constexpr std::uint32_t kPassThroughTimeoutSeconds = 10;

struct PassThroughHeader {
    std::uint16_t length = kPassThroughHeaderLength;
    std::uint8_t scsiStatus = 0;
    std::uint8_t pathId = 0;
    std::uint8_t targetId = 0;
    std::uint8_t lun = 0;
    std::uint8_t cdbLength = 0;
    std::uint8_t senseInfoLength = 0;
    std::uint8_t dataIn = 0;  // 1 = data comes from the device
    std::uint32_t dataTransferLength = 0;
    std::uint32_t timeOutValue = 0;  // seconds
    std::uint32_t dataBufferOffset = 0;
    std::uint32_t senseInfoOffset = 0;
    std::array<std::uint8_t, 16> cdb{};
};

// Writes the header at the start of `buffer` (at least 44 bytes).
void WritePassThroughHeader(std::span<std::uint8_t> buffer, const PassThroughHeader& header);

// Reads it back; buffers shorter than the header give a zero header.
PassThroughHeader ReadPassThroughHeader(std::span<const std::uint8_t> buffer);

}  // namespace vp::device
