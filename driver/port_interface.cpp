// The four functions a disk port component calls.
#include <cstring>

#include "driver_internal.h"

#define VARONUB_EXPORT extern "C" __attribute__((visibility("default")))

using namespace vp::ubmass;

namespace {

// A request the transport can carry at all: a command block, and a data
// buffer or a scatter list that covers the data stage.
bool wellFormed(const DeviceExtension* ext, const VaronUbRequest* request) {
    if (request->commandBlock == nullptr)
        return false;
    bool hasData = (request->flags & (VARONUB_FLAG_DATA_IN | VARONUB_FLAG_DATA_OUT)) != 0;
    if (!hasData || request->dataLength == 0)
        return true;
    if (request->data == nullptr)
        return false;
    // The vendor flash transport counts scatter elements in sectors and checks them itself.
    if ((request->flags & VARONUB_FLAG_SCATTER) == 0 || ext->transport == Transport::VendorFlash)
        return true;
    return scatterCovers(static_cast<const VaronUbScatterElement*>(request->data),
                         request->unitSize, request->dataLength);
}

}  // namespace

VARONUB_EXPORT void* VaronUniblok_GetNextPDO(void** cursor) {
    if (cursor == nullptr || driverObject() == nullptr)
        return nullptr;
    DeviceObject* next = driverObject()->deviceObject;
    if (*cursor != nullptr) {
        // Walk on from the device the cursor holds; a cursor that names no
        // device of this driver ends the walk.
        DeviceObject* at = next;
        while (at != nullptr && at != *cursor)
            at = at->nextDevice;
        next = at == nullptr ? nullptr : at->nextDevice;
    }
    for (; next != nullptr; next = next->nextDevice) {
        DeviceExtension* ext = extensionOf(next);
        if (ext->DeviceKind == kFunctionDevice) {
            *cursor = next;
            return ext->physicalDevice;
        }
    }
    *cursor = nullptr;
    return nullptr;
}

VARONUB_EXPORT void VaronUB_RegisterCompletionHandler(void* device,
                                                      VaronUbCompletionHandler handler) {
    DeviceObject* function = findFunctionDevice(device);
    if (function != nullptr)
        extensionOf(function)->completionHandler = handler;
}

VARONUB_EXPORT std::uint32_t VaronUB_GetDeviceInfo(void* device, VaronUbDeviceInfo* record) {
    DeviceObject* function = findFunctionDevice(device);
    if (record == nullptr || function == nullptr)
        return 0;
    DeviceExtension* ext = extensionOf(function);
    std::uint8_t* payload = VaronUbInfoPayload(record);
    std::uint16_t capacity = record->capacity;
    switch (record->type) {
        case VARONUB_INFO_IDENTIFIERS: {
            if (capacity < 4 || ext->deviceDescriptor == nullptr)
                return 0;
            std::uint16_t vendor = ext->deviceDescriptor->idVendor;
            std::uint16_t product = ext->deviceDescriptor->idProduct;
            std::uint8_t ids[4] = {
                static_cast<std::uint8_t>(vendor), static_cast<std::uint8_t>(vendor >> 8),
                static_cast<std::uint8_t>(product), static_cast<std::uint8_t>(product >> 8)};
            std::memcpy(payload, ids, sizeof ids);
            return 1;
        }
        case VARONUB_INFO_DEVICE_BLOCK:
            if (capacity < kDeviceInformationLength)
                return 0;
            std::memcpy(payload, ext->deviceInformation, kDeviceInformationLength);
            return 1;
        case VARONUB_INFO_INTERFACE:
            // The capacity is compared as a signed 16-bit number.
            if (static_cast<std::int16_t>(capacity) < 1)
                return 0;
            IoSetDeviceInterfaceState(&ext->interfaceName2, payload[0] != 0);
            return 1;
        default:
            return 0;
    }
}

VARONUB_EXPORT std::int32_t VaronUB_StartRequest(VaronUbRequest* request) {
    if (request == nullptr)
        return STATUS_INVALID_PARAMETER;
    DeviceObject* device = findFunctionDevice(request->device);
    // Without a function device there is no handler to report to.
    if (device == nullptr || extensionOf(device)->completionHandler == nullptr) {
        return STATUS_INVALID_PARAMETER;
    }
    DeviceExtension* ext = extensionOf(device);
    if (!ext->started || ext->removed || !wellFormed(ext, request)) {
        refuseRequest(ext, request, VARONUB_STATUS_NOT_STARTED);
        return STATUS_SUCCESS;
    }
    switch (ext->transport) {
        case Transport::Ufi:
            ufiStart(device, request);
            break;
        case Transport::VendorFlash:
            flashStart(device, request);
            break;
        default:
            bulkOnlyStart(device, request);
            break;
    }
    return STATUS_PENDING;
}
