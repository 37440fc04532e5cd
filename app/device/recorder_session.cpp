/*
 * Implements the recorder session's two reads, both through DarReadBlocks. readDirectory fetches
 * the directory blocks, rebuilds the folder table from them, reports an invalid one and the free
 * space through the listener, and keeps the reply as lastBuffer. readOtherInformation fills one
 * Other entry from that entry's information block.
 */
#include "recorder_session.h"

#include "dar_commands.h"
#include "file_info_block.h"

namespace vp::device {

void RecorderSession::keepLastBuffer(std::vector<std::uint8_t> bytes, int length) {
    lastBuffer.bytes = std::move(bytes);
    lastBuffer.length = length;
}

bool RecorderSession::readDirectory() {
    // Cleared first, so a failed read leaves no stale table or reply behind.
    lastBuffer = {};
    table.clear();

    std::vector<std::uint8_t> reply(kDirectoryBytes, 0);
    int transferred = 0;
    const bool ok = DarReadBlocks(DAR_ADDR_DIRECTORY, kDirectoryBlocks, reply, transferred);
    table = ParseDirectory(reply, ok, transferred);
    if (!table.directoryValid && connected && listener_ != nullptr) {
        listener_->showDirectoryError(DirectoryErrorText(reply));
    }
    // Kept even when the directory is invalid, with the byte count actually transferred.
    keepLastBuffer(std::move(reply), transferred);
    if (listener_ != nullptr) {
        listener_->setFreeSpaceText(FreeSpaceText(table.freeSpace));
    }
    return table.directoryValid;
}

void RecorderSession::readOtherInformation(int number) {
    FolderEntry* entry = table.entry(kFolderOther, number);
    if (entry == nullptr) {
        return;
    }
    std::vector<std::uint8_t> block(DAR_BLOCK_SIZE, 0);
    int transferred = 0;
    // A short transfer counts as a failure, so only a full block is parsed.
    if (!DarReadBlocks(DarOtherInfoAddress(number), 1, block, transferred) || transferred < DAR_BLOCK_SIZE) {
        entry->name.clear();
        entry->size = 0;
        return;
    }
    const OtherFileInfo info = ParseOtherInfoBlock(block);
    entry->name = info.name;
    entry->size = info.size;
}

}  // namespace vp::device
