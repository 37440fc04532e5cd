// Talking to the USB stack: synchronous requests for the start sequence and
// pipe resets, and the asynchronous stage machinery that carries port and
// application requests (completion routine, data-stage DPC, one-second
// time-out, pipe-reset work item, device lock).
#include <cstring>

#include "driver_internal.h"

namespace vp::ubmass {

namespace {

constexpr std::int64_t kSynchronousTimeout = -5 * 10'000'000LL;  // 5 s in 100 ns units, relative
// stageTimer cancels the stage IRP once the tick count on entry has reached this value. That
// happens on the 41st call after the count was last reset.
constexpr std::uint8_t kTimeoutTicks = 40;

// Completion routine for synchronous submits. It signals the waiter and stops further completion
// processing, so the caller still owns the IRP and frees it.
NTSTATUS signalWhenDone(DeviceObject*, Irp*, void* event) {
    KeSetEvent(static_cast<Kevent*>(event), 0, false);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// The lower driver sees an internal device control carrying the URB as argument1.
void prepareSubmit(Irp* irp, Urb* urb) {
    IoStackLocation* next = IoGetNextIrpStackLocation(irp);
    next->majorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->parameters.deviceIoControl.ioControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->parameters.others.argument1 = urb;
}

// Each URB type keeps its transfer length in its own member, so the member is chosen by function.
// Functions not listed report 0 bytes.
std::uint32_t transferredBy(const Urb* urb) {
    switch (urb->hdr.function) {
        case URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER:
            return urb->bulkOrInterruptTransfer.transferBufferLength;
        case URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE:
            return urb->controlDescriptorRequest.transferBufferLength;
        case URB_FUNCTION_VENDOR_DEVICE:
        case URB_FUNCTION_VENDOR_INTERFACE:
        case URB_FUNCTION_VENDOR_ENDPOINT:
        case URB_FUNCTION_CLASS_DEVICE:
        case URB_FUNCTION_CLASS_INTERFACE:
        case URB_FUNCTION_CLASS_ENDPOINT:
            return urb->controlVendorClassRequest.transferBufferLength;
        default:
            return 0;
    }
}

// Application sequences go to their own handler first; port sequences are dispatched by transport.
// Any transport other than UFI or flash, including None, falls to bulk-only.
void finishFailedStage(DeviceObject* device, const StageOutcome& outcome) {
    DeviceExtension* ext = extensionOf(device);
    if (ext->sequence == Sequence::Application)
        return applicationFailed(device, outcome);
    switch (ext->transport) {
        case Transport::Ufi:
            return ufiFailed(device, outcome);
        case Transport::VendorFlash:
            return flashFailed(device, outcome);
        default:
            return bulkOnlyFailed(device, outcome);
    }
}

// Uses the same dispatch as finishFailedStage, but for the result of every completed stage,
// whether it succeeded or failed.
void routeStage(DeviceObject* device, const StageOutcome& outcome) {
    DeviceExtension* ext = extensionOf(device);
    if (ext->sequence == Sequence::Application)
        return applicationStageDone(device, outcome);
    switch (ext->transport) {
        case Transport::Ufi:
            return ufiStageDone(device, outcome);
        case Transport::VendorFlash:
            return flashStageDone(device, outcome);
        default:
            return bulkOnlyStageDone(device, outcome);
    }
}

// The timer is stopped and the ticks cleared before routing, so a late tick cannot count against
// the next stage the handler may send. The outcome is captured first because the handler may
// rebuild the shared URB. The IRP stays owned by the driver for reuse.
NTSTATUS stageCompletion(DeviceObject*, Irp* irp, void* context) {
    auto* device = static_cast<DeviceObject*>(context);
    DeviceExtension* ext = extensionOf(device);
    IoStopTimer(device);
    ext->timerTicks = 0;
    StageOutcome outcome{irp->ioStatus.status, ext->currentTransferBlock->hdr.status,
                         transferredBy(ext->currentTransferBlock)};
    routeStage(device, outcome);
    // Released only after routing, so the count stays held while the handler runs or queues the
    // next stage.
    releaseOutstanding(ext);  // the stage's own count
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// Runs at PASSIVE_LEVEL: resets the pipe of the failed stage, then ends the sequence.
void resetPipeWork(DeviceObject* device, void*) {
    // The reset's status is ignored. The work item is freed and the recovery fields are cleared
    // before the failure handler runs with the saved outcome.
    DeviceExtension* ext = extensionOf(device);
    resetPipe(ext, ext->recoveryPipe);
    IoFreeWorkItem(ext->workItem);
    ext->workItem = nullptr;
    ext->recoveryPipe = kNoPipe;
    finishFailedStage(device, ext->failedStage);
}

}  // namespace

// Waits up to five seconds. On time-out it cancels the IRP and then waits without limit, so the
// IRP has always completed before IoFreeIrp. Only the IRP status is returned; the URB status stays
// in the URB.
NTSTATUS submitUrbAndWait(DeviceExtension* ext, Urb* urb) {
    Irp* irp = IoAllocateIrp(ext->lowerDevice->stackSize, false);
    if (irp == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    Kevent done;
    KeInitializeEvent(&done, NotificationEvent, false);
    prepareSubmit(irp, urb);
    IoSetCompletionRoutine(irp, signalWhenDone, &done, true, true, true);
    // Any other return means the completion routine has already signalled, so there is nothing to
    // wait for.
    if (IoCallDriver(ext->lowerDevice, irp) == STATUS_PENDING) {
        std::int64_t timeout = kSynchronousTimeout;
        if (KeWaitForSingleObject(&done, Executive, KernelMode, false, &timeout) ==
            STATUS_TIMEOUT) {
            IoCancelIrp(irp);
            KeWaitForSingleObject(&done, Executive, KernelMode, false, nullptr);
        }
    }
    NTSTATUS status = irp->ioStatus.status;
    IoFreeIrp(irp);
    return status;
}

UsbdPipeHandle pipeHandle(DeviceExtension* ext, std::uint32_t pipeIndex) {
    UsbdInterfaceInformation* info = ext->interfaceInformation;
    // Returns null when there is no interface information or the index lies past the pipe array.
    if (info == nullptr || pipeIndex >= info->numberOfPipes)
        return nullptr;
    return pipeAt(info, pipeIndex)->pipeHandle;
}

NTSTATUS resetPipe(DeviceExtension* ext, std::uint32_t pipeIndex) {
    auto* urb = static_cast<Urb*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(Urb), kPoolTag));
    if (urb == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memset(static_cast<void*>(urb), 0, sizeof(Urb));
    UsbBuildPipeRequest(urb, URB_FUNCTION_RESET_PIPE, pipeHandle(ext, pipeIndex));
    NTSTATUS status = submitUrbAndWait(ext, urb);
    ExFreePool(urb);
    return status;
}

// The IRP and URB are allocated together. If either fails, both are released and nothing is
// stored, so the extension holds both or neither until freeTransfer in endSequence.
bool allocateTransfer(DeviceExtension* ext) {
    Irp* irp = IoAllocateIrp(ext->lowerDevice->stackSize, false);
    auto* urb = static_cast<Urb*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(Urb), kPoolTag));
    if (irp == nullptr || urb == nullptr) {
        if (irp != nullptr)
            IoFreeIrp(irp);
        if (urb != nullptr)
            ExFreePool(urb);
        return false;
    }
    std::memset(static_cast<void*>(urb), 0, sizeof(Urb));
    ext->currentTransferRequest = irp;
    ext->currentTransferBlock = urb;
    return true;
}

void freeTransfer(DeviceExtension* ext) {
    if (ext->currentTransferRequest != nullptr)
        IoFreeIrp(ext->currentTransferRequest);
    if (ext->currentTransferBlock != nullptr)
        ExFreePool(ext->currentTransferBlock);
    ext->currentTransferRequest = nullptr;
    ext->currentTransferBlock = nullptr;
}

// Records the phase the completion dispatches on and resets the reused IRP. It takes an
// outstanding count and restarts the tick count and timer before passing the IRP down. Results
// arrive only through stageCompletion, so the IoCallDriver return is ignored.
void sendStage(DeviceObject* device, std::uint32_t phase) {
    DeviceExtension* ext = extensionOf(device);
    ext->phase = phase;
    Irp* irp = ext->currentTransferRequest;
    IoReuseIrp(irp, STATUS_SUCCESS);
    prepareSubmit(irp, ext->currentTransferBlock);
    IoSetCompletionRoutine(irp, stageCompletion, device, true, true, true);
    acquireOutstanding(ext);
    ext->timerTicks = 0;
    IoStartTimer(device);
    IoCallDriver(ext->lowerDevice, irp);
}

void sendBulkStage(DeviceObject* device, std::uint32_t phase, std::uint32_t pipeIndex, void* buffer,
                   std::uint32_t length, std::uint32_t flags) {
    DeviceExtension* ext = extensionOf(device);
    Urb* urb = ext->currentTransferBlock;
    // The shared URB is zeroed before each stage so no field of the previous request carries over.
    std::memset(static_cast<void*>(urb), 0, sizeof(Urb));
    UsbBuildInterruptOrBulkTransferRequest(urb, pipeHandle(ext, pipeIndex), buffer, nullptr, length,
                                           flags);
    sendStage(device, phase);
}

void sendVendorStage(DeviceObject* device, std::uint32_t phase, std::uint16_t function,
                     std::uint32_t flags, std::uint8_t request, std::uint16_t value, void* buffer,
                     std::uint32_t length) {
    DeviceExtension* ext = extensionOf(device);
    Urb* urb = ext->currentTransferBlock;
    std::memset(static_cast<void*>(urb), 0, sizeof(Urb));
    // The function code chooses the recipient and the vendor or class type, and the index is
    // always 0.
    UsbBuildVendorRequest(urb, function, flags, 0, request, value, 0, buffer, nullptr, length);
    sendStage(device, phase);
}

// Defers the data stage to the DPC that chooseTransport set up, so it is sent from the DPC rather
// than from inside the completion routine.
void queueDataStage(DeviceExtension* ext) {
    KeInsertQueueDpc(ext->dataStageCall, nullptr, nullptr);
}

void stageTimer(DeviceObject* device, void*) {
    DeviceExtension* ext = extensionOf(device);
    // The count saturates at 0xFF so it never wraps to 0. Example: a tick that finds 40 cancels
    // the IRP, and so does every later tick until the count is reset.
    std::uint8_t before = ext->timerTicks;
    if (ext->timerTicks < 0xFF)
        ++ext->timerTicks;
    if (before >= kTimeoutTicks && ext->currentTransferRequest != nullptr) {
        IoCancelIrp(ext->currentTransferRequest);
    }
}

void recoverFromFailedStage(DeviceObject* device, const StageOutcome& outcome,
                            std::uint32_t pipeIndex) {
    DeviceExtension* ext = extensionOf(device);
    // Only a halted stage with a known pipe gets a reset, which runs at passive level through the
    // work item with the outcome saved for it. Otherwise, or when no work item can be allocated,
    // the failure ends at once.
    if (outcome.halted() && pipeIndex != kNoPipe) {
        IoWorkItem* item = IoAllocateWorkItem(device);
        if (item != nullptr) {
            ext->workItem = item;
            ext->recoveryPipe = pipeIndex;
            ext->failedStage = outcome;
            IoQueueWorkItem(item, resetPipeWork, DelayedWorkQueue, nullptr);
            return;
        }
    }
    finishFailedStage(device, outcome);
}

bool tryTakeDeviceLock(DeviceExtension* ext) {
    // Only the caller that changes the flag from 0 to 1 gets true. Others fail at once without
    // waiting.
    return InterlockedExchange(&ext->deviceLock, 1) == 0;
}

void waitForDeviceLock(DeviceExtension* ext) {
    // Spins with processor yields and no time limit until the flag can be taken.
    while (!tryTakeDeviceLock(ext))
        KeYieldProcessor();
}

void releaseDeviceLock(DeviceExtension* ext) {
    // The phase goes idle before the flag clears, so the next owner never sees the previous phase.
    ext->phase = kPhaseIdle;
    InterlockedExchange(&ext->deviceLock, 0);
}

// For requests that never began a sequence: it sets the status and calls the handler without
// touching the lock, the timer or the outstanding count.
void refuseRequest(DeviceExtension* ext, VaronUbRequest* request, std::uint32_t status) {
    request->status = status;
    VaronUbCompletionHandler handler = ext->completionHandler;
    if (handler != nullptr)
        handler(request);
}

void beginPortSequence(DeviceExtension* ext, VaronUbRequest* request) {
    ext->currentRequest = request;
    ext->sequence = Sequence::Port;
    // This count covers the whole sequence and is released in completePortRequest.
    acquireOutstanding(ext);
}

void endSequence(DeviceObject* device) {
    DeviceExtension* ext = extensionOf(device);
    // The timer stops before freeTransfer, so no tick cancels an IRP being freed. The lock is
    // released last.
    IoStopTimer(device);
    freeTransfer(ext);
    ext->sequence = Sequence::None;
    releaseDeviceLock(ext);
}

void completePortRequest(DeviceObject* device, std::uint32_t status) {
    DeviceExtension* ext = extensionOf(device);
    // The request is detached from the extension before the sequence ends, so the next request can
    // take its place.
    VaronUbRequest* request = ext->currentRequest;
    ext->currentRequest = nullptr;
    request->status = status;
    VaronUbCompletionHandler handler = ext->completionHandler;
    // The lock is free before the handler runs, so the handler may start the next request.
    endSequence(device);
    releaseOutstanding(ext);
    if (handler != nullptr)
        handler(request);
}

}  // namespace vp::ubmass
