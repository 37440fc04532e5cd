// A USB mass-storage device on the Bulk-Only Transport: it takes 31-byte
// command wrappers on its bulk-out endpoint, hands each command block to a
// SCSI logical unit, moves the data stage, and answers with a 13-byte
// status wrapper. An invalid wrapper stalls both bulk endpoints until a
// Bulk-Only reset; a data stage the unit cannot fill is ended with a stall.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/recorder/scsi_target.h"
#include "usb_device_model.h"

namespace vp::sim::usb {

constexpr std::uint8_t kBulkInEndpoint = 0x81;
constexpr std::uint8_t kBulkOutEndpoint = 0x02;
constexpr std::uint8_t kInterruptEndpoint = 0x83;

// The identity of the recorder: the product string the driver expects.
DeviceIdentity recorderIdentity();

class BulkOnlyDisk : public UsbDeviceModel {
  public:
    // `subclass` 6 (SCSI) or 5 (SFF-8070i); the logical unit stays the caller's.
    explicit BulkOnlyDisk(ScsiTarget& unit, DeviceIdentity identity = recorderIdentity(),
                          std::uint8_t subclass = 6);

    struct Wrapper {
        std::uint32_t tag;
        std::uint32_t dataLength;
        std::uint8_t flags;
        std::uint8_t lun;
        std::uint8_t commandLength;
        std::uint8_t command[16];
    };
    // Every command wrapper received, valid or not, in order.
    const std::vector<Wrapper>& wrappers() const { return wrappers_; }
    std::size_t statusWrappersSent() const { return statusWrappersSent_; }
    std::size_t resets() const { return resets_; }
    // The device information block vendor request 0x10 answers with.
    std::vector<std::uint8_t>& deviceInformation() { return deviceInformation_; }

  protected:
    TransferResult classOrVendorRequest(const SetupPacket& setup,
                                        std::span<std::uint8_t> data) override;
    TransferResult onBulkIn(std::uint8_t endpoint, std::span<std::uint8_t> room) override;
    TransferResult onBulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data) override;
    void onAnswerCut(std::uint8_t) override {
        if (state_ == State::DataIn)
            state_ = State::Status;
    }

  private:
    enum class State { Command, DataIn, DataOut, Status, Invalid };

    TransferResult acceptWrapper(std::span<const std::uint8_t> bytes);
    void finishCommand(const ScsiResult& result, std::uint32_t moved);
    void enterInvalid();

    ScsiTarget& unit_;
    State state_ = State::Command;
    Wrapper current_{};
    std::vector<std::uint8_t> data_;
    std::size_t dataOffset_ = 0;
    std::uint8_t status_[13] = {};
    std::vector<Wrapper> wrappers_;
    std::size_t statusWrappersSent_ = 0;
    std::size_t resets_ = 0;
    std::vector<std::uint8_t> deviceInformation_ = std::vector<std::uint8_t>(31, 0);
};

}  // namespace vp::sim::usb
