/*
 * Base USB device model. The control path answers standard requests from descriptors built out of
 * a DeviceIdentity and an InterfaceSpec list, and it hands class or vendor requests to an
 * overridable hook that stalls by default. Bulk transfers first pass through bulkFault, which
 * applies the settings in faults_ and the per-endpoint halt set. Only after that do they reach the
 * subclass's onBulkIn or onBulkOut. The halt set links both paths: set or clear feature requests,
 * SetConfiguration and subclass calls to haltEndpoint all change what the bulk path sees.
 */
#include "usb_device_model.h"

#include <algorithm>
#include <cstring>

namespace vp::sim::usb {

namespace {

constexpr std::uint8_t kGetStatus = 0, kClearFeature = 1, kSetFeature = 3, kGetDescriptor = 6,
                       kGetConfiguration = 8, kSetConfiguration = 9;
constexpr std::uint8_t kVendorDescriptorType = 0xFF;

// Little-endian, low byte first, as USB descriptors store 16-bit fields.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

// Copies as much as both spans allow and returns the count; an empty room or source copies
// nothing.
std::size_t copyInto(std::span<std::uint8_t> room, std::span<const std::uint8_t> source) {
    std::size_t n = std::min(room.size(), source.size());
    if (n > 0)
        std::memcpy(room.data(), source.data(), n);
    return n;
}

std::vector<std::uint8_t> buildDeviceDescriptor(const DeviceIdentity& identity) {
    std::vector<std::uint8_t> d = {18, 1};
    put16(d, 0x0110);
    d.insert(d.end(), {0, 0, 0, 64});
    put16(d, identity.vendorId);
    put16(d, identity.productId);
    put16(d, 0x0100);
    d.insert(d.end(), {1, 2, 3, 1});
    return d;
}

std::vector<std::uint8_t> buildConfigurationDescriptor(
    const std::vector<InterfaceSpec>& interfaces) {
    std::vector<std::uint8_t> c = {9, 2, 0,    0, static_cast<std::uint8_t>(interfaces.size()),
                                   1, 0, 0x80, 50};
    std::uint8_t number = 0;
    for (const auto& i : interfaces) {
        // Interfaces are numbered from 0 in list order, each followed by its endpoint descriptors.
        c.insert(c.end(), {9, 4, number++, 0, static_cast<std::uint8_t>(i.endpoints.size()),
                           i.interfaceClass, i.subclass, i.protocol, 0});
        for (const auto& e : i.endpoints) {
            c.insert(c.end(), {7, 5, e.address, e.attributes});
            put16(c, e.maxPacket);
            c.push_back(e.interval);
        }
    }
    // The total length is patched in little-endian once every descriptor has been appended.
    c[2] = static_cast<std::uint8_t>(c.size());
    c[3] = static_cast<std::uint8_t>(c.size() >> 8);
    return c;
}

std::vector<std::uint8_t> buildStringDescriptor(const std::u16string& text) {
    // Capped at 126 characters so the length byte, 2 plus 2 per character, stays at most 254.
    std::size_t characters = std::min<std::size_t>(text.size(), 126);
    std::vector<std::uint8_t> s = {static_cast<std::uint8_t>(2 + 2 * characters), 3};
    for (std::size_t i = 0; i < characters; ++i)
        put16(s, text[i]);
    return s;
}

UsbDeviceModel::UsbDeviceModel(DeviceIdentity identity, std::vector<InterfaceSpec> interfaces)
    : identity_(std::move(identity)),
      interfaces_(std::move(interfaces)),
      deviceDescriptor_(buildDeviceDescriptor(identity_)) {}

void UsbDeviceModel::setInterfaces(std::vector<InterfaceSpec> interfaces) {
    interfaces_ = std::move(interfaces);
}

std::vector<std::uint8_t> UsbDeviceModel::configurationDescriptor() const {
    std::vector<std::uint8_t> c = buildConfigurationDescriptor(interfaces_);
    // A long configuration: vendor descriptors of up to 255 bytes each.
    for (std::uint32_t left = faults_.extraConfigurationBytes; left >= 2;) {
        std::uint32_t length = std::min<std::uint32_t>(left, 255);
        if (left - length == 1)
            --length;  // never leave a single byte behind
        c.push_back(static_cast<std::uint8_t>(length));
        c.push_back(kVendorDescriptorType);
        c.insert(c.end(), length - 2, 0x5A);
        left -= length;
    }
    // Patched again so the total length covers the padding.
    c[2] = static_cast<std::uint8_t>(c.size());
    c[3] = static_cast<std::uint8_t>(c.size() >> 8);
    return c;
}

TransferResult UsbDeviceModel::control(const SetupPacket& setup, std::span<std::uint8_t> data) {
    if (faults_.silentControl)
        return TransferResult::silent();
    // Request-type bits 5 and 6 both clear select a standard request; any other type goes to
    // classOrVendorRequest. silentControl overrides both.
    if ((setup.requestType & 0x60) == 0)
        return standardRequest(setup, data);
    return classOrVendorRequest(setup, data);
}

TransferResult UsbDeviceModel::classOrVendorRequest(const SetupPacket&, std::span<std::uint8_t>) {
    return TransferResult::stall();
}

std::optional<std::vector<std::uint8_t>> UsbDeviceModel::descriptorBytes(std::uint8_t type,
                                                                         std::uint8_t index) const {
    if (type == 1)
        return deviceDescriptor_;
    if (type == 2)
        return configurationDescriptor();
    if (type != 3)
        return std::nullopt;
    switch (index) {
        case 0:
            return std::vector<std::uint8_t>{4, 3, 0x09, 0x04};
        case 1:
            return buildStringDescriptor(identity_.manufacturer);
        case 2:
            // A productString fault replaces only the product string.
            return buildStringDescriptor(faults_.productString.value_or(identity_.product));
        case 3:
            return buildStringDescriptor(identity_.serialNumber);
        default:
            return std::nullopt;
    }
}

TransferResult UsbDeviceModel::getDescriptor(const SetupPacket& setup,
                                             std::span<std::uint8_t> data) {
    // The high byte of value picks the descriptor type and the low byte the index. Unknown types
    // or string indices stall, and answers are cut to the room given.
    auto bytes = descriptorBytes(static_cast<std::uint8_t>(setup.value >> 8),
                                 static_cast<std::uint8_t>(setup.value));
    if (!bytes)
        return TransferResult::stall();
    return TransferResult::done(copyInto(data, *bytes));
}

TransferResult UsbDeviceModel::standardRequest(const SetupPacket& setup,
                                               std::span<std::uint8_t> data) {
    switch (setup.request) {
        case kGetDescriptor:
            return getDescriptor(setup, data);
        case kSetConfiguration:
            configuration_ = static_cast<std::uint8_t>(setup.value);
            // Setting any configuration, including 0, clears every halt.
            halted_.clear();
            return TransferResult::done(0);
        case kGetConfiguration: {
            std::uint8_t value[1] = {configuration_};
            return TransferResult::done(copyInto(data, value));
        }
        case kClearFeature:
            // Only feature 0 aimed at an endpoint recipient changes state; other recipients or
            // features still succeed with no effect.
            if ((setup.requestType & 0x1F) == 2 && setup.value == 0) {
                clearHalt(static_cast<std::uint8_t>(setup.index));
            }
            return TransferResult::done(0);
        case kSetFeature:
            if ((setup.requestType & 0x1F) == 2 && setup.value == 0) {
                haltEndpoint(static_cast<std::uint8_t>(setup.index));
            }
            return TransferResult::done(0);
        case kGetStatus: {
            std::uint8_t status[2] = {0, 0};
            if ((setup.requestType & 0x1F) == 2)
                status[0] = halted(static_cast<std::uint8_t>(setup.index));
            return TransferResult::done(copyInto(data, status));
        }
        default:
            return TransferResult::stall();
    }
}

void UsbDeviceModel::clearHalt(std::uint8_t endpoint) {
    halted_.erase(endpoint);
    // The subclass hook runs after the endpoint has left the halt set.
    onHaltCleared(endpoint);
}

std::optional<TransferResult> UsbDeviceModel::bulkFault(std::uint8_t endpoint) {
    // Checked in order: silent bulk, existing halt, then the stall countdown. A halted endpoint
    // stalls without using the countdown, so a stallNext of 2 stalls one transfer, then one more
    // only after the halt is cleared.
    if (faults_.silentBulk)
        return TransferResult::silent();
    if (halted(endpoint))
        return TransferResult::stall();
    auto stall = faults_.stallNext.find(endpoint);
    if (stall != faults_.stallNext.end() && stall->second > 0) {
        if (--stall->second == 0)
            faults_.stallNext.erase(stall);
        haltEndpoint(endpoint);
        return TransferResult::stall();
    }
    return std::nullopt;
}

TransferResult UsbDeviceModel::bulkIn(std::uint8_t endpoint, std::span<std::uint8_t> room) {
    if (auto fault = bulkFault(endpoint))
        return *fault;
    // A one-shot cut: the subclass sees a shorter room and is told through onAnswerCut afterward.
    // With room 512 and a cut of 13 it sees 499 bytes; a cut at least the room size leaves it an
    // empty room.
    if (faults_.shortenNextDataIn > 0 && !room.empty()) {
        std::uint32_t cut = std::min<std::uint32_t>(faults_.shortenNextDataIn,
                                                    static_cast<std::uint32_t>(room.size()));
        faults_.shortenNextDataIn = 0;
        TransferResult result = onBulkIn(endpoint, room.first(room.size() - cut));
        onAnswerCut(endpoint);
        return result;
    }
    return onBulkIn(endpoint, room);
}

TransferResult UsbDeviceModel::bulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data) {
    if (auto fault = bulkFault(endpoint))
        return *fault;
    return onBulkOut(endpoint, data);
}

}  // namespace vp::sim::usb
