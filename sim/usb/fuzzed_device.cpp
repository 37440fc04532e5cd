/*
 * Wraps one of three well-behaved device models and lets a ByteSource decide the rest: which
 * model, its settings, how its descriptors change, and, for each request, whether the model
 * answers or a fault goes out instead. All choices draw from one cursor in input order, so the
 * same bytes and the same sequence of requests give the same device and answers. An empty input
 * yields an unmutated Bulk-Only disk with subclass 5 that always passes requests on.
 */
#include "fuzzed_device.h"

#include "bulk_only_disk.h"
#include "nand_flash_device.h"
#include "ubmass98/ubmass98.h"
#include "ufi_floppy.h"

namespace vp::sim::usb {

namespace {

// Exposes a wrapped model's descriptor bytes to the wrapper.
class DescriptorReader : public UsbDeviceModel {
  public:
    static std::optional<std::vector<std::uint8_t>> read(const UsbDeviceModel& model,
                                                         std::uint8_t type, std::uint8_t index) {
        // A pointer to the protected member may be formed through the derived class and then
        // applied to the base object, which reads the wrapped model's descriptors without widening
        // its interface.
        return (model.*(&DescriptorReader::descriptorBytes))(type, index);
    }
};

}  // namespace

// storage_ is declared before source_, so the copy exists before the source's span is made over
// it.
FuzzedDevice::FuzzedDevice(std::span<const std::uint8_t> bytes)
    : UsbDeviceModel(recorderIdentity(), {}),
      storage_(bytes.begin(), bytes.end()),
      source_(storage_) {
    // The first byte picks the model; with no bytes left, next() returns 0, which chooses the
    // Bulk-Only disk.
    switch (source_.next() % 3) {
        case 0:
            // The disk is owned here because BulkOnlyDisk holds only a reference to it.
            disk_ = std::make_unique<MemoryDisk>(64);
            inner_ = std::make_unique<BulkOnlyDisk>(*disk_, recorderIdentity(),
                                                    source_.next() % 2 ? 6 : 5);
            break;
        case 1:
            inner_ = std::make_unique<UfiFloppy>();
            break;
        default: {
            // The second geometry value is 1 to 4.
            NandGeometry geometry{512, 1u + source_.next() % 4};
            // Two bad block numbers below 512 are drawn; equal draws collapse in the set to one.
            std::set<std::uint32_t> bad = {source_.next16() % 512u, source_.next16() % 512u};
            inner_ = std::make_unique<NandFlashDevice>(geometry, bad);
            break;
        }
    }
    // Descriptor types 1 and 2 are the device and configuration descriptors, and string 2 is kept
    // as product_; these copies are what the host will read.
    device_ = *DescriptorReader::read(*inner_, 1, 0);
    configuration_ = inner_->configurationDescriptor();
    product_ = *DescriptorReader::read(*inner_, 3, 2);
    mutate(device_);
    mutate(configuration_);
    mutate(product_);
    // One time in four, the configuration descriptor is also cut to a random length from 0 to its
    // full size.
    if (source_.next() % 4 == 3)
        configuration_.resize(source_.next() % (configuration_.size() + 1));
}

FuzzedDevice::~FuzzedDevice() = default;

// One descriptor in four gets up to three bytes changed.
void FuzzedDevice::mutate(std::vector<std::uint8_t>& bytes) {
    if (source_.next() % 4 != 3)
        return;
    // changes is 1 to 3; positions use next16 so that bytes beyond index 255 can be reached.
    int changes = 1 + source_.next() % 3;
    for (int i = 0; i < changes && !bytes.empty(); ++i) {
        bytes[source_.next16() % bytes.size()] = source_.next();
    }
}

FuzzedDevice::Choice FuzzedDevice::choose(int faultPercent) {
    // Once the input is used up, every request goes to the real model.
    if (source_.exhausted())
        return Choice::Pass;
    // A fault happens when the roll is below faultPercent; the next byte modulo 4 then gives a
    // stall for 0, silence for 1 and garbage for 2 or 3.
    int roll = source_.next() % 100;
    if (roll >= faultPercent)
        return Choice::Pass;
    switch (source_.next() % 4) {
        case 0:
            return Choice::Stall;
        case 1:
            return Choice::Silent;
        default:
            return Choice::Garbage;
    }
}

std::optional<std::vector<std::uint8_t>> FuzzedDevice::descriptorBytes(std::uint8_t type,
                                                                       std::uint8_t index) const {
    // Types 1 and 2 and string 2 come from the mutated copies; every other descriptor comes from
    // the wrapped model.
    if (type == 1)
        return device_;
    if (type == 2)
        return configuration_;
    if (type == 3 && index == 2)
        return product_;
    return DescriptorReader::read(*inner_, type, index);
}

TransferResult FuzzedDevice::classOrVendorRequest(const SetupPacket& setup,
                                                  std::span<std::uint8_t> data) {
    switch (choose(15)) {
        case Choice::Stall:
            return TransferResult::stall();
        case Choice::Silent:
            return TransferResult::silent();
        case Choice::Garbage: {
            // The garbage length is 0 to the buffer size. For host-to-device requests the buffer
            // is left alone and the whole data stage is reported as taken.
            std::size_t n = data.empty() ? 0 : source_.next() % (data.size() + 1);
            if (setup.toHost()) {
                for (std::size_t i = 0; i < n; ++i)
                    data[i] = source_.next();
            }
            return TransferResult::done(setup.toHost() ? n : data.size());
        }
        default:
            return inner_->control(setup, data);
    }
}

TransferResult FuzzedDevice::onBulkIn(std::uint8_t endpoint, std::span<std::uint8_t> room) {
    switch (choose(25)) {
        case Choice::Stall:
            // The stall also halts the endpoint in this wrapper, so the host must clear it;
            // onHaltCleared then passes the clear on to the model.
            haltEndpoint(endpoint);
            return TransferResult::stall();
        case Choice::Silent:
            return TransferResult::silent();
        case Choice::Garbage: {
            // next16 is used here because bulk buffers can be larger than 255 bytes.
            std::size_t n = room.empty() ? 0 : source_.next16() % (room.size() + 1);
            for (std::size_t i = 0; i < n; ++i)
                room[i] = source_.next();
            return TransferResult::done(n);
        }
        default:
            return inner_->bulkIn(endpoint, room);
    }
}

TransferResult FuzzedDevice::onBulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data) {
    switch (choose(15)) {
        case Choice::Stall:
            haltEndpoint(endpoint);
            return TransferResult::stall();
        case Choice::Silent:
            return TransferResult::silent();
        case Choice::Garbage:
            // The data is reported as accepted but never reaches the model, so the model's state
            // does not change.
            return TransferResult::done(data.size());
        default:
            return inner_->bulkOut(endpoint, data);
    }
}

}  // namespace vp::sim::usb
