// USB as a function driver sees it: the standard descriptors (laid out as on
// the wire), the USB request blocks it submits to the bus driver, their
// status codes, and helpers that fill the common request blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wdm/objects.h"

namespace vp::wdm {

// Descriptor types and the device class this driver serves.
constexpr std::uint8_t USB_DEVICE_DESCRIPTOR_TYPE = 1;
constexpr std::uint8_t USB_CONFIGURATION_DESCRIPTOR_TYPE = 2;
constexpr std::uint8_t USB_STRING_DESCRIPTOR_TYPE = 3;
constexpr std::uint8_t USB_INTERFACE_DESCRIPTOR_TYPE = 4;
constexpr std::uint8_t USB_ENDPOINT_DESCRIPTOR_TYPE = 5;
constexpr std::uint8_t USB_DEVICE_CLASS_STORAGE = 8;
constexpr std::uint8_t USB_ENDPOINT_DIRECTION_IN = 0x80;
constexpr std::uint8_t USB_ENDPOINT_TYPE_MASK = 0x03;
constexpr std::uint8_t USB_ENDPOINT_TYPE_BULK = 2;
constexpr std::uint8_t USB_ENDPOINT_TYPE_INTERRUPT = 3;

#pragma pack(push, 1)
struct UsbDeviceDescriptor {
    std::uint8_t bLength;
    std::uint8_t bDescriptorType;
    std::uint16_t bcdUSB;
    std::uint8_t bDeviceClass;
    std::uint8_t bDeviceSubClass;
    std::uint8_t bDeviceProtocol;
    std::uint8_t bMaxPacketSize0;
    std::uint16_t idVendor;
    std::uint16_t idProduct;
    std::uint16_t bcdDevice;
    std::uint8_t iManufacturer;
    std::uint8_t iProduct;
    std::uint8_t iSerialNumber;
    std::uint8_t bNumConfigurations;
};
struct UsbConfigurationDescriptor {
    std::uint8_t bLength;
    std::uint8_t bDescriptorType;
    std::uint16_t wTotalLength;
    std::uint8_t bNumInterfaces;
    std::uint8_t bConfigurationValue;
    std::uint8_t iConfiguration;
    std::uint8_t bmAttributes;
    std::uint8_t maxPower;
};
struct UsbInterfaceDescriptor {
    std::uint8_t bLength;
    std::uint8_t bDescriptorType;
    std::uint8_t bInterfaceNumber;
    std::uint8_t bAlternateSetting;
    std::uint8_t bNumEndpoints;
    std::uint8_t bInterfaceClass;
    std::uint8_t bInterfaceSubClass;
    std::uint8_t bInterfaceProtocol;
    std::uint8_t iInterface;
};
struct UsbEndpointDescriptor {
    std::uint8_t bLength;
    std::uint8_t bDescriptorType;
    std::uint8_t bEndpointAddress;
    std::uint8_t bmAttributes;
    std::uint16_t wMaxPacketSize;
    std::uint8_t bInterval;
};
#pragma pack(pop)
static_assert(sizeof(UsbDeviceDescriptor) == 18);
static_assert(sizeof(UsbConfigurationDescriptor) == 9);
static_assert(sizeof(UsbInterfaceDescriptor) == 9);
static_assert(sizeof(UsbEndpointDescriptor) == 7);

// The internal device-control request that carries a USB request block in
// the next stack location's first argument.
constexpr std::uint32_t IOCTL_INTERNAL_USB_SUBMIT_URB =
    ctlCode(FILE_DEVICE_USB, 0, METHOD_NEITHER, FILE_ANY_ACCESS);

// USB request block functions.
constexpr std::uint16_t URB_FUNCTION_SELECT_CONFIGURATION = 0x0000;
constexpr std::uint16_t URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER = 0x0009;
constexpr std::uint16_t URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE = 0x000B;
constexpr std::uint16_t URB_FUNCTION_VENDOR_DEVICE = 0x0017;
constexpr std::uint16_t URB_FUNCTION_VENDOR_INTERFACE = 0x0018;
constexpr std::uint16_t URB_FUNCTION_VENDOR_ENDPOINT = 0x0019;
constexpr std::uint16_t URB_FUNCTION_CLASS_DEVICE = 0x001A;
constexpr std::uint16_t URB_FUNCTION_CLASS_INTERFACE = 0x001B;
constexpr std::uint16_t URB_FUNCTION_CLASS_ENDPOINT = 0x001C;
constexpr std::uint16_t URB_FUNCTION_RESET_PIPE = 0x001E;

// USB status codes: the top two bits are the state (00 success, 01 pending,
// 11 error that halted or cancelled the endpoint, 10 other error).
using UsbdStatus = std::uint32_t;
constexpr UsbdStatus USBD_STATUS_SUCCESS = 0x00000000;
constexpr UsbdStatus USBD_STATUS_PENDING = 0x40000000;
constexpr UsbdStatus USBD_STATUS_STALL_PID = 0xC0000004;
constexpr UsbdStatus USBD_STATUS_DEV_NOT_RESPONDING = 0xC0000005;
constexpr UsbdStatus USBD_STATUS_DATA_OVERRUN = 0xC0000008;
constexpr UsbdStatus USBD_STATUS_DATA_UNDERRUN = 0xC0000009;
constexpr UsbdStatus USBD_STATUS_ENDPOINT_HALTED = 0xC0000030;
constexpr UsbdStatus USBD_STATUS_DEVICE_GONE = 0xC0007000;
constexpr UsbdStatus USBD_STATUS_CANCELED = 0xC0010000;
constexpr UsbdStatus USBD_STATUS_NO_MEMORY = 0x80000100;
constexpr UsbdStatus USBD_STATUS_INVALID_URB_FUNCTION = 0x80000200;
constexpr UsbdStatus USBD_STATUS_INVALID_PARAMETER = 0x80000300;
constexpr UsbdStatus USBD_STATUS_INVALID_PIPE_HANDLE = 0x80000600;
constexpr UsbdStatus USBD_STATUS_INVALID_CONFIGURATION_DESCRIPTOR = 0x80000700;
constexpr bool USBD_SUCCESS(UsbdStatus s) {
    return (s >> 30) == 0;
}
constexpr bool USBD_HALTED(UsbdStatus s) {
    return (s & 0xC0000000u) == 0xC0000000u;
}

// Transfer flags.
constexpr std::uint32_t USBD_TRANSFER_DIRECTION_OUT = 0;
constexpr std::uint32_t USBD_TRANSFER_DIRECTION_IN = 1;
constexpr std::uint32_t USBD_SHORT_TRANSFER_OK = 2;

enum UsbdPipeType : std::int32_t {
    UsbdPipeTypeControl = 0,
    UsbdPipeTypeIsochronous = 1,
    UsbdPipeTypeBulk = 2,
    UsbdPipeTypeInterrupt = 3,
};

using UsbdPipeHandle = void*;
using UsbdConfigurationHandle = void*;
using UsbdInterfaceHandle = void*;

struct UsbdPipeInformation {
    std::uint16_t maximumPacketSize;
    std::uint8_t endpointAddress;
    std::uint8_t interval;
    UsbdPipeType pipeType;
    UsbdPipeHandle pipeHandle;
    std::uint32_t maximumTransferSize;
    std::uint32_t pipeFlags;
};

// One interface of a configuration request; `length` covers the pipe table
// that follows, which holds `numberOfPipes` entries.
struct UsbdInterfaceInformation {
    std::uint16_t length;
    std::uint8_t interfaceNumber;
    std::uint8_t alternateSetting;
    std::uint8_t interfaceClass;
    std::uint8_t interfaceSubClass;
    std::uint8_t interfaceProtocol;
    std::uint8_t reserved;
    UsbdInterfaceHandle interfaceHandle;
    std::uint32_t numberOfPipes;
    UsbdPipeInformation pipes[1];
};
constexpr std::size_t interfaceInformationSize(std::uint32_t pipes) {
    return sizeof(UsbdInterfaceInformation) +
           (pipes > 1 ? pipes - 1 : 0) * sizeof(UsbdPipeInformation);
}
// The k-th entry of the pipe table that follows the interface record.
inline UsbdPipeInformation* pipeAt(UsbdInterfaceInformation* info, std::uint32_t k) {
    UsbdPipeInformation* table = info->pipes;
    return table + k;
}

struct UrbHeader {
    std::uint16_t length;  // bytes of the whole request block
    std::uint16_t function;
    UsbdStatus status;
    void* usbdDeviceHandle;
    std::uint32_t usbdFlags;
};

struct UrbSelectConfiguration {
    UsbConfigurationDescriptor* configurationDescriptor;  // null: unconfigure
    UsbdConfigurationHandle configurationHandle;
    UsbdInterfaceInformation interface;  // as many as the request's length holds
};

struct UrbPipeRequest {
    UsbdPipeHandle pipeHandle;
    std::uint32_t reserved;
};

struct UrbBulkOrInterruptTransfer {
    UsbdPipeHandle pipeHandle;
    std::uint32_t transferFlags;
    std::uint32_t transferBufferLength;  // in: bytes asked for; out: bytes moved
    void* transferBuffer;
    Mdl* transferBufferMdl;
};

struct UrbControlDescriptorRequest {
    std::uint32_t transferBufferLength;
    void* transferBuffer;
    Mdl* transferBufferMdl;
    std::uint8_t index;
    std::uint8_t descriptorType;
    std::uint16_t languageId;
};

struct UrbControlVendorOrClassRequest {
    std::uint32_t transferFlags;
    std::uint32_t transferBufferLength;
    void* transferBuffer;
    Mdl* transferBufferMdl;
    std::uint8_t requestTypeReservedBits;
    std::uint8_t request;
    std::uint16_t value;
    std::uint16_t index;
};

// A USB request block: the header, then the body its function names.
struct Urb {
    UrbHeader hdr;
    union {
        UrbSelectConfiguration selectConfiguration;
        UrbPipeRequest pipeRequest;
        UrbBulkOrInterruptTransfer bulkOrInterruptTransfer;
        UrbControlDescriptorRequest controlDescriptorRequest;
        UrbControlVendorOrClassRequest controlVendorClassRequest;
    };
};

constexpr std::uint16_t urbLength(std::size_t bodySize) {
    return static_cast<std::uint16_t>(offsetof(Urb, selectConfiguration) + bodySize);
}

// Fillers for the common request blocks (the request block must be zeroed or
// reused for the same purpose).
void UsbBuildGetDescriptorRequest(Urb* urb, std::uint8_t descriptorType, std::uint8_t index,
                                  std::uint16_t languageId, void* buffer, Mdl* mdl,
                                  std::uint32_t bufferLength);
void UsbBuildInterruptOrBulkTransferRequest(Urb* urb, UsbdPipeHandle pipe, void* buffer, Mdl* mdl,
                                            std::uint32_t bufferLength,
                                            std::uint32_t transferFlags);
void UsbBuildVendorRequest(Urb* urb, std::uint16_t function, std::uint32_t transferFlags,
                           std::uint8_t reservedBits, std::uint8_t request, std::uint16_t value,
                           std::uint16_t index, void* buffer, Mdl* mdl, std::uint32_t bufferLength);
void UsbBuildPipeRequest(Urb* urb, std::uint16_t function, UsbdPipeHandle pipe);
void UsbBuildSelectConfigurationRequest(Urb* urb, std::uint16_t length,
                                        UsbConfigurationDescriptor* configuration);

}  // namespace vp::wdm
