// I/O request packets: allocation, stack locations, calling down, completing
// up through the completion routines, cancellation, and the packets the I/O
// manager builds for device-control requests.
#include <algorithm>
#include <cstring>
#include <new>

#include "kernel_internal.h"
#include "wdm/io.h"

namespace vp::wdm {

namespace {

// Stands in for a missing dispatch routine in IoCallDriver. It completes the packet itself, so the
// caller must not touch `irp` after it returns.
NTSTATUS invalidDeviceRequest(DeviceObject*, Irp* irp) {
    irp->ioStatus.status = STATUS_INVALID_DEVICE_REQUEST;
    irp->ioStatus.information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_INVALID_DEVICE_REQUEST;
}

// The second bug-check parameter tells the misuses apart: 1 freed while owned below, 2 reused
// while owned, 3 no valid current location, 4 null device, 5 completed with STATUS_PENDING, 6
// cancel routine left set, 7 a driver's own packet reached the top.
void badIrpUse(Irp* irp, std::uintptr_t what) {
    KeBugCheckEx(INVALID_IRP_USE, reinterpret_cast<std::uintptr_t>(irp), what);
}

}  // namespace

// Locations are numbered 1..stackCount, and a fresh packet starts one past the top. With stackSize
// 3, currentLocation is 4 and IoGetNextIrpStackLocation gives stack[2]. Sizes outside
// 1..kMaximumIrpStackSize yield null, and the bool argument is ignored.
Irp* IoAllocateIrp(std::int8_t stackSize, bool) {
    if (stackSize < 1 || stackSize > kMaximumIrpStackSize)
        return nullptr;
    void* memory = ExAllocatePoolWithTag(NonPagedPool, sizeof(Irp), kIrpTag);
    if (memory == nullptr)
        return nullptr;
    // The packet is built in place on pool memory, so IoFreeIrp and IoReuseIrp must run the
    // destructor themselves. irpAllocated pairs with irpFreed in IoFreeIrp.
    auto* irp = new (memory) Irp;
    irp->stackCount = stackSize;
    irp->currentLocation = static_cast<std::int8_t>(stackSize + 1);
    Kernel::current().irpAllocated();
    return irp;
}

// Freeing is allowed only once completion has moved the location back above the top
// (currentLocation > stackCount). Any lower location means a driver still holds the packet.
void IoFreeIrp(Irp* irp) {
    if (irp->currentLocation <= irp->stackCount)
        badIrpUse(irp, 1);  // still owned below
    irp->~Irp();
    ExFreePool(irp);
    Kernel::current().irpFreed();
}

// Rebuilds the packet to its freshly allocated state. Only the stack size and the given status
// carry over, and the ownership rule is the same as for IoFreeIrp.
void IoReuseIrp(Irp* irp, NTSTATUS status) {
    if (irp->currentLocation <= irp->stackCount)
        badIrpUse(irp, 2);
    std::int8_t stackCount = irp->stackCount;
    irp->~Irp();
    new (irp) Irp;
    irp->stackCount = stackCount;
    irp->currentLocation = static_cast<std::int8_t>(stackCount + 1);
    irp->ioStatus.status = status;
}

// Only locations 1..stackCount are valid, stored at index location-1.
IoStackLocation* IoGetCurrentIrpStackLocation(Irp* irp) {
    if (irp->currentLocation < 1 || irp->currentLocation > irp->stackCount)
        badIrpUse(irp, 3);
    return &irp->stack[static_cast<std::size_t>(irp->currentLocation - 1)];
}

// The next location is the one below the current, at index currentLocation-2. At location 1 there
// is none, which is a bug check.
IoStackLocation* IoGetNextIrpStackLocation(Irp* irp) {
    if (irp->currentLocation < 2)
        KeBugCheckEx(NO_MORE_IRP_STACK_LOCATIONS, reinterpret_cast<std::uintptr_t>(irp));
    return &irp->stack[static_cast<std::size_t>(irp->currentLocation - 2)];
}

// Clears the completion routine, context and control in the copy. Without this, completion would
// run the upper driver's routine a second time and carry over its pending flag.
void IoCopyCurrentIrpStackLocationToNext(Irp* irp) {
    IoStackLocation* current = IoGetCurrentIrpStackLocation(irp);
    IoStackLocation* next = IoGetNextIrpStackLocation(irp);
    *next = *current;
    next->completionRoutine = nullptr;
    next->context = nullptr;
    next->control = 0;
}

// Cancels out the decrement the next IoCallDriver makes, so the lower driver receives this same
// location.
void IoSkipCurrentIrpStackLocation(Irp* irp) {
    ++irp->currentLocation;
}

void IoSetNextIrpStackLocation(Irp* irp) {
    --irp->currentLocation;
}

// IoCompleteRequest reads this flag back into irp->pendingReturned as it unwinds past this
// location.
void IoMarkIrpPending(Irp* irp) {
    IoGetCurrentIrpStackLocation(irp)->control |= SL_PENDING_RETURNED;
}

// The routine goes in the next location because IoCompleteRequest runs a location's routine right
// after completing that location, on behalf of the driver above. With all three flags false it
// never runs.
void IoSetCompletionRoutine(Irp* irp, IoCompletionRoutine routine, void* context, bool onSuccess,
                            bool onError, bool onCancel) {
    IoStackLocation* next = IoGetNextIrpStackLocation(irp);
    next->completionRoutine = routine;
    next->context = context;
    next->control = 0;
    if (onSuccess)
        next->control |= SL_INVOKE_ON_SUCCESS;
    if (onError)
        next->control |= SL_INVOKE_ON_ERROR;
    if (onCancel)
        next->control |= SL_INVOKE_ON_CANCEL;
}

// Moves down one location, records the device there, and dispatches through that device's driver
// table by the location's major function. The dispatch status, possibly STATUS_PENDING, is
// returned unchanged.
NTSTATUS IoCallDriver(DeviceObject* device, Irp* irp) {
    if (KeGetCurrentIrql() > DISPATCH_LEVEL)
        KeBugCheckEx(IRQL_NOT_LESS_OR_EQUAL, KeGetCurrentIrql());
    if (device == nullptr)
        badIrpUse(irp, 4);
    --irp->currentLocation;
    if (irp->currentLocation < 1)
        KeBugCheckEx(NO_MORE_IRP_STACK_LOCATIONS, reinterpret_cast<std::uintptr_t>(irp));
    IoStackLocation* location = IoGetCurrentIrpStackLocation(irp);
    location->deviceObject = device;
    DriverDispatch dispatch = device->driverObject->majorFunction[location->majorFunction];
    if (dispatch == nullptr)
        dispatch = invalidDeviceRequest;
    return dispatch(device, irp);
}

// The boost is ignored. A location above the top at entry means the packet was already completed.
void IoCompleteRequest(Irp* irp, std::int8_t) {
    if (irp->currentLocation > irp->stackCount)
        KeBugCheckEx(MULTIPLE_IRP_COMPLETE_REQUESTS, reinterpret_cast<std::uintptr_t>(irp));
    if (irp->ioStatus.status == STATUS_PENDING)
        badIrpUse(irp, 5);
    if (irp->cancelRoutine != nullptr)
        badIrpUse(irp, 6);  // a cancel routine left in a completed packet

    // Each pass saves the location's routine, context and control, clears the location, and moves
    // up one before calling, so the routine sees the packet as its own driver does.
    while (irp->currentLocation <= irp->stackCount) {
        IoStackLocation& location = irp->stack[static_cast<std::size_t>(irp->currentLocation - 1)];
        IoCompletionRoutine routine = location.completionRoutine;
        void* context = location.context;
        std::uint8_t control = location.control;
        irp->pendingReturned = (control & SL_PENDING_RETURNED) != 0;
        location = IoStackLocation{};
        ++irp->currentLocation;

        NTSTATUS status = irp->ioStatus.status;
        // The routine runs when the status matches its success or error flag, or when the packet
        // is cancelled and it asked for cancel.
        bool invoke =
            routine != nullptr && ((NT_SUCCESS(status) && (control & SL_INVOKE_ON_SUCCESS) != 0) ||
                                   (!NT_SUCCESS(status) && (control & SL_INVOKE_ON_ERROR) != 0) ||
                                   (irp->cancel && (control & SL_INVOKE_ON_CANCEL) != 0));
        bool atTop = irp->currentLocation > irp->stackCount;
        if (invoke) {
            // The routine receives the device of the now-current location, the driver that
            // registered it. It receives null when completion has reached the top.
            DeviceObject* upper =
                atTop ? nullptr
                      : irp->stack[static_cast<std::size_t>(irp->currentLocation - 1)].deviceObject;
            // Stops the walk and hands the packet back to the routine's owner. A later
            // IoCompleteRequest resumes from the current location.
            if (routine(upper, irp, context) == STATUS_MORE_PROCESSING_REQUIRED)
                return;
        } else if (irp->pendingReturned && !atTop) {
            irp->stack[static_cast<std::size_t>(irp->currentLocation - 1)].control |=
                SL_PENDING_RETURNED;
        }
    }
    // Only IoBuildDeviceIoControlRequest sets this hook here. A packet a driver allocated itself
    // must be stopped by a completion routine before reaching the top.
    if (!irp->ioManagerCompletion)
        badIrpUse(irp, 7);  // a driver's own packet reached the top
    // The hook is taken out and cleared before the call because it frees the packet.
    auto finish = std::move(irp->ioManagerCompletion);
    irp->ioManagerCompletion = nullptr;
    finish(irp);
}

DriverCancel IoSetCancelRoutine(Irp* irp, DriverCancel routine) {
    DriverCancel previous = irp->cancelRoutine;
    irp->cancelRoutine = routine;
    return previous;
}

// Sets the cancel flag even when no cancel routine is set, so cancel-flagged completion routines
// still fire. Clearing the routine first means it runs at most once. It gets the current
// location's device, or null when none is valid.
bool IoCancelIrp(Irp* irp) {
    irp->cancel = true;
    DriverCancel routine = IoSetCancelRoutine(irp, nullptr);
    if (routine == nullptr)
        return false;
    DeviceObject* device = nullptr;
    if (irp->currentLocation >= 1 && irp->currentLocation <= irp->stackCount) {
        device = irp->stack[static_cast<std::size_t>(irp->currentLocation - 1)].deviceObject;
    }
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    routine(device, irp);
    KeLowerIrql(old);
    return true;
}

Irp* IoBuildDeviceIoControlRequest(std::uint32_t code, DeviceObject* device, const void* input,
                                   std::uint32_t inputLength, void* output,
                                   std::uint32_t outputLength, bool internal, Kevent* event,
                                   IoStatusBlock* ioStatus) {
    // Sized from the top device attached to `device`, so there is one location per device in its
    // stack.
    Irp* irp = IoAllocateIrp(IoGetAttachedDevice(device)->stackSize, false);
    if (irp == nullptr)
        return nullptr;
    // Parameters go into the top location, which IoCallDriver makes current.
    IoStackLocation* next = IoGetNextIrpStackLocation(irp);
    next->majorFunction = internal ? IRP_MJ_INTERNAL_DEVICE_CONTROL : IRP_MJ_DEVICE_CONTROL;
    next->parameters.deviceIoControl.ioControlCode = code;
    next->parameters.deviceIoControl.inputBufferLength = inputLength;
    next->parameters.deviceIoControl.outputBufferLength = outputLength;

    // Buffered I/O shares one buffer for input and output. For buffered with 8 in and 64 out, 64
    // zeroed bytes are allocated and the first 8 filled. Direct methods buffer only the input, and
    // METHOD_NEITHER passes the caller's pointers through.
    std::uint32_t method = methodOf(code);
    std::uint32_t systemBytes =
        method == METHOD_BUFFERED ? std::max(inputLength, outputLength) : inputLength;
    if (method == METHOD_NEITHER) {
        next->parameters.deviceIoControl.type3InputBuffer = const_cast<void*>(input);
        irp->userBuffer = output;
        systemBytes = 0;
    }
    if (systemBytes > 0) {
        irp->systemBuffer = ExAllocatePoolWithTag(NonPagedPool, systemBytes, kIoManagerTag);
        if (irp->systemBuffer == nullptr) {
            IoFreeIrp(irp);
            return nullptr;
        }
        std::memset(irp->systemBuffer, 0, systemBytes);
        if (input != nullptr && inputLength > 0)
            std::memcpy(irp->systemBuffer, input, inputLength);
    }
    // Direct methods describe the caller's output buffer with an Mdl instead of copying it.
    if ((method == METHOD_IN_DIRECT || method == METHOD_OUT_DIRECT) && output != nullptr &&
        outputLength > 0) {
        void* memory = ExAllocatePoolWithTag(NonPagedPool, sizeof(Mdl), kIoManagerTag);
        if (memory == nullptr) {
            if (irp->systemBuffer != nullptr)
                ExFreePool(irp->systemBuffer);
            IoFreeIrp(irp);
            return nullptr;
        }
        irp->mdlAddress = new (memory) Mdl{output, outputLength};
    }

    // Runs once completion passes the top. It captures the caller's pointers and lengths by value.
    irp->ioManagerCompletion = [=](Irp* done) {
        // Buffered output goes back to the caller for what the driver reported, never more
        // than the caller's buffer or the system buffer hold.
        if (method == METHOD_BUFFERED && done->systemBuffer != nullptr && output != nullptr &&
            NT_SUCCESS(done->ioStatus.status)) {
            // For example, information 100 with outputLength 64 and systemBytes 64 copies 64
            // bytes.
            std::size_t bytes =
                std::min<std::size_t>({done->ioStatus.information, outputLength, systemBytes});
            std::memcpy(output, done->systemBuffer, bytes);
        }
        if (done->systemBuffer != nullptr)
            ExFreePool(done->systemBuffer);
        if (done->mdlAddress != nullptr)
            ExFreePool(done->mdlAddress);
        if (ioStatus != nullptr)
            *ioStatus = done->ioStatus;
        if (event != nullptr)
            KeSetEvent(event, 0, false);
        // The packet is gone once the event is set, so the waiter must read only `ioStatus`.
        IoFreeIrp(done);
    };
    return irp;
}

// The priority argument is ignored. The result is the address stored in the Mdl, or null for a
// null Mdl.
void* MmGetSystemAddressForMdlSafe(Mdl* mdl, std::int32_t) {
    return mdl == nullptr ? nullptr : mdl->mappedSystemVa;
}

}  // namespace vp::wdm
