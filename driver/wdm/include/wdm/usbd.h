// The USB driver interface's helper calls.
#pragma once

#include <cstdint>

#include "wdm/usb.h"

namespace vp::wdm {

struct UsbdVersionInformation {
    std::uint32_t usbdiVersion;
    std::uint32_t supportedUsbVersion;
};

void USBD_GetUSBDIVersion(UsbdVersionInformation* version);

// Finds the first interface descriptor at or after `start` that matches every
// given field; -1 matches anything. The walk stays inside wTotalLength and
// stops at a descriptor whose length is impossible.
UsbInterfaceDescriptor* USBD_ParseConfigurationDescriptorEx(
    UsbConfigurationDescriptor* configuration, void* start, std::int32_t interfaceNumber,
    std::int32_t alternateSetting, std::int32_t interfaceClass, std::int32_t interfaceSubClass,
    std::int32_t interfaceProtocol);

// Builds a select-configuration request for the default setting of every
// interface in the configuration, in non-paged pool (free with ExFreePool);
// `length` receives its size. Null when the configuration holds no interface
// or memory is short.
Urb* USBD_CreateConfigurationRequest(UsbConfigurationDescriptor* configuration,
                                     std::uint16_t* length);

// The first interface record of a select-configuration request, and the one after `info`.
UsbdInterfaceInformation* firstInterfaceOf(Urb* selectConfiguration);
UsbdInterfaceInformation* nextInterfaceOf(Urb* selectConfiguration, UsbdInterfaceInformation* info);

}  // namespace vp::wdm
