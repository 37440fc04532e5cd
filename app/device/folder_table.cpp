/*
 * Decodes the directory reply into a FolderTable and formats the directory's error and free-space
 * texts. The reply holds a four-byte signature, at byte 5 a marker that is 4 when there is no
 * Other folder, the per-folder counts from byte 6, the big-endian free space at 12, and four-byte
 * file records from 16. Each folder's records follow the previous folder's.
 */
#include "folder_table.h"

#include <algorithm>
#include <cstdio>

#include "big_endian.h"
#include "dar_commands.h"
#include "platform/texts.h"

namespace vp::device {
namespace {

constexpr std::size_t kFolderCountByte = 5;
constexpr std::size_t kFreeSpaceOffset = 12;
constexpr std::size_t kFirstRecord = 16;
constexpr std::size_t kRecordSize = 4;
constexpr std::uint8_t kNoOtherArea = 4;

bool HasSignature(std::span<const std::uint8_t> reply) {
    return reply.size() >= 4 && reply[0] == 0xC1 && reply[1] == 0xB7 && reply[2] == 0x0A && reply[3] == 0x01;
}

}  // namespace

FolderEntry* FolderTable::entry(int folder, int number) {
    if (folder < 1 || folder >= kFolderSlots || number < 1 || number > kMaxFileNumber) {
        return nullptr;
    }
    return &slots[folder].entries[static_cast<std::size_t>(number)];
}

const FolderEntry* FolderTable::entry(int folder, int number) const {
    // Shares the bounds check of the non-const overload.
    return const_cast<FolderTable*>(this)->entry(folder, number);
}

FolderTable ParseDirectory(std::span<const std::uint8_t> reply, bool requestOk, int transferred) {
    FolderTable table;
    if (!requestOk || transferred <= 0 || reply.size() < kFirstRecord || !HasSignature(reply)) {
        return table;
    }
    const std::size_t usable = std::min({reply.size(), kDirectoryBytes, static_cast<std::size_t>(transferred)});
    // Bytes past what was transferred, or past 2,048, are not read; at least the 16-byte head is
    // kept.
    reply = reply.first(std::max(usable, kFirstRecord));

    const std::uint32_t free = BigEndian32(&reply[kFreeSpaceOffset]);
    // Above 0x7FFFFFFF the value would be negative as int32, so it counts as 0.
    table.freeSpace = free > 0x7FFFFFFFu ? 0 : static_cast<std::int32_t>(free);  // negative counts as 0
    table.directoryValid = true;
    table.otherPresent = reply[kFolderCountByte] != kNoOtherArea;
    const int folders = table.otherPresent ? kFolderOther : kFolderD;

    std::size_t offset = kFirstRecord;
    for (int folder = 1; folder <= folders; ++folder) {
        // Folder 1's count is byte 6 and folder 5's is byte 10.
        const int declared = reply[kFolderCountByte + static_cast<std::size_t>(folder)];
        int kept = 0;
        for (int position = 1; position <= declared; ++position) {
            if (offset + kRecordSize > reply.size()) {
                break;  // the records end with the buffer
            }
            const std::uint8_t* record = &reply[offset];
            offset += kRecordSize;
            if (position > kMaxFileNumber) {
                // A declared count of 120 consumes 480 bytes of records but keeps only positions 1
                // to 100, so the folder's count is 100.
                continue;  // consumed, so that the next folder's records stay in place
            }
            // The count includes records whose folder bits do not match, though their entries stay
            // at the defaults.
            kept = position;
            // Record byte 0 holds the folder in its top three bits, has bit 4 clear for a locked
            // file and holds the mode in its low three bits; bytes 1 to 3 hold the big-endian
            // length.
            if ((record[0] >> 5) != folder) {
                continue;
            }
            FolderEntry& entry = table.slots[folder].entries[static_cast<std::size_t>(position)];
            entry.mode = record[0] & 0x07;
            entry.locked = (record[0] & 0x10) == 0;
            entry.length = static_cast<std::int32_t>(BigEndian24(&record[1]));
        }
        table.slots[folder].count = kept;
        table.totalFiles += static_cast<unsigned>(kept);
    }
    // Slot 0 holds the total over all folders read.
    table.slots[0].count = static_cast<int>(table.totalFiles);
    return table;
}

std::string DirectoryErrorText(std::span<const std::uint8_t> reply) {
    std::string text = "RUD error.\r\n\r\n";
    for (std::size_t group = 0; group < 9; ++group) {
        const std::size_t at = group * 2;
        // Bytes missing from a short reply print as 00.
        const unsigned high = at < reply.size() ? reply[at] : 0u;
        const unsigned low = at + 1 < reply.size() ? reply[at + 1] : 0u;
        char piece[8];
        std::snprintf(piece, sizeof piece, "%02X%02X ", high, low);
        text += piece;
    }
    return text;
}

std::string FreeSpaceText(std::int32_t freeSpace) {
    char text[64];
    // Integer kilobytes, truncating: 12,800 bytes shows as 12 KB.
    std::snprintf(text, sizeof text, " %ld KB", static_cast<long>(freeSpace / 1024));
    return Text(TEXT_FREE_SPACE) + text;
}

}  // namespace vp::device
