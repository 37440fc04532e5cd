// The power manager: device power requests on behalf of a driver.
#include "kernel_internal.h"
#include "wdm/po.h"

namespace vp::wdm {

// Builds a power IRP sized for the top of the device's stack, sends it there and returns
// STATUS_PENDING whenever allocation succeeds; the outcome reaches the caller only through
// `completion`.
NTSTATUS PoRequestPowerIrp(DeviceObject* physicalDevice, std::uint8_t minorFunction,
                           PowerState state, RequestPowerComplete completion, void* context,
                           Irp** result) {
    DeviceObject* top = IoGetAttachedDevice(physicalDevice);
    Irp* irp = IoAllocateIrp(top->stackSize, false);
    if (irp == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    // Preset before any driver sees the IRP, so whatever status is left in the block when it
    // completes is what `completion` receives.
    irp->ioStatus.status = STATUS_NOT_SUPPORTED;
    IoStackLocation* next = IoGetNextIrpStackLocation(irp);
    next->majorFunction = IRP_MJ_POWER;
    next->minorFunction = minorFunction;
    next->parameters.power.type = DevicePowerStateType;
    next->parameters.power.state = state;
    next->parameters.waitWake.powerState = state.systemState();
    // The status block is copied out before IoFreeIrp, because `done` must not be read once freed;
    // `completion` gets a pointer to that copy, which lives only for the call.
    irp->ioManagerCompletion = [=](Irp* done) {
        IoStatusBlock status = done->ioStatus;
        IoFreeIrp(done);
        if (completion != nullptr)
            completion(physicalDevice, minorFunction, state, context, &status);
    };
    if (result != nullptr)
        *result = irp;
    IoCallDriver(top, irp);
    return STATUS_PENDING;
}

void PoStartNextPowerIrp(Irp*) {}

NTSTATUS PoCallDriver(DeviceObject* device, Irp* irp) {
    return IoCallDriver(device, irp);
}

// Records nothing and hands back the state it was given.
PowerState PoSetPowerState(DeviceObject*, PowerStateType, PowerState state) {
    return state;
}

}  // namespace vp::wdm
