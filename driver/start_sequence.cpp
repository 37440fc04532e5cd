// The start sequence: descriptors, configuration, pipe roles, identity, and
// the choice of transport; and the unconfigure of a stop.
#include <algorithm>
#include <cstring>

#include "driver_internal.h"
#include "ubmass98/ubmass98.h"

namespace vp::ubmass {

namespace {

// Size of the first configuration-descriptor read. readConfigurationDescriptor reads again with a
// larger buffer only when the descriptor's total length is larger than this.
constexpr std::uint32_t kFirstConfigurationRead = 521;
// Language ID sent with the product-string request in checkIdentity.
constexpr std::uint16_t kEnglish = 0x0409;
constexpr std::uint8_t kProductStringIndex = 2;

// Interface subclass and protocol pair that hasUsableInterface looks for under the storage class.
// chooseTransport later maps subclass 4 with protocol 0 to UFI, and subclass 5 or 6 with protocol
// 0x50 to bulk-only.
struct MassStorageKind {
    std::uint8_t subclass;
    std::uint8_t protocol;
};
// In the order they are looked for.
constexpr MassStorageKind kMassStorageKinds[] = {{5, 0x50}, {4, 0}, {6, 0x50}};

// Allocates nonpaged pool under the driver tag and zero-fills it, so URBs and descriptor buffers
// start with every field cleared. It returns null on failure without touching any memory.
void* zeroedPool(std::size_t bytes) {
    void* block = ExAllocatePoolWithTag(NonPagedPool, bytes, kPoolTag);
    if (block != nullptr)
        std::memset(block, 0, bytes);
    return block;
}

// Frees the block if there is one and always nulls the caller's pointer, so calling it twice on
// the same field frees the block only once.
void freeAndClear(void*& block) {
    if (block != nullptr)
        ExFreePool(block);
    block = nullptr;
}

// Typed overload that lets extension fields of any pointer type be passed directly. The void*
// version only clears its local copy, so the typed pointer is nulled again here.
template <typename T>
void freeAndClear(T*& block) {
    void* raw = block;
    freeAndClear(raw);
    block = nullptr;
}

// Reads a descriptor into `buffer`; `received` gets the bytes the device sent.
NTSTATUS readDescriptor(DeviceExtension* ext, std::uint8_t type, std::uint8_t index,
                        std::uint16_t language, void* buffer, std::uint32_t length,
                        std::uint32_t* received) {
    // Each descriptor read uses its own zeroed URB, which is freed before returning whatever the
    // outcome.
    Urb* urb = static_cast<Urb*>(zeroedPool(sizeof(Urb)));
    if (urb == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    UsbBuildGetDescriptorRequest(urb, type, index, language, buffer, nullptr, length);
    NTSTATUS status = submitUrbAndWait(ext, urb);
    *received = std::min(urb->controlDescriptorRequest.transferBufferLength, length);
    ExFreePool(urb);
    return status;
}

NTSTATUS readDeviceDescriptor(DeviceExtension* ext) {
    // Any earlier device descriptor is dropped first. On failure the field therefore stays null,
    // and the new buffer is freed too.
    freeAndClear(ext->deviceDescriptor);
    auto* descriptor = static_cast<UsbDeviceDescriptor*>(zeroedPool(sizeof(UsbDeviceDescriptor)));
    if (descriptor == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::uint32_t received = 0;
    NTSTATUS status = readDescriptor(ext, USB_DEVICE_DESCRIPTOR_TYPE, 0, 0, descriptor,
                                     sizeof(UsbDeviceDescriptor), &received);
    if (!NT_SUCCESS(status)) {
        ExFreePool(descriptor);
        return status;
    }
    // Stored only after a successful read. Any part the device did not send stays zero from
    // zeroedPool.
    ext->deviceDescriptor = descriptor;
    return STATUS_SUCCESS;
}

// Reads the configuration descriptor, again with room for its whole total
// length while that is larger than the buffer. The stored total length is
// cut to what the device delivered, so every later walk stays inside it.
NTSTATUS readConfigurationDescriptor(DeviceExtension* ext) {
    freeAndClear(ext->configurationDescriptor);
    std::uint32_t size = kFirstConfigurationRead;
    // Example: a device whose wTotalLength is 600 returns 600 on the first 521-byte read. The
    // buffer is freed and the read repeats with 600 bytes, and on that second pass total no longer
    // exceeds size, so the loop ends.
    for (;;) {
        auto* buffer = static_cast<std::uint8_t*>(zeroedPool(size));
        if (buffer == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
        std::uint32_t received = 0;
        NTSTATUS status =
            readDescriptor(ext, USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, buffer, size, &received);
        if (!NT_SUCCESS(status)) {
            ExFreePool(buffer);
            return status;
        }
        auto* configuration = reinterpret_cast<UsbConfigurationDescriptor*>(buffer);
        // wTotalLength sits in bytes 2-3 of the descriptor, so it is trusted only when at least
        // four bytes arrived. A shorter answer gives total 0 and ends the loop.
        std::uint32_t total = received >= 4 ? configuration->wTotalLength : 0;
        if (total > size) {
            ExFreePool(buffer);
            size = total;
            continue;
        }
        // Example: a total of 600 with only 580 bytes received stores 580, and a total of 32 with
        // 40 bytes received stores 32.
        configuration->wTotalLength = static_cast<std::uint16_t>(std::min(total, received));
        ext->configurationDescriptor = configuration;
        return STATUS_SUCCESS;
    }
}

// True only when a device descriptor is held and both its vendor and product IDs equal the flash
// constants. The result lets a non-storage interface pass and lets the product-string check be
// skipped.
bool hasFlashIdentifiers(const DeviceExtension* ext) {
    const UsbDeviceDescriptor* d = ext->deviceDescriptor;
    return d != nullptr && d->idVendor == kFlashVendorId && d->idProduct == kFlashProductId;
}

bool hasUsableInterface(DeviceExtension* ext) {
    UsbConfigurationDescriptor* configuration = ext->configurationDescriptor;
    // The -1 arguments are wildcards for interface number and alternate setting, so the whole
    // configuration is searched for each storage subclass/protocol pair in turn. The first match
    // is enough.
    for (const auto& kind : kMassStorageKinds) {
        if (USBD_ParseConfigurationDescriptorEx(configuration, configuration, -1, -1,
                                                USB_DEVICE_CLASS_STORAGE, kind.subclass,
                                                kind.protocol) != nullptr) {
            return true;
        }
    }
    // Devices with the flash IDs pass if the configuration holds any interface at all, whatever
    // its class.
    return hasFlashIdentifiers(ext) &&
           USBD_ParseConfigurationDescriptorEx(configuration, configuration, -1, -1, -1, -1, -1) !=
               nullptr;
}

// Sets every listed pipe's maximum transfer size and clears its flags before submitting.
// Afterwards it keeps a private copy of only the first interface's information, because the URB
// that holds it is freed at the end.
NTSTATUS selectConfiguration(DeviceExtension* ext) {
    std::uint16_t length = 0;
    Urb* urb = USBD_CreateConfigurationRequest(ext->configurationDescriptor, &length);
    if (urb == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    for (auto* info = firstInterfaceOf(urb); info != nullptr; info = nextInterfaceOf(urb, info)) {
        for (std::uint32_t k = 0; k < info->numberOfPipes; ++k) {
            pipeAt(info, k)->maximumTransferSize = ext->maximumTransferSize;
            pipeAt(info, k)->pipeFlags = 0;
        }
    }
    NTSTATUS status = submitUrbAndWait(ext, urb);
    UsbdInterfaceInformation* first = firstInterfaceOf(urb);
    // A success that lists no interface is turned into a failure, so later steps can rely on
    // interfaceInformation being non-null.
    if (NT_SUCCESS(status) && first != nullptr) {
        ext->configurationHandle = urb->selectConfiguration.configurationHandle;
        freeAndClear(ext->interfaceInformation);
        // first->length covers the interface structure together with its pipe array, so the copy
        // keeps the pipe handles that pipeHandle later reads.
        ext->interfaceInformation =
            static_cast<UsbdInterfaceInformation*>(zeroedPool(first->length));
        if (ext->interfaceInformation == nullptr) {
            status = STATUS_INSUFFICIENT_RESOURCES;
        } else {
            std::memcpy(ext->interfaceInformation, first, first->length);
        }
    } else if (NT_SUCCESS(status)) {
        status = STATUS_INSUFFICIENT_RESOURCES;
    }
    ExFreePool(urb);
    return status;
}

// The last bulk-in pipe, the last other bulk pipe, the last interrupt pipe.
void assignPipeRoles(DeviceExtension* ext) {
    // All three roles start as kNoPipe, so a pipe kind the interface lacks stays marked absent.
    // chooseTransport checks the bulk pair against that value.
    ext->bulkInPipe = ext->bulkOutPipe = ext->interruptPipe = kNoPipe;
    UsbdInterfaceInformation* info = ext->interfaceInformation;
    // Roles are positions in the interface's pipe array, and later pipes of the same kind
    // overwrite earlier ones. With bulk-in pipes at positions 0 and 2, bulkInPipe becomes 2.
    for (std::uint32_t k = 0; k < info->numberOfPipes; ++k) {
        const UsbdPipeInformation* pipe = pipeAt(info, k);
        if (pipe->pipeType == UsbdPipeTypeBulk) {
            // Only the direction bit of the endpoint address is tested, so every bulk pipe without
            // it becomes the out pipe.
            if ((pipe->endpointAddress & USB_ENDPOINT_DIRECTION_IN) != 0) {
                ext->bulkInPipe = k;
            } else {
                ext->bulkOutPipe = k;
            }
        } else if (pipe->pipeType == UsbdPipeTypeInterrupt) {
            ext->interruptPipe = k;
        }
    }
}

// String descriptor 2 must read exactly the expected product string.
NTSTATUS checkIdentity(DeviceExtension* ext) {
    // The character count leaves out the terminating null of kExpectedProduct. The descriptor is a
    // 2-byte header followed by 16-bit characters, so a 7-character product gives a 16-byte
    // length.
    constexpr std::uint32_t characters = sizeof(kExpectedProduct) / sizeof(char16_t) - 1;
    constexpr std::uint32_t length = 2 + 2 * characters;
    std::uint8_t buffer[length] = {};
    std::uint32_t received = 0;
    NTSTATUS status = readDescriptor(ext, USB_STRING_DESCRIPTOR_TYPE, kProductStringIndex, kEnglish,
                                     buffer, length, &received);
    // A failed read or a short one is reported with the same status as a character mismatch.
    if (!NT_SUCCESS(status) || received < length)
        return STATUS_INSUFFICIENT_RESOURCES;
    for (std::uint32_t i = 0; i < characters; ++i) {
        // Each 16-bit character is little-endian: its high byte must be zero and its low byte must
        // equal the expected character.
        if (buffer[3 + 2 * i] != 0 || buffer[2 + 2 * i] != kExpectedProduct[i]) {
            return STATUS_INSUFFICIENT_RESOURCES;
        }
    }
    return STATUS_SUCCESS;
}

// Chooses from the first interface's class triple, testing UFI, then bulk-only, then the flash
// IDs. Each accepted choice needs both bulk pipes and initializes the data-stage DPC with that
// transport's handler and the device as context.
NTSTATUS chooseTransport(DeviceObject* device) {
    DeviceExtension* ext = extensionOf(device);
    const UsbdInterfaceInformation* info = ext->interfaceInformation;
    bool bulkPipes = ext->bulkInPipe != kNoPipe && ext->bulkOutPipe != kNoPipe;
    bool massStorage = info->interfaceClass == USB_DEVICE_CLASS_STORAGE;
    if (massStorage && info->interfaceSubClass == 4 && info->interfaceProtocol == 0) {
        if (!bulkPipes)
            return STATUS_INSUFFICIENT_RESOURCES;
        ext->transport = Transport::Ufi;
        KeInitializeDpc(ext->dataStageCall, ufiDataStageCall, device);
        return STATUS_SUCCESS;
    }
    if (massStorage && (info->interfaceSubClass == 5 || info->interfaceSubClass == 6) &&
        info->interfaceProtocol == 0x50) {
        if (!bulkPipes)
            return STATUS_INSUFFICIENT_RESOURCES;
        ext->transport = Transport::BulkOnly;
        // Only bulk-only enables the device interface. A failure to enable it does not fail the
        // start; interface1Enabled records only a success.
        if (NT_SUCCESS(IoSetDeviceInterfaceState(&ext->interfaceName1, true))) {
            ext->interface1Enabled = 1;
        }
        KeInitializeDpc(ext->dataStageCall, bulkOnlyDataStageCall, device);
        return STATUS_SUCCESS;
    }
    if (hasFlashIdentifiers(ext)) {
        if (!bulkPipes)
            return STATUS_INSUFFICIENT_RESOURCES;
        ext->transport = Transport::VendorFlash;
        KeInitializeDpc(ext->dataStageCall, flashDataStageCall, device);
        // For the flash transport, the outcome of flashStartDevice decides the result. That call
        // reads the device information and the bad-block table.
        return flashStartDevice(ext);
    }
    // Any other interface ends here, even one that hasUsableInterface accepted.
    return STATUS_INSUFFICIENT_RESOURCES;
}

}  // namespace

// Steps run in dependency order: descriptors, interface check, configuration select, pipe roles,
// identity, then the transport choice that tests the roles. A failure returns at once with started
// still 0, and buffers already allocated stay in the extension until freeStartResources.
NTSTATUS runStartSequence(DeviceObject* device) {
    DeviceExtension* ext = extensionOf(device);
    ext->started = 0;
    ext->transport = Transport::None;
    // The data-stage DPC object must already exist, because chooseTransport initializes it in
    // place.
    if (ext->dataStageCall == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;

    NTSTATUS status = readDeviceDescriptor(ext);
    if (NT_SUCCESS(status))
        status = readConfigurationDescriptor(ext);
    if (!NT_SUCCESS(status))
        return status;
    if (!hasUsableInterface(ext))
        return STATUS_INSUFFICIENT_RESOURCES;
    status = selectConfiguration(ext);
    if (!NT_SUCCESS(status))
        return status;
    assignPipeRoles(ext);
    // Devices with the flash vendor and product IDs skip the product-string check.
    if (!hasFlashIdentifiers(ext)) {
        status = checkIdentity(ext);
        if (!NT_SUCCESS(status))
            return status;
    }
    status = chooseTransport(device);
    if (!NT_SUCCESS(status)) {
        ext->transport = Transport::None;
        return status;
    }
    // Registers stageTimer as the device's I/O timer. It only runs between the IoStartTimer and
    // IoStopTimer calls of the stage code.
    IoInitializeTimer(device, stageTimer, nullptr);
    ext->started = 1;
    return STATUS_SUCCESS;
}

// Selecting a null configuration returns the device to the unconfigured state. The URB is freed
// whatever the result.
NTSTATUS unconfigure(DeviceExtension* ext) {
    Urb* urb = static_cast<Urb*>(zeroedPool(sizeof(Urb)));
    if (urb == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    UsbBuildSelectConfigurationRequest(urb, urbLength(sizeof(UrbSelectConfiguration)), nullptr);
    NTSTATUS status = submitUrbAndWait(ext, urb);
    ExFreePool(urb);
    return status;
}

// Every field is nulled after it is freed, so a later start or a second call frees nothing twice.
// The three staging pointers point into the single staging block, so they are only cleared.
void freeStartResources(DeviceExtension* ext) {
    freeAndClear(ext->deviceDescriptor);
    freeAndClear(ext->configurationDescriptor);
    freeAndClear(ext->interfaceInformation);
    freeAndClear(ext->flash.extents);
    freeAndClear(ext->flash.staging);
    ext->flash.staging0 = ext->flash.staging1 = ext->flash.staging2 = nullptr;
}

}  // namespace vp::ubmass
