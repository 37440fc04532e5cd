// What the driver's source files offer one another.
#pragma once

#include "device_extension.h"

namespace vp::ubmass {

using namespace vp::wdm;

constexpr std::uint32_t kPoolTag = poolTag("Wdm ");
constexpr int kDeviceTableSlots = 10;
constexpr int kMaximumChildren = 9;

// ---- Driver-wide state (driver_entry.cpp). ----
DriverObject* driverObject();
DeviceObject* deviceTableEntry(int slot);
int takeDeviceTableSlot(DeviceObject* functionDevice);
void freeDeviceTableSlot(DeviceObject* functionDevice);
int firstFreeDeviceTableSlot();
std::uint8_t& childCounter();
// The function device `candidate` names, if it is one of this driver's.
DeviceObject* findFunctionDevice(void* candidate);

// ---- Dispatch (one file per area). ----
NTSTATUS dispatchPnp(DeviceObject* device, Irp* irp);
NTSTATUS dispatchPower(DeviceObject* device, Irp* irp);
NTSTATUS dispatchChild(DeviceObject* child, Irp* irp);
NTSTATUS dispatchDeviceControl(DeviceObject* device, Irp* irp);
NTSTATUS answerBusRelations(DeviceObject* device, Irp* irp);

// ---- Outstanding requests (outstanding_io.cpp). ----
void acquireOutstanding(DeviceExtension* ext);
void releaseOutstanding(DeviceExtension* ext);

// ---- Passing requests down. ----
NTSTATUS passDown(DeviceExtension* ext, Irp* irp);
// Sends the request down and waits until the lower drivers complete it; the
// caller completes it afterwards.
NTSTATUS forwardAndWait(DeviceExtension* ext, Irp* irp);

// ---- USB requests (usb_requests.cpp). ----
// Submits `urb` on the caller's thread and waits for it (PASSIVE_LEVEL);
// a request the device leaves unanswered for 5 seconds is cancelled.
NTSTATUS submitUrbAndWait(DeviceExtension* ext, Urb* urb);
NTSTATUS resetPipe(DeviceExtension* ext, std::uint32_t pipeIndex);
UsbdPipeHandle pipeHandle(DeviceExtension* ext, std::uint32_t pipeIndex);

// The asynchronous stage machinery shared by every transport.
bool allocateTransfer(DeviceExtension* ext);
void freeTransfer(DeviceExtension* ext);
void sendStage(DeviceObject* device, std::uint32_t phase);
void sendBulkStage(DeviceObject* device, std::uint32_t phase, std::uint32_t pipeIndex, void* buffer,
                   std::uint32_t length, std::uint32_t flags);
void sendVendorStage(DeviceObject* device, std::uint32_t phase, std::uint16_t function,
                     std::uint32_t flags, std::uint8_t request, std::uint16_t value, void* buffer,
                     std::uint32_t length);
void queueDataStage(DeviceExtension* ext);
void stageTimer(DeviceObject* device, void* context);

// Ends a failed stage: a halted or cancelled endpoint has `pipeIndex` reset
// on the work item first; then the sequence's own failure path runs.
void recoverFromFailedStage(DeviceObject* device, const StageOutcome& outcome,
                            std::uint32_t pipeIndex);

// The transfer machinery is free again: timer stopped, transfer request freed, lock released.
void endSequence(DeviceObject* device);

bool tryTakeDeviceLock(DeviceExtension* ext);
void waitForDeviceLock(DeviceExtension* ext);
void releaseDeviceLock(DeviceExtension* ext);

// Port requests: refusal before anything is sent, and the end of a sequence.
void refuseRequest(DeviceExtension* ext, VaronUbRequest* request, std::uint32_t status);
// The request is accepted: it becomes current and holds one outstanding count until it ends.
void beginPortSequence(DeviceExtension* ext, VaronUbRequest* request);
void completePortRequest(DeviceObject* device, std::uint32_t status);

// ---- Start and stop (start_sequence.cpp). ----
NTSTATUS runStartSequence(DeviceObject* device);
NTSTATUS unconfigure(DeviceExtension* ext);
void freeStartResources(DeviceExtension* ext);

// ---- Transports. ----
void bulkOnlyStart(DeviceObject* device, VaronUbRequest* request);
void bulkOnlyStageDone(DeviceObject* device, const StageOutcome& outcome);
void bulkOnlyDataStageCall(Kdpc* dpc, void* context, void*, void*);
void bulkOnlyFailed(DeviceObject* device, const StageOutcome& outcome);
// The data stage of a port request (port_data_stage.cpp): set up from the
// request's flags, data and unit size; each piece goes on the pipe of its direction.
void prepareDataStage(DeviceExtension* ext, const VaronUbRequest* request);
std::uint32_t dataStagePipe(const DeviceExtension* ext);
void sendDataPiece(DeviceObject* device, std::uint32_t phase);
void fillCommandWrapper(std::uint8_t* wrapper, std::uint32_t dataLength, std::uint8_t flags,
                        std::uint8_t commandLength, const std::uint8_t* command,
                        std::uint32_t commandBytes);

void ufiStart(DeviceObject* device, VaronUbRequest* request);
void ufiStageDone(DeviceObject* device, const StageOutcome& outcome);
void ufiDataStageCall(Kdpc* dpc, void* context, void*, void*);
void ufiFailed(DeviceObject* device, const StageOutcome& outcome);

NTSTATUS flashStartDevice(DeviceExtension* ext);
void flashStart(DeviceObject* device, VaronUbRequest* request);
void flashStageDone(DeviceObject* device, const StageOutcome& outcome);
void flashDataStageCall(Kdpc* dpc, void* context, void*, void*);
void flashFailed(DeviceObject* device, const StageOutcome& outcome);

// Application device-control sequences (app_control.cpp).
void applicationStageDone(DeviceObject* device, const StageOutcome& outcome);
void applicationStartData(DeviceObject* device);
void applicationFailed(DeviceObject* device, const StageOutcome& outcome);

}  // namespace vp::ubmass
