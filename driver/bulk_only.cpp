// The Bulk-Only transport: a 31-byte command wrapper on the bulk-out pipe,
// the data stage started from the DPC, and the 13-byte status wrapper.
#include <algorithm>
#include <cstring>

#include "driver_internal.h"

namespace vp::ubmass {

namespace {

// Runs a port request over the Bulk-Only transport as a chain of USB stages. bulkOnlyStart takes
// the device lock, fills the 31-byte command wrapper and sends it on the bulk-out pipe. As each
// stage ends, bulkOnlyStageDone moves on: from the command to the data stage (started from the
// DPC) or straight to status, then from piece to piece until the DataStage reports no more. The
// 13-byte status wrapper is read on the bulk-in pipe, and its byte 12 decides success. A failed
// stage goes to recoverFromFailedStage with the pipe it used.
constexpr std::uint8_t kRequestSense = 0x03;
constexpr std::uint8_t kInquiry = 0x12;
constexpr std::uint8_t kWrapperCommandLength = 12;

void sendStatusWrapper(DeviceObject* device) {
    DeviceExtension* ext = extensionOf(device);
    sendBulkStage(device, kPhaseStatus, ext->bulkInPipe, ext->statusWrapper, kStatusWrapperLength,
                  USBD_TRANSFER_DIRECTION_IN);
}

}  // namespace

// The tag and the LUN are always zero. At most 16 command bytes land at offset 15, so the copy
// ends by offset 31, the wrapper's length; any bytes not copied stay zero from the memset.
void fillCommandWrapper(std::uint8_t* wrapper, std::uint32_t dataLength, std::uint8_t flags,
                        std::uint8_t commandLength, const std::uint8_t* command,
                        std::uint32_t commandBytes) {
    std::memset(wrapper, 0, kWrapperLength);
    std::memcpy(wrapper, "USBC", 4);
    writeLittle32(wrapper + 4, 0);  // tag
    writeLittle32(wrapper + 8, dataLength);
    wrapper[12] = flags;
    wrapper[13] = 0;  // LUN
    wrapper[14] = commandLength;
    if (command != nullptr)
        std::memcpy(wrapper + 15, command, std::min<std::uint32_t>(commandBytes, 16));
}

void bulkOnlyStart(DeviceObject* device, VaronUbRequest* request) {
    DeviceExtension* ext = extensionOf(device);
    // A busy lock refuses the request at once; nothing queues it.
    if (!tryTakeDeviceLock(ext))
        return refuseRequest(ext, request, VARONUB_STATUS_NOT_STARTED);
    // The lock taken above must be released before refusing, or no later request could take it.
    if (ext->openHandles > 0 || !allocateTransfer(ext)) {
        releaseDeviceLock(ext);
        return refuseRequest(ext, request, VARONUB_STATUS_NOT_STARTED);
    }
    beginPortSequence(ext, request);

    prepareDataStage(ext, request);
    std::uint32_t flags = request->flags;

    // Byte 12 is 0x80 only for data-in alone; both directions or neither give 0x00.
    std::uint8_t wrapperFlags =
        ((flags & VARONUB_FLAG_DATA_IN) != 0 && (flags & VARONUB_FLAG_DATA_OUT) == 0) ? 0x80 : 0x00;
    // The data length starts at 0 and is written at offset 8 below, once the data stage's length
    // is known and possibly clipped.
    fillCommandWrapper(ext->commandWrapper, 0, wrapperFlags, kWrapperCommandLength,
                       request->commandBlock, request->commandLength);
    // REQUEST SENSE and INQUIRY move no more than their allocation length.
    // It is read from the wrapper's copy, so a short command block is never overread.
    std::uint8_t opcode = ext->commandWrapper[15];
    // For example, an INQUIRY whose allocation length (command byte 4, wrapper offset 19) is 36,
    // sent with a 96-byte buffer, moves only 36 bytes.
    if (opcode == kRequestSense || opcode == kInquiry) {
        ext->data.remaining =
            std::min<std::uint32_t>(ext->data.remaining, ext->commandWrapper[15 + 4]);
    }
    writeLittle32(ext->commandWrapper + 8, ext->data.remaining);
    ext->remainingLength = ext->data.remaining;
    sendBulkStage(device, kPhaseCommand, ext->bulkOutPipe, ext->commandWrapper, kWrapperLength,
                  USBD_TRANSFER_DIRECTION_OUT);
}

void bulkOnlyDataStageCall(Kdpc*, void* context, void*, void*) {
    auto* device = static_cast<DeviceObject*>(context);
    DeviceExtension* ext = extensionOf(device);
    if (ext->sequence == Sequence::Application)
        return applicationStartData(device);
    sendDataPiece(device, kPhaseData);
}

void bulkOnlyStageDone(DeviceObject* device, const StageOutcome& outcome) {
    DeviceExtension* ext = extensionOf(device);
    switch (ext->phase) {
        case kPhaseCommand:
            if (!outcome.ok())
                return recoverFromFailedStage(device, outcome, ext->bulkOutPipe);
            // With no data to move, the status wrapper follows the command directly.
            if (ext->data.remaining > 0)
                return queueDataStage(ext);
            return sendStatusWrapper(device);
        case kPhaseData: {
            if (!outcome.ok())
                return recoverFromFailedStage(device, outcome, dataStagePipe(ext));
            // The asked length must be read before advance, because advance moves on to the next
            // scatter element.
            std::uint32_t asked = ext->data.nextPiece().length;
            bool more = ext->data.advance(asked, outcome.transferred);
            ext->remainingLength = ext->data.remaining;
            ext->scatterIndex = ext->data.scatterIndex;
            if (more)
                return sendDataPiece(device, kPhaseData);
            return sendStatusWrapper(device);
        }
        case kPhaseStatus:
            if (!outcome.ok())
                return recoverFromFailedStage(device, outcome, ext->bulkInPipe);
            // A status byte of zero is success; every other value fails the request.
            return completePortRequest(device, ext->statusWrapper[12] == 0 ? VARONUB_STATUS_SUCCESS
                                                                           : VARONUB_STATUS_FAILED);
        default:
            return completePortRequest(device, VARONUB_STATUS_FAILED);
    }
}

void bulkOnlyFailed(DeviceObject* device, const StageOutcome&) {
    completePortRequest(device, VARONUB_STATUS_FAILED);
}

}  // namespace vp::ubmass
