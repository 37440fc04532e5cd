/*
 * Models a vendor NAND flash disk over a byte array that starts at 0xFF, with a bad-block table
 * written into one block at construction. A vendor control request names a sector range and sets
 * the pending direction plus the byte window cursor_..end_. Later bulk transfers move data inside
 * that window and clear the pending state once cursor_ reaches end_. The control request must come
 * first: a bulk IN with no read pending stays silent, and a bulk OUT with no write pending halts
 * its endpoint.
 */
#include "nand_flash_device.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"

#include "bulk_only_disk.h"
#include "ubmass98/ubmass98.h"

namespace vp::sim::usb {

namespace {

constexpr std::uint8_t kVendorDeviceInformation = 0x10;
constexpr std::uint8_t kVendorRead = 0x11;
constexpr std::uint8_t kVendorWriteProtect = 0x15;
constexpr std::uint8_t kVendorWrite = 0x16;
constexpr std::uint8_t kVendorBracket = 0x20;

DeviceIdentity flashIdentity() {
    return DeviceIdentity{vp::ubmass::kFlashVendorId, vp::ubmass::kFlashProductId, u"Varon",
                          u"Uniblok", u"F0000001"};
}

}  // namespace

NandFlashDevice::NandFlashDevice(NandGeometry geometry, std::set<std::uint32_t> badBlocks,
                                 std::int64_t tableBlock)
    : UsbDeviceModel(
          flashIdentity(),
          {InterfaceSpec{0xFF, 0, 0, {{kBulkInEndpoint, 2, 64, 0}, {kBulkOutEndpoint, 2, 64, 0}}}}),
      geometry_(geometry),
      bad_(std::move(badBlocks)),
      storage_(std::size_t{geometry.blocks} * geometry.sectorsPerBlock * 512, 0xFF),
      information_(31, 0) {
    // The information block gets its name, then the block count at byte 11 and sectors per block
    // at byte 15, both little-endian.
    reportGeometry(geometry);
    std::memcpy(information_.data(), "NANDSIM", 7);
    if (geometry.blocks > 0) {
        // A negative tableBlock means the last block. With zero blocks no table is written, since
        // there is no block to hold it. The table overwrites whatever that block held, and bad_ is
        // listed in ascending set order.
        auto table = tableBlock < 0 ? geometry.blocks - 1 : static_cast<std::uint32_t>(tableBlock);
        writeTable(table, std::vector<std::uint32_t>(bad_.begin(), bad_.end()));
    }
}

void NandFlashDevice::reportGeometry(const NandGeometry& geometry) {
    putLittle32(information_.data() + 11, geometry.blocks);
    putLittle32(information_.data() + 15, geometry.sectorsPerBlock);
}

void NandFlashDevice::writeTable(std::uint32_t index, const std::vector<std::uint32_t>& listed) {
    // Layout: signature at 0, entry count at 4, entries from 8, then a 9-byte trailer. Example:
    // two entries fill 8..15 and the trailer sits at 16..24; the rest of the block is zero. bad_
    // is untouched.
    std::uint8_t* b = block(index);
    std::memset(b, 0, blockBytes());
    putLittle32(b, 0xAA55AA55);
    putLittle32(b + 4, static_cast<std::uint32_t>(listed.size()));
    for (std::size_t i = 0; i < listed.size(); ++i)
        putLittle32(b + 8 + 4 * i, listed[i]);
    std::memcpy(b + 8 + 4 * listed.size(), "Varon\0\0\0\0", 9);
}

TransferResult NandFlashDevice::classOrVendorRequest(const SetupPacket& setup,
                                                     std::span<std::uint8_t> data) {
    // Only the vendor request type (bits 5..6 equal to 2) is served; class requests stall.
    if ((setup.requestType & 0x60) != 0x40)
        return TransferResult::stall();
    switch (setup.request) {
        case kVendorDeviceInformation:
            return TransferResult::done(copyInto(data, information_));
        case kVendorWriteProtect: {
            std::uint8_t state[1] = {static_cast<std::uint8_t>(writeProtected_ ? 1 : 0)};
            return TransferResult::done(copyInto(data, state));
        }
        case kVendorBracket:
            return TransferResult::done(0);
        case kVendorRead:
        case kVendorWrite: {
            if (setup.toHost() || data.size() < 8)
                return TransferResult::stall();
            // The 8-byte parameter holds the first sector and the count, little-endian, widened so
            // first + count cannot wrap.
            std::uint64_t first = little32(data.data());
            std::uint64_t count = little32(data.data() + 4);
            std::uint64_t sectors = std::uint64_t{geometry_.blocks} * geometry_.sectorsPerBlock;
            if (first + count > sectors)
                return TransferResult::stall();
            bool write = setup.request == kVendorWrite;
            // Programming works on whole erase blocks only.
            if (write && (writeProtected_ || first % geometry_.sectorsPerBlock != 0 ||
                          count % geometry_.sectorsPerBlock != 0)) {
                // With 8 sectors per block, first 16 and count 8 pass, while first 4 stalls. Reads
                // have no alignment rule.
                return TransferResult::stall();
            }
            // Replaces any unfinished transfer. Returning 8 reports the parameter bytes consumed.
            pending_ = write ? Pending::Write : Pending::Read;
            cursor_ = first * 512;
            end_ = (first + count) * 512;
            return TransferResult::done(8);
        }
        default:
            return TransferResult::stall();
    }
}

TransferResult NandFlashDevice::onBulkIn(std::uint8_t, std::span<std::uint8_t> room) {
    if (pending_ != Pending::Read)
        return TransferResult::silent();
    // Moves the lesser of the room and what remains of the window.
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(room.size(), end_ - cursor_));
    std::memcpy(room.data(), storage_.data() + cursor_, n);
    // Counts only whole blocks per call: a 512-byte chunk of a 4096-byte block adds nothing.
    blockReads_ += n / blockBytes();
    cursor_ += n;
    if (cursor_ >= end_)
        pending_ = Pending::None;
    return TransferResult::done(n);
}

TransferResult NandFlashDevice::onBulkOut(std::uint8_t endpoint,
                                          std::span<const std::uint8_t> data) {
    // Data past the window, or with no write pending, halts the endpoint until the host resets it.
    if (pending_ != Pending::Write || data.size() > end_ - cursor_) {
        haltEndpoint(endpoint);
        return TransferResult::stall();
    }
    for (std::size_t offset = 0; offset < data.size(); offset += blockBytes()) {
        // Block index from the absolute offset. Example: cursor 8192 with 4096-byte blocks gives
        // block 2.
        auto index = static_cast<std::uint32_t>((cursor_ + offset) / blockBytes());
        std::size_t n = std::min(blockBytes(), data.size() - offset);
        ++blockWrites_;
        if (bad_.count(index) != 0) {
            ++badBlockWrites_;
            // The counter rises and the span is zeroed instead of taking the host's bytes.
            std::memset(storage_.data() + cursor_ + offset, 0x00, n);  // a bad block keeps nothing
        } else {
            std::memcpy(storage_.data() + cursor_ + offset, data.data() + offset, n);
        }
    }
    cursor_ += data.size();
    if (cursor_ >= end_)
        pending_ = Pending::None;
    return TransferResult::done(data.size());
}

}  // namespace vp::sim::usb
