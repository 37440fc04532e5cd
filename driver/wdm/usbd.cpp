// The USB driver interface's helpers: descriptor walks, configuration
// requests and the fillers for common request blocks.
#include "wdm/usbd.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "wdm/pool.h"

namespace vp::wdm {

namespace {

// Pool tag of the request allocated by USBD_CreateConfigurationRequest.
constexpr std::uint32_t kUsbdTag = poolTag("USBD");
// Maximum transfer size, 0x10000 bytes (64 KiB), that every pipe of a new select-configuration
// request starts with.
constexpr std::uint32_t kDefaultMaximumTransfer = 0x10000;

// Calls `visit` for each well-formed descriptor inside the configuration;
// stops early when `visit` returns true or a length is impossible.
template <typename Visit>
void walkDescriptors(const UsbConfigurationDescriptor* configuration, std::size_t from,
                     Visit&& visit) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(configuration);
    std::size_t total = configuration->wTotalLength;
    std::size_t offset = from;
    // Each descriptor opens with its length byte and then its type byte, so two bytes must remain
    // to read them; for example, with wTotalLength 34, a 9-byte descriptor at offset 9 moves the
    // walk to 18.
    while (offset + 2 <= total) {
        std::uint8_t length = base[offset];
        // A length under 2 would leave the offset stuck or overlap the type byte, and a length
        // past the total would read beyond the configuration, so either one ends the walk.
        if (length < 2 || offset + length > total)
            return;
        if (visit(offset, length, base[offset + 1]))
            return;
        offset += length;
    }
}

}  // namespace

void USBD_GetUSBDIVersion(UsbdVersionInformation* version) {
    // A null pointer is ignored; otherwise the fixed version numbers are written.
    if (version != nullptr)
        *version = UsbdVersionInformation{0x300, 0x110};
}

UsbInterfaceDescriptor* USBD_ParseConfigurationDescriptorEx(
    UsbConfigurationDescriptor* configuration, void* start, std::int32_t interfaceNumber,
    std::int32_t alternateSetting, std::int32_t interfaceClass, std::int32_t interfaceSubClass,
    std::int32_t interfaceProtocol) {
    if (configuration == nullptr)
        return nullptr;
    auto* base = reinterpret_cast<std::uint8_t*>(configuration);
    auto* at = static_cast<std::uint8_t*>(start);
    // With a null `start`, or one at or before the configuration, the search begins at offset 0;
    // otherwise it begins at `start` itself, so the descriptor there is a candidate, and resuming
    // after a match needs a pointer past it.
    std::size_t from = (at != nullptr && at > base) ? static_cast<std::size_t>(at - base) : 0;
    UsbInterfaceDescriptor* found = nullptr;
    // -1 is a wildcard; any other value must equal the descriptor byte, so a value outside 0..255
    // never matches.
    auto matches = [](std::int32_t wanted, std::uint8_t actual) {
        return wanted == -1 || wanted == actual;
    };
    walkDescriptors(
        configuration, from, [&](std::size_t offset, std::uint8_t length, std::uint8_t type) {
            // Other descriptor types and interface descriptors too short to read are skipped, not
            // treated as the end.
            if (type != USB_INTERFACE_DESCRIPTOR_TYPE || length < sizeof(UsbInterfaceDescriptor)) {
                return false;
            }
            auto* candidate = reinterpret_cast<UsbInterfaceDescriptor*>(base + offset);
            if (matches(interfaceNumber, candidate->bInterfaceNumber) &&
                matches(alternateSetting, candidate->bAlternateSetting) &&
                matches(interfaceClass, candidate->bInterfaceClass) &&
                matches(interfaceSubClass, candidate->bInterfaceSubClass) &&
                matches(interfaceProtocol, candidate->bInterfaceProtocol)) {
                found = candidate;
                return true;
            }
            return false;
        });
    // The first match in descriptor order, or null if none matched.
    return found;
}

Urb* USBD_CreateConfigurationRequest(UsbConfigurationDescriptor* configuration,
                                     std::uint16_t* length) {
    if (length != nullptr)
        *length = 0;
    if (configuration == nullptr)
        return nullptr;
    auto* base = reinterpret_cast<std::uint8_t*>(configuration);

    // The default setting (0) of every interface, in descriptor order.
    std::vector<const UsbInterfaceDescriptor*> interfaces;
    walkDescriptors(
        configuration, 0, [&](std::size_t offset, std::uint8_t size, std::uint8_t type) {
            if (type == USB_INTERFACE_DESCRIPTOR_TYPE && size >= sizeof(UsbInterfaceDescriptor)) {
                auto* d = reinterpret_cast<const UsbInterfaceDescriptor*>(base + offset);
                if (d->bAlternateSetting == 0)
                    interfaces.push_back(d);
            }
            return false;
        });
    if (interfaces.empty())
        return nullptr;

    // The base size leaves out the one interface record embedded in UrbSelectConfiguration; each
    // interface then adds a record sized for its endpoints, so interfaces with 2 and 1 endpoints
    // add interfaceInformationSize(2) plus interfaceInformationSize(1).
    std::size_t bytes =
        urbLength(sizeof(UrbSelectConfiguration) - sizeof(UsbdInterfaceInformation));
    for (const auto* d : interfaces)
        bytes += interfaceInformationSize(d->bNumEndpoints);
    // hdr.length is 16 bits, so a larger request is refused rather than truncated.
    if (bytes > 0xFFFF)
        return nullptr;

    auto* urb = static_cast<Urb*>(ExAllocatePoolWithTag(NonPagedPool, bytes, kUsbdTag));
    if (urb == nullptr)
        return nullptr;
    // Zeroing leaves every field not set below, such as pipe handles, at zero.
    std::memset(static_cast<void*>(urb), 0, bytes);
    // Runs after the memset, which would otherwise wipe the header and configuration pointer.
    UsbBuildSelectConfigurationRequest(urb, static_cast<std::uint16_t>(bytes), configuration);
    // Laid out one after another; each record's length leads to the next.
    UsbdInterfaceInformation* info = &urb->selectConfiguration.interface;
    for (const auto* d : interfaces) {
        info->length = static_cast<std::uint16_t>(interfaceInformationSize(d->bNumEndpoints));
        info->interfaceNumber = d->bInterfaceNumber;
        info->alternateSetting = d->bAlternateSetting;
        info->numberOfPipes = d->bNumEndpoints;
        // Each pipe gets only its maximum transfer size; the rest of the pipe record stays zero.
        for (std::uint32_t k = 0; k < info->numberOfPipes; ++k) {
            pipeAt(info, k)->maximumTransferSize = kDefaultMaximumTransfer;
        }
        info = reinterpret_cast<UsbdInterfaceInformation*>(reinterpret_cast<std::uint8_t*>(info) +
                                                           info->length);
    }
    // `*length` was set to 0 at the start, so every failure path leaves it 0 and only success
    // reports the size.
    if (length != nullptr)
        *length = static_cast<std::uint16_t>(bytes);
    return urb;
}

