// The data stage of a Bulk-Only or UFI port request.
#include "driver_internal.h"

namespace vp::ubmass {

void prepareDataStage(DeviceExtension* ext, const VaronUbRequest* request) {
    std::uint32_t flags = request->flags;
    bool hasData = (flags & (VARONUB_FLAG_DATA_IN | VARONUB_FLAG_DATA_OUT)) != 0;
    // The whole stage is reset first, so only one of scatter and buffer ends up set. The length
    // counts only when a direction flag is given; otherwise remaining is 0.
    ext->data = DataStage{};
    ext->data.toHost = (flags & VARONUB_FLAG_DATA_IN) != 0;
    ext->data.remaining = hasData ? request->dataLength : 0;
    ext->data.unitSize = request->unitSize;
    if ((flags & VARONUB_FLAG_SCATTER) != 0) {
        ext->data.scatter = static_cast<const VaronUbScatterElement*>(request->data);
    } else {
        ext->data.buffer = static_cast<std::uint8_t*>(request->data);
    }
    // The scatter walk restarts at element 0, and remainingLength starts equal to the stage's
    // length.
    ext->scatterIndex = 0;
    ext->remainingLength = ext->data.remaining;
}

std::uint32_t dataStagePipe(const DeviceExtension* ext) {
    // The direction of the data stage picks the bulk pipe.
    return ext->data.toHost ? ext->bulkInPipe : ext->bulkOutPipe;
}

void sendDataPiece(DeviceObject* device, std::uint32_t phase) {
    DeviceExtension* ext = extensionOf(device);
    DataPiece piece = ext->data.nextPiece();
    // Only inbound pieces accept a short transfer from the device.
    std::uint32_t flags = ext->data.toHost ? USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK
                                           : USBD_TRANSFER_DIRECTION_OUT;
    sendBulkStage(device, phase, dataStagePipe(ext), piece.buffer, piece.length, flags);
}

}  // namespace vp::ubmass
