// A vendor NAND flash disk: erase blocks of a few sectors, some of them bad,
// and a bad-block table in one of the last blocks. The host announces each
// transfer with vendor request 0x11 (read) or 0x16 (write) carrying the first
// sector and the sector count, then moves the sectors on the bulk pipes.
// Writing programs whole erase blocks; a write to a bad block is lost.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "usb_device_model.h"

namespace vp::sim::usb {

struct NandGeometry {
    std::uint32_t blocks = 1024;
    std::uint32_t sectorsPerBlock = 8;
};

class NandFlashDevice : public UsbDeviceModel {
  public:
    // The table goes into `tableBlock` (default: the last block) listing `badBlocks`.
    NandFlashDevice(NandGeometry geometry, std::set<std::uint32_t> badBlocks,
                    std::int64_t tableBlock = -1);

    const NandGeometry& geometry() const { return geometry_; }
    const std::set<std::uint32_t>& badBlocks() const { return bad_; }
    std::vector<std::uint8_t>& storage() { return storage_; }
    std::uint8_t* block(std::uint32_t index) {
        return storage_.data() + std::size_t{index} * blockBytes();
    }
    std::size_t blockBytes() const { return std::size_t{geometry_.sectorsPerBlock} * 512; }

    // The device information block the device answers with (31 bytes).
    std::vector<std::uint8_t>& deviceInformation() { return information_; }
    void setWriteProtected(bool on) { writeProtected_ = on; }
    // Makes the device information block claim `geometry`, whatever the storage is.
    void reportGeometry(const NandGeometry& geometry);
    // Writes the table into `block`: the listed blocks, signature and trailer.
    void writeTable(std::uint32_t block, const std::vector<std::uint32_t>& listed);

    std::size_t badBlockWrites() const { return badBlockWrites_; }
    std::size_t blockWrites() const { return blockWrites_; }
    std::size_t blockReads() const { return blockReads_; }

  protected:
    TransferResult classOrVendorRequest(const SetupPacket& setup,
                                        std::span<std::uint8_t> data) override;
    TransferResult onBulkIn(std::uint8_t endpoint, std::span<std::uint8_t> room) override;
    TransferResult onBulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data) override;

  private:
    enum class Pending { None, Read, Write };

    NandGeometry geometry_;
    std::set<std::uint32_t> bad_;
    std::vector<std::uint8_t> storage_;
    std::vector<std::uint8_t> information_;
    bool writeProtected_ = false;
    Pending pending_ = Pending::None;
    std::uint64_t cursor_ = 0;  // byte offset of the next sector to move
    std::uint64_t end_ = 0;
    std::size_t badBlockWrites_ = 0;
    std::size_t blockWrites_ = 0;
    std::size_t blockReads_ = 0;
};

}  // namespace vp::sim::usb
