// Plug and Play on the function device.
#include "driver_internal.h"

namespace vp::ubmass {

namespace {

NTSTATUS complete(Irp* irp, NTSTATUS status) {
    irp->ioStatus.status = status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS skipDown(DeviceExtension* ext, Irp* irp) {
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(ext->lowerDevice, irp);
}

// Lower drivers start first. The IRP comes back uncompleted from forwardAndWait and is completed
// here after a one-millisecond busy wait, whatever the start sequence returned.
NTSTATUS startDevice(DeviceObject* device, Irp* irp) {
    DeviceExtension* ext = extensionOf(device);
    NTSTATUS status = forwardAndWait(ext, irp);
    if (NT_SUCCESS(status))
        status = runStartSequence(device);
    KeStallExecutionProcessor(1000);
    return complete(irp, status);
}

NTSTATUS queryRemove(DeviceExtension* ext, Irp* irp) {
    // A device that never started goes down at once, without setting removePending or waiting.
    if (!ext->started)
        return skipDown(ext, irp);
    ext->removePending = 1;
    // Wait until only the device's own count is left: this request's count
    // is given back for the wait and taken again afterwards.
    releaseOutstanding(ext);
    KeWaitForSingleObject(&ext->removeEvent, Executive, KernelMode, false, nullptr);
    // Taken again so the release at the end of dispatchPnp stays balanced.
    acquireOutstanding(ext);
    return passDown(ext, irp);
}

// Frees what the function device owns, then the device itself.
NTSTATUS removeDevice(DeviceObject* device, Irp* irp) {
    DeviceExtension* ext = extensionOf(device);
    // Gives back the count dispatchPnp took, since dispatchPnp returns here without releasing.
    releaseOutstanding(ext);
    // Set before passing down so the port interface refuses later requests.
    ext->removed = 1;
    NTSTATUS status = passDown(ext, irp);
    // Drops the device's own count. The wait then lasts until every request in progress has
    // released, so nothing below is freed while in use.
    releaseOutstanding(ext);
    KeWaitForSingleObject(&ext->idleEvent, Executive, KernelMode, false, nullptr);

    freeStartResources(ext);
    if (ext->dataStageCall != nullptr) {
        KeRemoveQueueDpc(ext->dataStageCall);
        ExFreePool(ext->dataStageCall);
        ext->dataStageCall = nullptr;
    }
    freeDeviceTableSlot(device);
    RtlFreeUnicodeString(&ext->interfaceName1);
    RtlFreeUnicodeString(&ext->interfaceName2);
    IoDetachDevice(ext->lowerDevice);
    IoDeleteDevice(device);
    return status;
}

NTSTATUS stopDevice(DeviceExtension* ext, Irp* irp) {
    // started is cleared only when unconfigure succeeds, but the interfaces are disabled and
    // stopPending is cleared either way. A failure completes the IRP here instead of passing it
    // down.
    NTSTATUS status = unconfigure(ext);
    if (NT_SUCCESS(status))
        ext->started = 0;
    IoSetDeviceInterfaceState(&ext->interfaceName2, false);
    if (ext->interface1Enabled) {
        IoSetDeviceInterfaceState(&ext->interfaceName1, false);
        ext->interface1Enabled = 0;
    }
    ext->stopPending = 0;
    if (!NT_SUCCESS(status))
        return complete(irp, status);
    return passDown(ext, irp);
}

NTSTATUS surpriseRemoval(DeviceExtension* ext, Irp* irp) {
    // The request's own count is given back here; the device's count stays
    // until the remove request.
    releaseOutstanding(ext);
    // Makes the port interface refuse later requests.
    ext->removed = 1;
    return passDown(ext, irp);
}

}  // namespace

NTSTATUS dispatchPnp(DeviceObject* device, Irp* irp) {
    DeviceExtension* ext = extensionOf(device);
    IoStackLocation* location = IoGetCurrentIrpStackLocation(irp);
    // Every minor function takes a count here; remove and surprise removal return early because
    // their handlers have already given it back.
    acquireOutstanding(ext);
    NTSTATUS status;
    switch (location->minorFunction) {
        case IRP_MN_START_DEVICE:
            status = startDevice(device, irp);
            break;
        case IRP_MN_QUERY_REMOVE_DEVICE:
            status = queryRemove(ext, irp);
            break;
        case IRP_MN_REMOVE_DEVICE:
            return removeDevice(device, irp);
        case IRP_MN_SURPRISE_REMOVAL:
            return surpriseRemoval(ext, irp);
        case IRP_MN_CANCEL_REMOVE_DEVICE:
            // The pending flags change only on a started device, as in queryRemove.
            if (ext->started)
                ext->removePending = 0;
            status = passDown(ext, irp);
            break;
        case IRP_MN_STOP_DEVICE:
            status = stopDevice(ext, irp);
            break;
        case IRP_MN_QUERY_STOP_DEVICE:
            if (ext->started)
                ext->stopPending = 1;
            status = passDown(ext, irp);
            break;
        case IRP_MN_CANCEL_STOP_DEVICE:
            if (ext->started)
                ext->stopPending = 0;
            status = passDown(ext, irp);
            break;
        case IRP_MN_QUERY_DEVICE_RELATIONS:
            // Only bus relations are answered here; other relation types are skipped down
            // untouched.
            if (location->parameters.queryDeviceRelations.type == BusRelations) {
                status = answerBusRelations(device, irp);
            } else {
                status = skipDown(ext, irp);
            }
            break;
        default:
            status = passDown(ext, irp);
            break;
    }
    releaseOutstanding(ext);
    return status;
}

}  // namespace vp::ubmass
