// Passing requests to the lower driver: at once, or waiting for the answer.
#include "driver_internal.h"

namespace vp::ubmass {

namespace {

// Stops completion so the IRP stays with forwardAndWait, which reads its status after the wait and
// leaves completing it to its caller.
NTSTATUS signalWhenDone(DeviceObject*, Irp*, void* event) {
    KeSetEvent(static_cast<Kevent*>(event), 0, false);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

}  // namespace

NTSTATUS passDown(DeviceExtension* ext, Irp* irp) {
    IoCopyCurrentIrpStackLocationToNext(irp);
    return IoCallDriver(ext->lowerDevice, irp);
}

NTSTATUS forwardAndWait(DeviceExtension* ext, Irp* irp) {
    Kevent done;
    KeInitializeEvent(&done, NotificationEvent, false);
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, signalWhenDone, &done, true, true, true);
    // It waits only on STATUS_PENDING; otherwise the routine has already run and the status is
    // final.
    if (IoCallDriver(ext->lowerDevice, irp) == STATUS_PENDING) {
        KeWaitForSingleObject(&done, Executive, KernelMode, false, nullptr);
    }
    return irp->ioStatus.status;
}

}  // namespace vp::ubmass
