// A UFI floppy drive on the Control/Bulk/Interrupt transport: 12-byte
// command blocks arrive as class requests (ADSC) on the control pipe, data
// move on the bulk pipes, and the interrupt endpoint carries a 2-byte status
// (ASC, ASCQ) after each command. A command whose data stage cannot be
// served stalls the bulk pipe.
#pragma once

#include <cstdint>
#include <vector>

#include "memory_disk.h"
#include "usb_device_model.h"

namespace vp::sim::usb {

class UfiFloppy : public UsbDeviceModel {
  public:
    UfiFloppy();

    MemoryDisk& disk() { return disk_; }
    const std::vector<std::vector<std::uint8_t>>& commands() const { return commands_; }

  protected:
    TransferResult classOrVendorRequest(const SetupPacket& setup,
                                        std::span<std::uint8_t> data) override;
    TransferResult onBulkIn(std::uint8_t endpoint, std::span<std::uint8_t> room) override;
    TransferResult onBulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data) override;

  private:
    MemoryDisk disk_;
    std::vector<std::vector<std::uint8_t>> commands_;
    std::vector<std::uint8_t> pendingIn_;
    std::size_t pendingOffset_ = 0;
    std::vector<std::uint8_t> command_;
    std::size_t expectedOut_ = 0;
    std::vector<std::uint8_t> receivedOut_;
    std::uint8_t interruptStatus_[2] = {};
    bool interruptReady_ = false;
};

}  // namespace vp::sim::usb
