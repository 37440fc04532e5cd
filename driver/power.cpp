// Power on the function device: system requests become device requests
// through the power manager; device requests record the new state.
#include "driver_internal.h"

namespace vp::ubmass {

namespace {

NTSTATUS complete(Irp* irp, NTSTATUS status) {
    irp->ioStatus.status = status;
    // Lets the power manager send the next power IRP before this one completes.
    PoStartNextPowerIrp(irp);
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS forwardPower(DeviceExtension* ext, Irp* irp) {
    PoStartNextPowerIrp(irp);
    IoCopyCurrentIrpStackLocationToNext(irp);
    return PoCallDriver(ext->lowerDevice, irp);
}

// The device request asked for a system request has completed: the held
// system request goes down now.
void devicePowerDone(DeviceObject*, std::uint8_t, PowerState, void* context, IoStatusBlock*) {
    auto* device = static_cast<DeviceObject*>(context);
    DeviceExtension* ext = extensionOf(device);
    Irp* system = ext->pendingSystemPowerRequest;
    // Cleared before forwarding so that setSystemPower's failure path, which checks this field,
    // cannot forward the same request a second time. The release gives back dispatchPower's count.
    ext->pendingSystemPowerRequest = nullptr;
    if (system != nullptr) {
        forwardPower(ext, system);
        releaseOutstanding(ext);
    }
}

NTSTATUS setSystemPower(DeviceObject* device, Irp* irp) {
    DeviceExtension* ext = extensionOf(device);
    SystemPowerState system =
        IoGetCurrentIrpStackLocation(irp)->parameters.power.state.systemState();
    DevicePowerState wanted;
    // While a wait-wake is armed, the capability table's deviceState[system] chooses the device
    // state; otherwise the working state means D0 and every other state means D3.
    if (ext->waitWakeArmed && system > PowerSystemUnspecified && system < PowerSystemMaximum) {
        wanted = ext->capabilities.deviceState[system];
    } else {
        wanted = system == PowerSystemWorking ? PowerDeviceD0 : PowerDeviceD3;
    }
    // No device change is needed, so the system request goes straight down.
    if (wanted == ext->devicePowerState) {
        NTSTATUS status = forwardPower(ext, irp);
        releaseOutstanding(ext);
        return status;
    }
    // The request is held pending until devicePowerDone forwards it, and STATUS_PENDING is
    // returned whatever PoRequestPowerIrp gives.
    IoMarkIrpPending(irp);
    ext->pendingSystemPowerRequest = irp;
    NTSTATUS status =
        PoRequestPowerIrp(ext->physicalDevice, IRP_MN_SET_POWER, PowerState::ofDevice(wanted),
                          devicePowerDone, device, nullptr);
    // If the device request could not be issued and the callback has not taken the IRP, it is
    // forwarded here instead.
    if (!NT_SUCCESS(status) && ext->pendingSystemPowerRequest == irp) {
        ext->pendingSystemPowerRequest = nullptr;
        forwardPower(ext, irp);
        releaseOutstanding(ext);
    }
    return STATUS_PENDING;
}

NTSTATUS poweredUp(DeviceObject* device, Irp* irp, void*) {
    DeviceExtension* ext = extensionOf(device);
    if (irp->pendingReturned)
        IoMarkIrpPending(irp);
    // D0 is recorded only once the lower drivers have finished powering up, and the count held
    // since dispatchPower is released here.
    ext->devicePowerState = PowerDeviceD0;
    irp->ioStatus.status = STATUS_SUCCESS;
    releaseOutstanding(ext);
    return STATUS_SUCCESS;
}

NTSTATUS setDevicePower(DeviceObject* device, Irp* irp) {
    DeviceExtension* ext = extensionOf(device);
    DevicePowerState state =
        IoGetCurrentIrpStackLocation(irp)->parameters.power.state.deviceState();
    if (state == PowerDeviceD0) {
        PoStartNextPowerIrp(irp);
        IoCopyCurrentIrpStackLocationToNext(irp);
        IoSetCompletionRoutine(irp, poweredUp, nullptr, true, true, true);
        return PoCallDriver(ext->lowerDevice, irp);
    }
    // Lower states are recorded before passing down, the reverse of the order used for D0.
    ext->devicePowerState = state;
    NTSTATUS status = forwardPower(ext, irp);
    releaseOutstanding(ext);
    return status;
}

NTSTATUS waitWake(DeviceExtension* ext, Irp* irp) {
    // Refused at D0, and whenever deviceWake is numerically greater than the current state:
    // deviceWake D2 at D3 arms, while D3 at D2 does not.
    if (ext->devicePowerState == PowerDeviceD0 ||
        ext->capabilities.deviceWake > ext->devicePowerState) {
        NTSTATUS status = complete(irp, STATUS_INVALID_DEVICE_STATE);
        releaseOutstanding(ext);
        return status;
    }
    // Set while the wait-wake IRP is down, so setSystemPower maps states through the capability
    // table. forwardAndWait returns the IRP uncompleted, so it is completed here.
    ext->waitWakeArmed = 1;
    PoStartNextPowerIrp(irp);
    NTSTATUS status = forwardAndWait(ext, irp);
    ext->waitWakeArmed = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    releaseOutstanding(ext);
    return status;
}

}  // namespace

NTSTATUS dispatchPower(DeviceObject* device, Irp* irp) {
    DeviceExtension* ext = extensionOf(device);
    IoStackLocation* location = IoGetCurrentIrpStackLocation(irp);
    // Each branch gives this count back, either directly or, for held and D0 requests, in
    // devicePowerDone or poweredUp.
    acquireOutstanding(ext);
    if (location->minorFunction == IRP_MN_WAIT_WAKE)
        return waitWake(ext, irp);
    if (location->minorFunction == IRP_MN_SET_POWER) {
        if (location->parameters.power.type == SystemPowerStateType)
            return setSystemPower(device, irp);
        return setDevicePower(device, irp);
    }
    NTSTATUS status = forwardPower(ext, irp);
    releaseOutstanding(ext);
    return status;
}

}  // namespace vp::ubmass
