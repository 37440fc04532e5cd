// The 512-byte file information block: the first block of every upload, and
// the block that opens an Other file's stream, where the recorder keeps the
// file's own name, size, times and attribute byte.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vp::device {

inline constexpr std::size_t kFileInfoBlockSize = 512;
inline constexpr std::size_t kFileInfoNameOffset = 34;
inline constexpr std::size_t kFileInfoNameField = 260;

// What the block carries about the computer's file.
struct FileStatus {
    std::uint32_t created = 0;   // seconds since 1970-01-01 UTC
    std::uint32_t modified = 0;
    std::uint32_t accessed = 0;
    std::uint32_t size = 0;
    std::uint8_t attributes = 0;  // read-only 0x01, hidden 0x02, system 0x04, directory 0x10, archive 0x20
    std::string name;             // without directory; at most 259 bytes are kept
};

std::array<std::uint8_t, kFileInfoBlockSize> BuildFileInfoBlock(std::uint32_t streamLength, std::uint8_t mode,
                                                                const FileStatus& status);

// Name and size of an Other file as read back from its block: the name up to
// its terminator and never past offset 299; the size is the stream length
// less the block itself (never negative).
struct OtherFileInfo {
    std::string name;
    std::int32_t size = 0;
};
OtherFileInfo ParseOtherInfoBlock(std::span<const std::uint8_t> block);

}  // namespace vp::device
