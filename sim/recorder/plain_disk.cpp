/*
 * Acts as an ordinary disk. INQUIRY counts as an inquiry and returns an identity built from the
 * constructor's strings; every other command counts as a block command. READ(10) and WRITE(10) go
 * to a sparse map of 512-byte blocks, and anything else succeeds with no data.
 */
#include "plain_disk.h"

#include <algorithm>
#include <array>

#include "recorder_byte_order.h"

namespace vp::sim {

PlainDisk::PlainDisk(std::string vendor, std::string revision)
    : vendor_(std::move(vendor)), revision_(std::move(revision)) {}

ScsiResult PlainDisk::execute(const ScsiCommand& command) {
    if (command.cdb.empty()) {
        // An empty command block fails and is counted as neither an inquiry nor a block command.
        return ScsiResult::checkCondition(0x05, 0x20, 0x00);
    }
    if (command.cdb[0] == 0x12) {
        ++inquiries_;
        std::array<std::uint8_t, 36> reply{};
        // The additional length is 31, which is the 36-byte reply minus its first 5 bytes.
        reply[4] = 31;
        for (std::size_t i = 0; i < 8; ++i) {
            reply[8 + i] = static_cast<std::uint8_t>(i < vendor_.size() ? vendor_[i] : ' ');
        }
        for (std::size_t i = 0; i < 16; ++i) {
            // The product field is always sixteen 'D's, whatever the constructor was given.
            reply[16 + i] = 'D';
        }
        for (std::size_t i = 0; i < 4; ++i) {
            reply[32 + i] = static_cast<std::uint8_t>(i < revision_.size() ? revision_[i] : ' ');
        }
        // Copies the smallest of the buffer, the 36-byte reply and the allocation length in CDB
        // byte 4; a CDB of 4 bytes or fewer copies nothing.
        const std::size_t n = std::min({command.dataIn.size(), reply.size(),
                                        std::size_t{command.cdb.size() > 4 ? command.cdb[4] : 0u}});
        std::copy_n(reply.begin(), n, command.dataIn.begin());
        return ScsiResult::ok(n);
    }
    ++blockCommands_;
    if ((command.cdb[0] == 0x28 || command.cdb[0] == 0x2A) && command.cdb.size() >= 10) {
        const std::uint32_t lba = BigEndian32(&command.cdb[2]);
        const std::size_t count = BigEndian16(&command.cdb[7]);
        for (std::size_t b = 0; b < count; ++b) {
            // operator[] creates missing blocks, so reading an unwritten block stores it as 512
            // zero bytes.
            auto& block = blocks_[lba + static_cast<std::uint32_t>(b)];
            block.resize(512);
            // A buffer too short for block `b` skips that copy, yet the result still reports count
            // × 512 bytes.
            if (command.cdb[0] == 0x2A && command.dataOut.size() >= (b + 1) * 512) {
                std::copy_n(command.dataOut.begin() + static_cast<std::ptrdiff_t>(b * 512), 512, block.begin());
            } else if (command.cdb[0] == 0x28 && command.dataIn.size() >= (b + 1) * 512) {
                std::copy(block.begin(), block.end(), command.dataIn.begin() + static_cast<std::ptrdiff_t>(b * 512));
            }
        }
        return ScsiResult::ok(count * 512);
    }
    return ScsiResult::ok(0);
}

}  // namespace vp::sim
