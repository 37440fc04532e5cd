// The power manager's calls.
#pragma once

#include "wdm/objects.h"

namespace vp::wdm {

using RequestPowerComplete = void (*)(DeviceObject* device, std::uint8_t minorFunction,
                                      PowerState state, void* context, IoStatusBlock* ioStatus);

// Builds a power request and sends it to the top of the stack that `physicalDevice`
// belongs to; `completion` runs when it has been completed.
NTSTATUS PoRequestPowerIrp(DeviceObject* physicalDevice, std::uint8_t minorFunction,
                           PowerState state, RequestPowerComplete completion, void* context,
                           Irp** irp);
void PoStartNextPowerIrp(Irp* irp);
NTSTATUS PoCallDriver(DeviceObject* device, Irp* irp);
PowerState PoSetPowerState(DeviceObject* device, PowerStateType type, PowerState state);

}  // namespace vp::wdm
