// Small value types shared by every part of the kernel layer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wdm/status.h"

namespace vp::wdm {

using KIRQL = std::uint8_t;
constexpr KIRQL PASSIVE_LEVEL = 0;
constexpr KIRQL APC_LEVEL = 1;
constexpr KIRQL DISPATCH_LEVEL = 2;

struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];

    friend bool operator==(const Guid& a, const Guid& b) {
        if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
            return false;
        for (int i = 0; i < 8; ++i) {
            if (a.data4[i] != b.data4[i])
                return false;
        }
        return true;
    }
};

// A counted wide string: `length` and `maximumLength` are in bytes.
struct UnicodeString {
    std::uint16_t length = 0;
    std::uint16_t maximumLength = 0;
    char16_t* buffer = nullptr;
};

struct IoStatusBlock {
    NTSTATUS status = STATUS_SUCCESS;
    std::uintptr_t information = 0;
};

enum SystemPowerState : std::int32_t {
    PowerSystemUnspecified = 0,
    PowerSystemWorking = 1,
    PowerSystemSleeping1 = 2,
    PowerSystemSleeping2 = 3,
    PowerSystemSleeping3 = 4,
    PowerSystemHibernate = 5,
    PowerSystemShutdown = 6,
    PowerSystemMaximum = 7,
};

enum DevicePowerState : std::int32_t {
    PowerDeviceUnspecified = 0,
    PowerDeviceD0 = 1,
    PowerDeviceD1 = 2,
    PowerDeviceD2 = 3,
    PowerDeviceD3 = 4,
    PowerDeviceMaximum = 5,
};

enum PowerStateType : std::int32_t { SystemPowerStateType = 0, DevicePowerStateType = 1 };

// Either a system or a device power state, told apart by the accompanying PowerStateType.
struct PowerState {
    std::int32_t value = 0;
    SystemPowerState systemState() const { return static_cast<SystemPowerState>(value); }
    DevicePowerState deviceState() const { return static_cast<DevicePowerState>(value); }
    static PowerState ofSystem(SystemPowerState s) { return PowerState{s}; }
    static PowerState ofDevice(DevicePowerState d) { return PowerState{d}; }
};

// Builds a pool tag from its four characters as they read in a pool dump ("Wdm ").
constexpr std::uint32_t poolTag(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

}  // namespace vp::wdm
