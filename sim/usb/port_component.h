// A small disk port component, the driver's client: it walks the driver's
// function devices, registers its completion handler, and submits one SCSI
// command block at a time through the exported request interface, counting
// every handler call each request receives.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "ubmass98/varon_ub.h"
#include "wdm/kernel.h"

namespace vp::sim::usb {

struct PortRequest {
    VaronUbRequest record{};
    std::array<std::uint8_t, 16> command{};
    int completions = 0;
    std::uint64_t completedAt = 0;
    // Runs inside the handler, after the completion has been counted.
    std::function<void(PortRequest&)> then;
    // The status the driver wrote (a copy: the packed field may be misaligned).
    std::uint32_t status() const { return record.status; }
};

class PortComponent {
  public:
    explicit PortComponent(vp::wdm::Kernel& kernel);
    ~PortComponent();

    struct Device {
        void* functionDevice;  // the cursor value: what requests name
        void* physicalDevice;  // what the walk returned
    };
    // Walks the driver's devices from a null cursor until null comes back.
    std::vector<Device> enumerate();
    // Registers the handler on `device`.
    void attach(void* device);

    PortRequest& make(void* device, std::span<const std::uint8_t> command, void* data,
                      std::uint32_t dataLength, std::uint32_t flags, std::uint32_t unitSize = 0);
    void start(PortRequest& request);
    // Lets the machine run until the request has completed or `limit` virtual microseconds passed.
    bool wait(PortRequest& request, std::uint64_t limit = 120'000'000);
    // make, start and wait; the request's status, or kNoCompletion.
    std::uint32_t run(void* device, std::span<const std::uint8_t> command, void* data,
                      std::uint32_t dataLength, std::uint32_t flags, std::uint32_t unitSize = 0);

    static constexpr std::uint32_t kNoCompletion = 0xFFFFFFFF;
    // Handler calls for records this component never submitted.
    static int strayCompletions();
    const std::vector<std::unique_ptr<PortRequest>>& requests() const { return requests_; }

  private:
    vp::wdm::Kernel& kernel_;
    std::vector<std::unique_ptr<PortRequest>> requests_;
};

// Command blocks.
std::array<std::uint8_t, 16> scsiRead10(std::uint32_t lba, std::uint16_t blocks);
std::array<std::uint8_t, 16> scsiWrite10(std::uint32_t lba, std::uint16_t blocks);
std::array<std::uint8_t, 16> scsiInquiry(std::uint8_t allocation);
std::array<std::uint8_t, 16> scsiRequestSense(std::uint8_t allocation);
std::array<std::uint8_t, 16> scsiReadCapacity();
std::array<std::uint8_t, 16> scsiModeSense10(std::uint8_t allocation);
std::array<std::uint8_t, 16> scsiTestUnitReady();

}  // namespace vp::sim::usb
