/*
 * Serves SCSI commands from a zero-filled buffer of 512-byte blocks. execute dispatches on the
 * first CDB byte, hands INQUIRY and READ/WRITE(10) to helpers, and stores each result's sense data
 * for a later REQUEST SENSE. Replies go through answer, which clips them to the room the command
 * supplies.
 */
#include "memory_disk.h"

#include <algorithm>
#include <cstring>

namespace vp::sim::usb {

namespace {

constexpr std::uint32_t kBlock = 512;

std::uint32_t big32(const std::uint8_t* b) {
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

void putBig32(std::uint8_t* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Copies no more than dataIn holds and reports that many bytes moved; with no room nothing is
// copied and ok(0) comes back.
ScsiResult answer(const ScsiCommand& command, const std::uint8_t* bytes, std::size_t length) {
    std::size_t n = std::min(length, command.dataIn.size());
    if (n > 0)
        std::memcpy(command.dataIn.data(), bytes, n);
    return ScsiResult::ok(n);
}

}  // namespace

MemoryDisk::MemoryDisk(std::uint32_t blocks, std::string vendor, std::string product)
    : blocks_(blocks),
      vendor_(std::move(vendor)),
      product_(std::move(product)),
      data_(std::size_t{blocks} * kBlock, 0) {}

ScsiResult MemoryDisk::inquiry(const ScsiCommand& command) {
    // 36-byte INQUIRY reply: byte 4 is the additional length (36 - 5 = 31), vendor at 8..15,
    // product at 16..31, revision at 32..35, all space padded and cut to fit.
    std::uint8_t data[36] = {};
    data[1] = 0x80;
    data[2] = 0x02;
    data[3] = 0x02;
    data[4] = 31;
    std::memset(data + 8, ' ', 28);
    std::memcpy(data + 8, vendor_.data(), std::min<std::size_t>(vendor_.size(), 8));
    std::memcpy(data + 16, product_.data(), std::min<std::size_t>(product_.size(), 16));
    std::memcpy(data + 32, "1.00", 4);
    // A CDB too short to carry the allocation length yields zero bytes.
    std::size_t allocation = command.cdb.size() > 4 ? command.cdb[4] : 0;
    return answer(command, data, std::min<std::size_t>(sizeof data, allocation));
}

ScsiResult MemoryDisk::readWrite(const ScsiCommand& command, bool write) {
    if (command.cdb.size() < 10)
        return ScsiResult::checkCondition(5, 0x24, 0);
    // READ/WRITE(10) layout: LBA in bytes 2..5, length in 7..8, held in 64 bits so the range check
    // cannot wrap. Example: lba 10, count 2 on a 100-block disk passes and touches bytes
    // 5120..6143.
    std::uint64_t lba = big32(&command.cdb[2]);
    std::uint64_t count = std::uint64_t{command.cdb[7]} << 8 | command.cdb[8];
    if (lba + count > blocks_)
        return ScsiResult::checkCondition(5, 0x21, 0);
    std::size_t bytes = static_cast<std::size_t>(count * kBlock);
    std::uint8_t* at = data_.data() + lba * kBlock;
    if (write) {
        std::size_t n = std::min(bytes, command.dataOut.size());
        std::memcpy(at, command.dataOut.data(), n);
        return ScsiResult::ok(n);
    }
    return answer(command, at, bytes);
}

ScsiResult MemoryDisk::execute(const ScsiCommand& command) {
    // Counted before any check, so rejected and empty commands count too.
    ++commands_;
    if (command.cdb.empty())
        return ScsiResult::checkCondition(5, 0x20, 0);
    ScsiResult result;
    switch (command.cdb[0]) {
        case 0x00:  // TEST UNIT READY
        case 0x1B:  // START STOP UNIT
        case 0x1E:  // PREVENT ALLOW MEDIUM REMOVAL
            result = ScsiResult::ok(0);
            break;
        case 0x03: {  // REQUEST SENSE
            SenseData sense = lastSense_;
            // A zero first byte means nothing is stored, so a fixed-format reply with response
            // code 0x70 and additional length 10 is made up.
            if (sense[0] == 0) {
                sense[0] = 0x70;
                sense[7] = 10;
            }
            std::size_t allocation = command.cdb.size() > 4 ? command.cdb[4] : 0;
            // Returns early, so REQUEST SENSE leaves the stored sense unchanged.
            return answer(command, sense.data(), std::min(sense.size(), allocation));
        }
        case 0x12:
            result = inquiry(command);
            break;
        case 0x25: {  // READ CAPACITY(10)
            std::uint8_t data[8];
            // The last LBA, not the block count.
            putBig32(data, blocks_ - 1);
            putBig32(data + 4, kBlock);
            result = answer(command, data, sizeof data);
            break;
        }
        case 0x23: {  // READ FORMAT CAPACITIES
            // List header with length 8, then one descriptor: block count, type byte, and the
            // block length in bytes 9..11, where kBlock >> 8 = 2 in byte 10 gives 512.
            std::uint8_t data[12] = {0, 0, 0, 8};
            putBig32(data + 4, blocks_);
            data[8] = 0x02;
            data[10] = kBlock >> 8;
            result = answer(command, data, sizeof data);
            break;
        }
        case 0x1A:    // MODE SENSE(6)
        case 0x5A: {  // MODE SENSE(10)
            std::uint8_t data[8] = {0, 6, 0, 0, 0, 0, 0, 0};
            result = answer(command, data, command.cdb[0] == 0x1A ? 4 : 8);
            break;
        }
        case 0x28:
            result = readWrite(command, false);
            break;
        case 0x2A:
            result = readWrite(command, true);
            break;
        default:
            result = ScsiResult::checkCondition(5, 0x20, 0);
            break;
    }
    // Every command reaching here replaces the stored sense.
    lastSense_ = result.sense;
    return result;
}

}  // namespace vp::sim::usb
