// The recorder's directory as the application holds it: free space, the file
// count of each folder and, for every file, its recording mode, lock state and
// stored length. Rebuilt wholesale by every directory read.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vp::device {

inline constexpr int kUnknownMode = 6;
inline constexpr int kFolderSlots = 6;  // slot 0 holds the total; 1..5 are A..D and Other
inline constexpr int kDirectoryRecordsMax = 508;
inline constexpr std::size_t kDirectoryBytes = 2048;

struct FolderEntry {
    std::int32_t length = 0;           // stored length in bytes
    std::int32_t mode = kUnknownMode;  // device mode code
    bool locked = false;
    // Other files only: the name and size from the information block, and the
    // row the entry has in the recorder pane.
    std::string name;
    std::int32_t size = 0;
    std::int32_t row = -1;
};

struct FolderSlot {
    int count = 0;
    std::array<FolderEntry, 101> entries;  // entry 0 is never filled
};

struct FolderTable {
    std::int32_t freeSpace = 0;
    bool otherPresent = false;
    bool directoryValid = false;
    unsigned totalFiles = 0;
    std::array<FolderSlot, kFolderSlots> slots;

    void clear() { *this = FolderTable{}; }
    int count(int folder) const { return folder >= 1 && folder < kFolderSlots ? slots[folder].count : 0; }
    // Entry `number` (1..100) of folder 1..5; null outside those bounds.
    FolderEntry* entry(int folder, int number);
    const FolderEntry* entry(int folder, int number) const;
};

// The table a directory reply describes. Invalid (and empty) unless the
// request succeeded, something arrived and the signature is C1 B7 0A 01. A
// count above 100, or records that would run past the 2,048 bytes, are cut to
// what the bounds hold; a record whose folder bits name another folder leaves
// its entry at the defaults and is consumed all the same.
FolderTable ParseDirectory(std::span<const std::uint8_t> reply, bool requestOk, int transferred);

// "RUD error.\r\n\r\n" and the reply's first 18 bytes as nine "%02X%02X " groups.
std::string DirectoryErrorText(std::span<const std::uint8_t> reply);

// "Free space: 12 KB" in the system language (integer kilobytes).
std::string FreeSpaceText(std::int32_t freeSpace);

}  // namespace vp::device
