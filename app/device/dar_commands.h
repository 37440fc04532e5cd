// The recorder's command set: every request is a READ(10) or WRITE(10) whose
// block address is a request code. This file names those addresses, sends the
// requests through DarSendCommand, and does the chunk arithmetic of streams.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vp::device {

inline constexpr int DAR_BLOCK_SIZE = 512;
inline constexpr std::array<std::uint8_t, 2> DAR_BLOCK_MAGIC{0xC1, 0xB7};

inline constexpr int kFolderA = 1;
inline constexpr int kFolderD = 4;
inline constexpr int kFolderOther = 5;
inline constexpr int kMaxFileNumber = 100;

// Reserved addresses (the variable part is added by the helpers below).
inline constexpr std::uint32_t DAR_ADDR_DIRECTORY = 0xFF00;
inline constexpr std::uint32_t DAR_ADDR_FILE_NEXT = 0xE000;
inline constexpr std::uint32_t DAR_ADDR_OTHER_INFO = 0x0500;
inline constexpr std::uint32_t DAR_ADDR_ERASE = 0x1000;
inline constexpr std::uint32_t DAR_ADDR_UPLOAD_BEGIN = 0xF500;
inline constexpr std::uint32_t DAR_ADDR_UPLOAD_DATA = 0xF600;
inline constexpr std::uint32_t DAR_ADDR_UPLOAD_END = 0xF700;
inline constexpr std::uint32_t DAR_ADDR_FLASH_HEADER = 0xF900;
inline constexpr std::uint32_t DAR_ADDR_FLASH_DATA = 0xFF00;
inline constexpr std::uint32_t DAR_ADDR_FLASH_COMMIT = 0xFFFF;
inline constexpr int kFlashWriterIndex = 128;

inline constexpr int kDirectoryBlocks = 4;
inline constexpr int kReadChunkBlocks = 63;   // 32,256 bytes: the read buffer
inline constexpr int kWriteChunkBlocks = 32;  // 16,384 bytes: the write parameter block's data area
inline constexpr int kReadChunkBytes = kReadChunkBlocks * DAR_BLOCK_SIZE;
inline constexpr int kWriteChunkBytes = kWriteChunkBlocks * DAR_BLOCK_SIZE;

// The letter of folder 1..5 ('A'..'E'; folder 5 is shown as "Other").
constexpr char FolderLetter(int folder) { return static_cast<char>('@' + folder); }
// A001 is 0x0101, D100 is 0x0464, Other file 3 is 0x0503.
constexpr std::uint32_t DarFileAddress(int folder, int number) {
    return static_cast<std::uint32_t>(folder * 256 + number);
}
constexpr std::uint32_t DarFileNextAddress(int folder, int number) {
    return DAR_ADDR_FILE_NEXT + DarFileAddress(folder, number);
}
constexpr std::uint32_t DarOtherInfoAddress(int number) { return DAR_ADDR_OTHER_INFO + static_cast<std::uint32_t>(number); }
// Number 0 erases the whole folder.
constexpr std::uint32_t DarEraseAddress(int folder, int number) {
    return DAR_ADDR_ERASE + DarFileAddress(folder, number);
}

// How a stream of `length` bytes is cut into chunks of `chunkBlocks` blocks.
struct StreamChunks {
    std::uint32_t blocks = 0;           // ceil(length / 512)
    std::uint32_t fullChunks = 0;       // blocks div chunkBlocks
    std::uint32_t remainderBlocks = 0;  // blocks mod chunkBlocks
    std::uint32_t finalBytes = 0;       // bytes of the last chunk that belong to the stream
};

// Reading: 63-block chunks; the final byte count is length mod 32,256, or
// 32,256 when that is 0.
StreamChunks PlanStreamRead(std::uint32_t length);

// Writing: 32-block chunks; the final byte count is length mod 16,384 (the
// bytes read from the file for the last, partial chunk).
StreamChunks PlanStreamWrite(std::uint32_t length);

// The 16,390-byte parameter block of every WRITE(10): address, count, data.
// One block is kept through a whole upload, so a partial chunk leaves the
// rest of its last block as the previous request had it.
class WriteParameterBlock {
public:
    static constexpr int kSize = 6 + kWriteChunkBytes;

    std::span<std::uint8_t> data() { return std::span(bytes_).subspan(6); }
    void clear() { bytes_.fill(0); }
    // Sends `blocks` blocks of the data area to `address`.
    bool send(std::uint32_t address, int blocks);

private:
    std::array<std::uint8_t, kSize> bytes_{};
};

// READ(10) of `blocks` blocks at `address` into `buffer`; `transferred`
// receives the byte count (0 after a failure).
bool DarReadBlocks(std::uint32_t address, int blocks, std::span<std::uint8_t> buffer, int& transferred);

// INQUIRY into `buffer` (callers pass 36 bytes).
bool DarInquiry(std::span<std::uint8_t> buffer, int& transferred);

}  // namespace vp::device
