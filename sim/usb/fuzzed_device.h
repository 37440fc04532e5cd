// A device whose every answer may be hostile, driven by a byte string (from
// a fuzzer or a seeded generator): it wraps a well-behaved Bulk-Only disk,
// UFI floppy or NAND flash device, mutates its descriptors, and for each
// transfer either lets the real device answer or stalls, stays silent, or
// sends random bytes of a random length. Once the bytes run out it behaves.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "memory_disk.h"
#include "usb_device_model.h"

namespace vp::sim::usb {

class ByteSource {
  public:
    explicit ByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t next() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
    std::uint16_t next16() { return static_cast<std::uint16_t>(next() | next() << 8); }
    bool exhausted() const { return at_ >= bytes_.size(); }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

class FuzzedDevice : public UsbDeviceModel {
  public:
    explicit FuzzedDevice(std::span<const std::uint8_t> bytes);
    ~FuzzedDevice() override;

    std::vector<std::uint8_t> configurationDescriptor() const override { return configuration_; }

  protected:
    std::optional<std::vector<std::uint8_t>> descriptorBytes(std::uint8_t type,
                                                             std::uint8_t index) const override;
    TransferResult classOrVendorRequest(const SetupPacket& setup,
                                        std::span<std::uint8_t> data) override;
    TransferResult onBulkIn(std::uint8_t endpoint, std::span<std::uint8_t> room) override;
    TransferResult onBulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data) override;
    void onHaltCleared(std::uint8_t endpoint) override { inner_->clearHalt(endpoint); }

  private:
    enum class Choice { Pass, Stall, Silent, Garbage };
    Choice choose(int faultPercent);
    void mutate(std::vector<std::uint8_t>& bytes);

    std::vector<std::uint8_t> storage_;  // the copied input the source reads from
    ByteSource source_;
    std::unique_ptr<MemoryDisk> disk_;
    std::unique_ptr<UsbDeviceModel> inner_;
    std::vector<std::uint8_t> device_;
    std::vector<std::uint8_t> configuration_;
    std::vector<std::uint8_t> product_;
};

}  // namespace vp::sim::usb
