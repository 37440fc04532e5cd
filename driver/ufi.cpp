// The UFI transport over Control/Bulk/Interrupt: the 12-byte command as a
// class request to the interface, then the data stage on the bulk pipes. The
// interrupt pipe's status is not read.
#include <cstring>

#include "driver_internal.h"

namespace vp::ubmass {

namespace {

constexpr std::uint32_t kUfiCommandLength = 12;

}  // namespace

void ufiStart(DeviceObject* device, VaronUbRequest* request) {
    DeviceExtension* ext = extensionOf(device);
    if (!tryTakeDeviceLock(ext))
        return refuseRequest(ext, request, VARONUB_STATUS_DEVICE_BUSY);
    if (!allocateTransfer(ext)) {
        releaseDeviceLock(ext);
        return refuseRequest(ext, request, VARONUB_STATUS_NOT_STARTED);
    }
    beginPortSequence(ext, request);

    prepareDataStage(ext, request);
    // The UFI command block is always 12 bytes, read from the request's command block.
    std::memcpy(ext->commandWrapper, request->commandBlock, kUfiCommandLength);
    sendVendorStage(device, kPhaseCommand, URB_FUNCTION_CLASS_INTERFACE,
                    USBD_TRANSFER_DIRECTION_OUT, 0, 0, ext->commandWrapper, kUfiCommandLength);
}

void ufiDataStageCall(Kdpc*, void* context, void*, void*) {
    sendDataPiece(static_cast<DeviceObject*>(context), kPhaseData);
}

void ufiStageDone(DeviceObject* device, const StageOutcome& outcome) {
    DeviceExtension* ext = extensionOf(device);
    if (ext->phase == kPhaseCommand) {
        // A refused command ends the request; the control pipe needs no reset.
        if (!outcome.ok())
            return completePortRequest(device, VARONUB_STATUS_FAILED);
        if (ext->data.remaining > 0)
            return queueDataStage(ext);
        return completePortRequest(device, VARONUB_STATUS_SUCCESS);
    }
    if (!outcome.ok())
        return recoverFromFailedStage(device, outcome, dataStagePipe(ext));
    std::uint32_t asked = ext->data.nextPiece().length;
    bool more = ext->data.advance(asked, outcome.transferred);
    ext->remainingLength = ext->data.remaining;
    if (more)
        return sendDataPiece(device, kPhaseData);
    completePortRequest(device, VARONUB_STATUS_SUCCESS);
}

void ufiFailed(DeviceObject* device, const StageOutcome&) {
    completePortRequest(device, VARONUB_STATUS_FAILED);
}

}  // namespace vp::ubmass
