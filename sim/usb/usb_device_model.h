// A simulated USB device as the host controller sees it: descriptors,
// standard requests, endpoint halts, and the faults every model can be told
// to show (stall, silence, short answers, a wrong product string, a long
// configuration descriptor). Each kind of device adds its own class or
// vendor requests and bulk behaviour.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace vp::sim::usb {

struct SetupPacket {
    std::uint8_t requestType;  // bit 7 device-to-host, bits 5-6 type, bits 0-4 recipient
    std::uint8_t request;
    std::uint16_t value;
    std::uint16_t index;
    std::uint16_t length;
    bool toHost() const { return (requestType & 0x80) != 0; }
};

// What a device does with one transfer: moves `length` bytes, stalls, or
// never answers (the host keeps the transfer until it cancels it).
struct TransferResult {
    enum class Answer { Done, Stall, Silent };
    Answer answer = Answer::Done;
    std::uint32_t length = 0;
    static TransferResult done(std::size_t bytes) {
        return {Answer::Done, static_cast<std::uint32_t>(bytes)};
    }
    static TransferResult stall() { return {Answer::Stall, 0}; }
    static TransferResult silent() { return {Answer::Silent, 0}; }
};

struct Faults {
    bool silentBulk = false;                // no bulk or interrupt transfer is ever answered
    bool silentControl = false;             // no control request is ever answered
    std::map<std::uint8_t, int> stallNext;  // endpoint -> how many next transfers stall
    std::uint32_t shortenNextDataIn = 0;    // the next bulk-in answer comes this many bytes short
    std::optional<std::u16string> productString;  // string descriptor 2 instead of the real one
    std::uint32_t extraConfigurationBytes = 0;  // vendor descriptors appended to the configuration
};

struct DeviceIdentity {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::u16string manufacturer;
    std::u16string product;
    std::u16string serialNumber;
};

struct EndpointSpec {
    std::uint8_t address;     // bit 7 set for IN
    std::uint8_t attributes;  // 2 bulk, 3 interrupt
    std::uint16_t maxPacket;
    std::uint8_t interval;
};

struct InterfaceSpec {
    std::uint8_t interfaceClass;
    std::uint8_t subclass;
    std::uint8_t protocol;
    std::vector<EndpointSpec> endpoints;
};

// The wire bytes of a device and a one-configuration descriptor set.
std::vector<std::uint8_t> buildDeviceDescriptor(const DeviceIdentity& identity);
std::vector<std::uint8_t> buildConfigurationDescriptor(
    const std::vector<InterfaceSpec>& interfaces);
std::vector<std::uint8_t> buildStringDescriptor(const std::u16string& text);

class UsbDeviceModel {
  public:
    UsbDeviceModel(DeviceIdentity identity, std::vector<InterfaceSpec> interfaces);
    virtual ~UsbDeviceModel() = default;

    // One control transfer; for device-to-host requests `data` is the room
    // the host offers, otherwise the bytes it sends.
    TransferResult control(const SetupPacket& setup, std::span<std::uint8_t> data);
    TransferResult bulkIn(std::uint8_t endpoint, std::span<std::uint8_t> room);
    TransferResult bulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data);
    // CLEAR_FEATURE(ENDPOINT_HALT) from the host.
    void clearHalt(std::uint8_t endpoint);

    // The configuration descriptor as the device serves it, faults included.
    virtual std::vector<std::uint8_t> configurationDescriptor() const;
    const std::vector<std::uint8_t>& deviceDescriptor() const { return deviceDescriptor_; }
    std::uint8_t configuration() const { return configuration_; }
    bool halted(std::uint8_t endpoint) const { return halted_.count(endpoint) != 0; }

    Faults& faults() { return faults_; }
    const DeviceIdentity& identity() const { return identity_; }

  protected:
    // The bytes of descriptor `type`/`index`; nothing makes the request stall.
    virtual std::optional<std::vector<std::uint8_t>> descriptorBytes(std::uint8_t type,
                                                                     std::uint8_t index) const;
    virtual TransferResult classOrVendorRequest(const SetupPacket& setup,
                                                std::span<std::uint8_t> data);
    virtual TransferResult onBulkIn(std::uint8_t endpoint, std::span<std::uint8_t> room) = 0;
    virtual TransferResult onBulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data) = 0;
    virtual void onHaltCleared(std::uint8_t) {}
    // The answer just given was cut short by a fault: the device's data stage ends there.
    virtual void onAnswerCut(std::uint8_t) {}
    void haltEndpoint(std::uint8_t endpoint) { halted_.insert(endpoint); }
    void setInterfaces(std::vector<InterfaceSpec> interfaces);

  private:
    TransferResult standardRequest(const SetupPacket& setup, std::span<std::uint8_t> data);
    TransferResult getDescriptor(const SetupPacket& setup, std::span<std::uint8_t> data);
    // What a halted endpoint or an injected fault makes of a bulk transfer, if anything.
    std::optional<TransferResult> bulkFault(std::uint8_t endpoint);

    DeviceIdentity identity_;
    std::vector<InterfaceSpec> interfaces_;
    std::vector<std::uint8_t> deviceDescriptor_;
    std::uint8_t configuration_ = 0;
    std::set<std::uint8_t> halted_;
    Faults faults_;
};

// Copies as much of `source` as fits into `room`; the byte count moved.
std::size_t copyInto(std::span<std::uint8_t> room, std::span<const std::uint8_t> source);

}  // namespace vp::sim::usb