UsbdInterfaceInformation* firstInterfaceOf(Urb* selectConfiguration) {
    // The first record sits at a fixed offset, so a null `info` asks for it.
    return nextInterfaceOf(selectConfiguration, nullptr);
}

UsbdInterfaceInformation* nextInterfaceOf(Urb* urb, UsbdInterfaceInformation* info) {
    auto* base = reinterpret_cast<std::uint8_t*>(urb);
    std::size_t offset =
        info == nullptr
            ? offsetof(Urb, selectConfiguration) + offsetof(UrbSelectConfiguration, interface)
            : static_cast<std::size_t>(reinterpret_cast<std::uint8_t*>(info) - base) + info->length;
    // A record length below an empty record's size could return the same record again or step
    // backwards, so the walk stops there.
    if (info != nullptr && info->length < interfaceInformationSize(0))
        return nullptr;
    // The whole record, pipe table included, must lie inside the request block.
    if (offset + interfaceInformationSize(0) > urb->hdr.length)
        return nullptr;
    auto* next = reinterpret_cast<UsbdInterfaceInformation*>(base + offset);
    // The record found must be at least an empty record, end inside hdr.length and have room for
    // its own numberOfPipes, so callers can index its pipes without further checks.
    if (next->length < interfaceInformationSize(0) || offset + next->length > urb->hdr.length ||
        interfaceInformationSize(next->numberOfPipes) > next->length) {
        return nullptr;
    }
    return next;
}

void UsbBuildGetDescriptorRequest(Urb* urb, std::uint8_t descriptorType, std::uint8_t index,
                                  std::uint16_t languageId, void* buffer, Mdl* mdl,
                                  std::uint32_t bufferLength) {
    urb->hdr.length = urbLength(sizeof(UrbControlDescriptorRequest));
    urb->hdr.function = URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE;
    // Aggregate assignment replaces the whole union member; any field not listed is
    // value-initialised to zero, here and in the builders below.
    urb->controlDescriptorRequest =
        UrbControlDescriptorRequest{bufferLength, buffer, mdl, index, descriptorType, languageId};
}

void UsbBuildInterruptOrBulkTransferRequest(Urb* urb, UsbdPipeHandle pipe, void* buffer, Mdl* mdl,
                                            std::uint32_t bufferLength,
                                            std::uint32_t transferFlags) {
    urb->hdr.length = urbLength(sizeof(UrbBulkOrInterruptTransfer));
    urb->hdr.function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
    urb->bulkOrInterruptTransfer =
        UrbBulkOrInterruptTransfer{pipe, transferFlags, bufferLength, buffer, mdl};
}

void UsbBuildVendorRequest(Urb* urb, std::uint16_t function, std::uint32_t transferFlags,
                           std::uint8_t reservedBits, std::uint8_t request, std::uint16_t value,
                           std::uint16_t index, void* buffer, Mdl* mdl,
                           std::uint32_t bufferLength) {
    urb->hdr.length = urbLength(sizeof(UrbControlVendorOrClassRequest));
    urb->hdr.function = function;
    urb->controlVendorClassRequest = UrbControlVendorOrClassRequest{
        transferFlags, bufferLength, buffer, mdl, reservedBits, request, value, index};
}

void UsbBuildPipeRequest(Urb* urb, std::uint16_t function, UsbdPipeHandle pipe) {
    urb->hdr.length = urbLength(sizeof(UrbPipeRequest));
    urb->hdr.function = function;
    urb->pipeRequest = UrbPipeRequest{pipe, 0};
}

void UsbBuildSelectConfigurationRequest(Urb* urb, std::uint16_t length,
                                        UsbConfigurationDescriptor* configuration) {
    // `length` must already cover the interface records that follow; the configuration handle
    // starts null.
    urb->hdr.length = length;
    urb->hdr.function = URB_FUNCTION_SELECT_CONFIGURATION;
    urb->selectConfiguration.configurationDescriptor = configuration;
    urb->selectConfiguration.configurationHandle = nullptr;
}

}  // namespace vp::wdm
