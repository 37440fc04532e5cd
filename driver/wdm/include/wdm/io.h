// The I/O manager's calls: device objects and stacks, request packets and
// their stack locations, completion and cancellation, work items, the
// one-second device timer, device interfaces and counted strings.
#pragma once

#include <cstdint>

#include "wdm/ke.h"
#include "wdm/objects.h"

namespace vp::wdm {

// Device objects and stacks.
NTSTATUS IoCreateDevice(DriverObject* driver, std::uint32_t extensionSize,
                        const UnicodeString* name, std::uint32_t deviceType,
                        std::uint32_t characteristics, bool exclusive, DeviceObject** device);
void IoDeleteDevice(DeviceObject* device);
DeviceObject* IoAttachDeviceToDeviceStack(DeviceObject* source, DeviceObject* target);
void IoDetachDevice(DeviceObject* target);
DeviceObject* IoGetAttachedDevice(DeviceObject* device);
void ObReferenceObject(DeviceObject* device);
void ObDereferenceObject(DeviceObject* device);

// Request packets.
Irp* IoAllocateIrp(std::int8_t stackSize, bool chargeQuota);
void IoFreeIrp(Irp* irp);
void IoReuseIrp(Irp* irp, NTSTATUS status);
NTSTATUS IoCallDriver(DeviceObject* device, Irp* irp);
void IoCompleteRequest(Irp* irp, std::int8_t priorityBoost);
constexpr std::int8_t IO_NO_INCREMENT = 0;

IoStackLocation* IoGetCurrentIrpStackLocation(Irp* irp);
IoStackLocation* IoGetNextIrpStackLocation(Irp* irp);
void IoCopyCurrentIrpStackLocationToNext(Irp* irp);
void IoSkipCurrentIrpStackLocation(Irp* irp);
void IoSetNextIrpStackLocation(Irp* irp);
void IoMarkIrpPending(Irp* irp);
void IoSetCompletionRoutine(Irp* irp, IoCompletionRoutine routine, void* context, bool onSuccess,
                            bool onError, bool onCancel);

// Cancellation. The cancel routine is called at DISPATCH_LEVEL.
DriverCancel IoSetCancelRoutine(Irp* irp, DriverCancel routine);
bool IoCancelIrp(Irp* irp);

// Builds a device-control request for `device` that completes into `ioStatus`
// and signals `event`; the I/O manager frees it. Buffered requests get a
// system buffer of the larger of both lengths; direct requests describe
// `output` with a memory descriptor list.
Irp* IoBuildDeviceIoControlRequest(std::uint32_t code, DeviceObject* device, const void* input,
                                   std::uint32_t inputLength, void* output,
                                   std::uint32_t outputLength, bool internal, Kevent* event,
                                   IoStatusBlock* ioStatus);

void* MmGetSystemAddressForMdlSafe(Mdl* mdl, std::int32_t priority);
constexpr std::int32_t NormalPagePriority = 16;

// Work items on the system's work queues; the routine runs at PASSIVE_LEVEL.
enum WorkQueueType : std::int32_t { CriticalWorkQueue = 0, DelayedWorkQueue = 1 };
struct IoWorkItem;
using IoWorkItemRoutine = void (*)(DeviceObject* device, void* context);
IoWorkItem* IoAllocateWorkItem(DeviceObject* device);
void IoQueueWorkItem(IoWorkItem* item, IoWorkItemRoutine routine, WorkQueueType queue,
                     void* context);
void IoFreeWorkItem(IoWorkItem* item);

// The one-second timer of a device object, called at DISPATCH_LEVEL.
using IoTimerRoutine = void (*)(DeviceObject* device, void* context);
NTSTATUS IoInitializeTimer(DeviceObject* device, IoTimerRoutine routine, void* context);
void IoStartTimer(DeviceObject* device);
void IoStopTimer(DeviceObject* device);

// Device interfaces. Registration hands back the symbolic link name in
// paged pool; the caller frees it with RtlFreeUnicodeString.
NTSTATUS IoRegisterDeviceInterface(DeviceObject* physicalDevice, const Guid* interfaceClass,
                                   const UnicodeString* referenceString,
                                   UnicodeString* symbolicLinkName);
NTSTATUS IoSetDeviceInterfaceState(const UnicodeString* symbolicLinkName, bool enable);

// Counted strings.
void RtlInitUnicodeString(UnicodeString* target, const char16_t* source);
void RtlFreeUnicodeString(UnicodeString* string);

}  // namespace vp::wdm
