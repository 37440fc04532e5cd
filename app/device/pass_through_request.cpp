/*
 * Serializes a PassThroughHeader into the first 44 bytes of a request buffer and parses it back.
 * Each field is written and read little-endian at a fixed offset through the Put and Get helpers,
 * so the byte layout is set by these offsets alone. The writer leaves buffers shorter than the
 * header untouched. The reader returns an all-zero header for them, whose length field is 0 rather
 * than the default 44.
 */
#include "pass_through_request.h"

#include <algorithm>

namespace vp::device {
namespace {

// Field offsets of the header.
constexpr std::size_t kLength = 0;
constexpr std::size_t kScsiStatus = 2;
constexpr std::size_t kPathId = 3;
constexpr std::size_t kTargetId = 4;
constexpr std::size_t kLun = 5;
constexpr std::size_t kCdbLength = 6;
constexpr std::size_t kSenseInfoLength = 7;
constexpr std::size_t kDataIn = 8;
constexpr std::size_t kDataTransferLength = 12;
constexpr std::size_t kTimeOutValue = 16;
constexpr std::size_t kDataBufferOffset = 20;
constexpr std::size_t kSenseInfoOffset = 24;
// The 16 CDB bytes run from 28 to 44, which equals kPassThroughHeaderLength, so the single size
// check in each function covers every access.
constexpr std::size_t kCdb = 28;

// Low byte first: v = 0x1234 stores 0x34 at `at` and 0x12 at `at`+1.
void Put16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) {
        // Byte i takes bits 8*i..8*i+7, so 0x11223344 lands as 44 33 22 11.
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}
std::uint16_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Widening each byte to uint32 before the shift keeps a byte of 0x80 or more shifted by 24
        // unsigned, instead of shifting a promoted int into its sign bit.
        v |= std::uint32_t{b[at + i]} << (8 * i);
    }
    return v;
}

}  // namespace

void WritePassThroughHeader(std::span<std::uint8_t> buffer, const PassThroughHeader& header) {
    if (buffer.size() < kPassThroughHeaderLength) {
        return;
    }
    Put16(buffer, kLength, header.length);
    buffer[kScsiStatus] = header.scsiStatus;
    buffer[kPathId] = header.pathId;
    buffer[kTargetId] = header.targetId;
    buffer[kLun] = header.lun;
    buffer[kCdbLength] = header.cdbLength;
    buffer[kSenseInfoLength] = header.senseInfoLength;
    buffer[kDataIn] = header.dataIn;
    Put32(buffer, kDataTransferLength, header.dataTransferLength);
    Put32(buffer, kTimeOutValue, header.timeOutValue);
    Put32(buffer, kDataBufferOffset, header.dataBufferOffset);
    Put32(buffer, kSenseInfoOffset, header.senseInfoOffset);
    // All 16 bytes are copied whatever cdbLength says; the unused tail is whatever the caller left
    // in header.cdb.
    std::copy(header.cdb.begin(), header.cdb.end(), buffer.begin() + kCdb);
}

PassThroughHeader ReadPassThroughHeader(std::span<const std::uint8_t> buffer) {
    PassThroughHeader header;
    if (buffer.size() < kPassThroughHeaderLength) {
        // Zeroes are spelled out because a default PassThroughHeader would carry length 44.
        return PassThroughHeader{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}};
    }
    header.length = Get16(buffer, kLength);
    header.scsiStatus = buffer[kScsiStatus];
    header.pathId = buffer[kPathId];
    header.targetId = buffer[kTargetId];
    header.lun = buffer[kLun];
    header.cdbLength = buffer[kCdbLength];
    header.senseInfoLength = buffer[kSenseInfoLength];
    header.dataIn = buffer[kDataIn];
    header.dataTransferLength = Get32(buffer, kDataTransferLength);
    header.timeOutValue = Get32(buffer, kTimeOutValue);
    header.dataBufferOffset = Get32(buffer, kDataBufferOffset);
    header.senseInfoOffset = Get32(buffer, kSenseInfoOffset);
    std::copy_n(buffer.begin() + kCdb, header.cdb.size(), header.cdb.begin());
    return header;
}

}  // namespace vp::device
