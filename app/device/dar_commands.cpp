/*
 * Turns stream lengths into chunk plans and builds the six-byte address-and-count prefix that
 * every READ(10) and WRITE(10) request carries before it goes to DarSendCommand. The write path
 * keeps one WriteParameterBlock whose data area the caller fills before each send; reads and
 * inquiries fill the caller's buffer and report the byte count.
 */
#include "dar_commands.h"

#include <cstring>

#include "dar_transport.h"
#include "scsi_transport.h"

namespace vp::device {
namespace {

StreamChunks Plan(std::uint32_t length, std::uint32_t chunkBlocks) {
    StreamChunks plan;
    // Rounds up to whole blocks: 40,000 bytes is 79 blocks, which at 63 per chunk is 1 full chunk
    // and 16 remainder blocks.
    plan.blocks = (length + DAR_BLOCK_SIZE - 1) / DAR_BLOCK_SIZE;
    plan.fullChunks = plan.blocks / chunkBlocks;
    plan.remainderBlocks = plan.blocks % chunkBlocks;
    return plan;
}

// Address and count are copied in host byte order, the layout DarSendCommand documents for its
// params.
void PutAddressAndCount(std::uint8_t* at, std::uint32_t address, int blocks) {
    const auto count = static_cast<std::uint16_t>(blocks);
    std::memcpy(at, &address, sizeof address);
    std::memcpy(at + 4, &count, sizeof count);
}

}  // namespace

StreamChunks PlanStreamRead(std::uint32_t length) {
    StreamChunks plan = Plan(length, kReadChunkBlocks);
    // For 40,000 bytes the last chunk carries 7,744 bytes; a length that is a multiple of 32,256
    // makes the last chunk a full one.
    plan.finalBytes = length % kReadChunkBytes;
    if (plan.finalBytes == 0) {
        plan.finalBytes = kReadChunkBytes;
    }
    return plan;
}

StreamChunks PlanStreamWrite(std::uint32_t length) {
    StreamChunks plan = Plan(length, kWriteChunkBlocks);
    // 20,000 bytes gives 40 blocks, 1 full chunk, 8 remainder blocks and 3,616 final bytes; a
    // multiple of 16,384 gives 0.
    plan.finalBytes = length % kWriteChunkBytes;
    return plan;
}

bool WriteParameterBlock::send(std::uint32_t address, int blocks) {
    if (blocks < 0 || blocks > kWriteChunkBlocks) {
        return false;
    }
    PutAddressAndCount(bytes_.data(), address, blocks);
    // The whole 16,390-byte block goes out whatever the count, so the data area past `blocks`
    // blocks is sent as well.
    return DarSendCommand(DarHostIndex(), kScsiWrite10, bytes_.data(), kSize, nullptr, 0, nullptr, 0);
}

bool DarReadBlocks(std::uint32_t address, int blocks, std::span<std::uint8_t> buffer, int& transferred) {
    transferred = 0;
    // The count must fit the 16-bit count field of the parameter block.
    if (blocks < 0 || blocks > 0xFFFF) {
        return false;
    }
    std::array<std::uint8_t, 6> params{};
    PutAddressAndCount(params.data(), address, blocks);
    return DarSendCommand(DarHostIndex(), kScsiRead10, params.data(), static_cast<int>(params.size()),
                          buffer.data(), static_cast<int>(buffer.size()), &transferred, 0);
}

bool DarInquiry(std::span<std::uint8_t> buffer, int& transferred) {
    transferred = 0;
    return DarSendCommand(DarHostIndex(), kScsiInquiry, nullptr, 0, buffer.data(), static_cast<int>(buffer.size()),
                          &transferred, 0);
}

}  // namespace vp::device
