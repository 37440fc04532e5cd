// What the system and applications know of the UBMass98 driver besides the
// port interface: its entry point, device-control codes, interface classes
// and the identifiers of the vendor flash devices it serves.
#pragma once

#include <cstdint>

#include "ubmass98/varon_ub.h"
#include "wdm/objects.h"

extern "C" vp::wdm::NTSTATUS DriverEntry(vp::wdm::DriverObject* driver,
                                         vp::wdm::UnicodeString* registryPath);

namespace vp::ubmass {

// Application device-control codes (disk device type, functions 0xFF8-0xFFF).
constexpr std::uint32_t IOCTL_UBMASS_READ_DEVICE_INFO = 0x73FE0;  // vendor request 0x10
constexpr std::uint32_t IOCTL_UBMASS_READ_DESCRIPTORS = 0x73FE4;  // stored descriptors
constexpr std::uint32_t IOCTL_UBMASS_OPEN_BRACKET = 0x73FE8;      // vendor request 0x20, value 0
constexpr std::uint32_t IOCTL_UBMASS_CLOSE_BRACKET = 0x73FEC;     // vendor request 0x20, value 1
constexpr std::uint32_t IOCTL_UBMASS_BRACKETED_COMMAND_DIRECT = 0x73FF1;
constexpr std::uint32_t IOCTL_UBMASS_COMMAND_DIRECT = 0x73FF5;
constexpr std::uint32_t IOCTL_UBMASS_BRACKETED_COMMAND = 0x73FF8;
constexpr std::uint32_t IOCTL_UBMASS_COMMAND = 0x73FFC;

// The header that opens an application command buffer, laid out like a
// Bulk-Only command wrapper; the data follow it.
constexpr std::uint32_t kCommandHeaderLength = 31;

// Device interface classes: 1 is enabled for Bulk-Only devices at start,
// 2 by the port component through the device information call.
constexpr vp::wdm::Guid kInterfaceClass1 = {
    0xE3516DCD, 0xACBD, 0x4A59, {0x8C, 0xB8, 0x98, 0x19, 0xDF, 0xF8, 0xB4, 0x5D}};
constexpr vp::wdm::Guid kInterfaceClass2 = {
    0x1D098707, 0x922F, 0x4CFB, {0x8E, 0x98, 0xBB, 0x4F, 0xE3, 0x1C, 0xA9, 0x36}};
// The bus type the child disk device reports.
constexpr vp::wdm::Guid kChildBusType = {
    0x842AA271, 0x456C, 0x4F5C, {0xB7, 0xC9, 0x86, 0x66, 0xD6, 0x26, 0xD3, 0x1F}};

// Vendor flash devices are recognised by these device-descriptor identifiers.
constexpr std::uint16_t kFlashVendorId = 0xF1A5;
constexpr std::uint16_t kFlashProductId = 0x0098;

// The product string every other device must carry in string descriptor 2.
constexpr char16_t kExpectedProduct[] = u"Voice Parlex!   ";

}  // namespace vp::ubmass
