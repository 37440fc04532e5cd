// The vendor flash transport: the driver answers the SCSI command set itself
// and carries READ(10) and WRITE(10) as whole erase-block steps (vendor
// request 0x11 or 0x16 announcing the block, then a bulk stage), mapped past
// the bad blocks through the extent table built from the bad-block table.
#include <algorithm>
#include <cstring>

#include "driver_internal.h"

namespace vp::ubmass {

namespace {

// Vendor request codes sent to the endpoint recipient: device information at start, read and write
// announcements before a block's bulk stage, and the write-protect query behind MODE SENSE(10).
constexpr std::uint8_t kVendorDeviceInformation = 0x10;
constexpr std::uint8_t kVendorRead = 0x11;
constexpr std::uint8_t kVendorWriteProtect = 0x15;
constexpr std::uint8_t kVendorWrite = 0x16;

constexpr std::uint8_t kRequestSense = 0x03;
constexpr std::uint8_t kInquiry = 0x12;
constexpr std::uint8_t kReadCapacity = 0x25;
constexpr std::uint8_t kRead10 = 0x28;
constexpr std::uint8_t kWrite10 = 0x2A;
constexpr std::uint8_t kModeSense10 = 0x5A;
// startTransfer's answer when the transfer is under way and will end by itself.
constexpr std::uint32_t kStillRunning = 0xFFFFFFFF;
// Opcodes completed at once with success and cleared sense, with no device traffic.
constexpr std::uint8_t kAcceptedCommands[] = {0x00, 0x01, 0x04, 0x1B, 0x1D, 0x1E, 0x2B, 0x2E, 0x2F};

// Fixed-format sense data: byte 0 is the response code, byte 2 the sense key, byte 7 an additional
// length of 10, and bytes 12-13 the ASC and ASCQ. All other bytes are zero.
void setSense(FlashState& flash, std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
    std::memset(flash.sense, 0, kSenseLength);
    flash.sense[0] = 0x70;
    flash.sense[2] = key;
    flash.sense[7] = 10;
    flash.sense[12] = asc;
    flash.sense[13] = ascq;
}

// Leaves "no sense" but keeps the additional length of 10, so a REQUEST SENSE reply keeps its size
// field. Unlike setSense, byte 0 stays 0.
void clearSense(FlashState& flash) {
    std::memset(flash.sense, 0, kSenseLength);
    flash.sense[7] = 10;
}

// Example: 32 sectors per block with 512-byte sectors give 16384 bytes.
std::uint32_t blockBytes(const FlashState& flash) {
    return flash.geometry.sectorsPerBlock * kSectorBytes;
}

// ---- Synchronous requests of the flash start. ----

NTSTATUS vendorRequestAndWait(DeviceExtension* ext, std::uint8_t request, std::uint32_t flags,
                              void* buffer, std::uint32_t length, std::uint32_t* moved) {
    // The moved count is reported only when a pointer is given. It is set even when the request
    // failed.
    auto* urb = static_cast<Urb*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(Urb), kPoolTag));
    if (urb == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memset(static_cast<void*>(urb), 0, sizeof(Urb));
    UsbBuildVendorRequest(urb, URB_FUNCTION_VENDOR_ENDPOINT, flags, 0, request, 0, 0, buffer,
                          nullptr, length);
    NTSTATUS status = submitUrbAndWait(ext, urb);
    if (moved != nullptr)
        *moved = urb->controlVendorClassRequest.transferBufferLength;
    ExFreePool(urb);
    return status;
}

NTSTATUS bulkInAndWait(DeviceExtension* ext, void* buffer, std::uint32_t length,
                       std::uint32_t* moved) {
    auto* urb = static_cast<Urb*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(Urb), kPoolTag));
    if (urb == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memset(static_cast<void*>(urb), 0, sizeof(Urb));
    // Short transfers are allowed, so the caller must compare the moved count with what it asked
    // for.
    UsbBuildInterruptOrBulkTransferRequest(urb, pipeHandle(ext, ext->bulkInPipe), buffer, nullptr,
                                           length,
                                           USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK);
    NTSTATUS status = submitUrbAndWait(ext, urb);
    *moved = urb->bulkOrInterruptTransfer.transferBufferLength;
    ExFreePool(urb);
    return status;
}

NTSTATUS readPhysicalBlock(DeviceExtension* ext, std::uint32_t block, std::uint8_t* buffer) {
    const FlashState& flash = ext->flash;
    std::uint8_t announce[8];
    // The announcement gives the block's first sector and its sector count as little-endian 32-bit
    // values. Example: block 10 with 32 sectors per block announces sector 320 and count 32.
    writeLittle32(announce, block * flash.geometry.sectorsPerBlock);
    writeLittle32(announce + 4, flash.geometry.sectorsPerBlock);
    NTSTATUS status = vendorRequestAndWait(ext, kVendorRead, USBD_TRANSFER_DIRECTION_OUT, announce,
                                           sizeof announce, nullptr);
    if (!NT_SUCCESS(status))
        return status;
    std::uint32_t moved = 0;
    status = bulkInAndWait(ext, buffer, blockBytes(flash), &moved);
    // A successful read that is shorter than a whole block is turned into a data error.
    if (NT_SUCCESS(status) && moved != blockBytes(flash))
        status = STATUS_DEVICE_DATA_ERROR;
    return status;
}

bool allocateFlashBuffers(FlashState& flash) {
    // Buffers are allocated only when missing, so a restart reuses them. After a partial failure
    // the one that was allocated stays in its field for freeStartResources.
    if (flash.extents == nullptr) {
        flash.extents = static_cast<Extent*>(
            ExAllocatePoolWithTag(NonPagedPool, kMaximumExtents * sizeof(Extent), kPoolTag));
    }
    if (flash.staging == nullptr) {
        flash.staging = static_cast<std::uint8_t*>(
            ExAllocatePoolWithTag(NonPagedPool, kStagingBytes, kPoolTag));
    }
    if (flash.extents == nullptr || flash.staging == nullptr)
        return false;
    flash.staging0 = flash.staging;
    // The one staging block is split into three buffers at 16 KiB offsets.
    flash.staging1 = flash.staging + 16 * 1024;
    flash.staging2 = flash.staging + 32 * 1024;
    return true;
}

// Cuts the listed bad blocks and then the table's own block out of the device.
NTSTATUS buildExtents(FlashState& flash, const BadBlockTable& table, std::uint32_t tableBlock) {
    ExtentTable extents(flash.extents, kMaximumExtents);
    // Starts from all the device's blocks. The table's entries are little-endian 32-bit block
    // numbers at a 4-byte stride. A cut that fails, for a listed block or for the table's own
    // block, fails the whole start with a data error.
    extents.reset(flash.geometry.blocks);
    for (std::uint32_t i = 0; i < table.count; ++i) {
        if (!extents.cut(readLittle32(table.entries + 4 * i)))
            return STATUS_DEVICE_DATA_ERROR;
    }
    if (!extents.cut(tableBlock))
        return STATUS_DEVICE_DATA_ERROR;
    flash.extentCount = extents.extentCount();
    // The good blocks are the ones the table leaves, which excludes the table block too.
    flash.goodBlocks = extents.goodBlocks();
    // A table that leaves no good blocks also fails, which keeps READ CAPACITY's "minus one" from
    // going below zero.
    return flash.goodBlocks == 0 ? STATUS_DEVICE_DATA_ERROR : STATUS_SUCCESS;
}

// ---- Port requests. ----

std::uint32_t dataLengthOf(const VaronUbRequest* request) {
    // Data length counts only with a direction flag. Without one it is 0, which REQUEST SENSE's
    // zero check and every answer rely on.
    bool hasData = (request->flags & (VARONUB_FLAG_DATA_IN | VARONUB_FLAG_DATA_OUT)) != 0;
    return hasData ? request->dataLength : 0;
}

// Where an answered command's data go: the buffer, or the first scatter element's.
std::uint8_t* answerBuffer(const VaronUbRequest* request, std::uint32_t* capacity) {
    std::uint32_t length = dataLengthOf(request);
    // For a scattered request only the first element receives the answer. Its capacity is that
    // element's sector count times kSectorBytes, capped by the data length.
    if ((request->flags & VARONUB_FLAG_SCATTER) == 0) {
        *capacity = length;
        return static_cast<std::uint8_t*>(request->data);
    }
    const auto* first = static_cast<const VaronUbScatterElement*>(request->data);
    *capacity = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(length, std::uint64_t{first->count} * kSectorBytes));
    return static_cast<std::uint8_t*>(first->buffer);
}

void answer(const VaronUbRequest* request, const std::uint8_t* bytes, std::uint32_t length) {
    std::uint32_t capacity = 0;
    std::uint8_t* target = answerBuffer(request, &capacity);
    // A reply longer than the buffer is cut short, and a null target or zero capacity writes
    // nothing. Neither case is an error.
    std::uint32_t n = std::min(length, capacity);
    if (target != nullptr && n > 0)
        std::memcpy(target, bytes, n);
}

void answerInquiry(const VaronUbRequest* request) {
    // 36-byte INQUIRY data: byte 4 holds 31, the bytes after byte 4. The vendor field is at 8, the
    // product at 16 and the revision at 32, with unused bytes left zero.
    std::uint8_t data[36] = {};
    data[0] = 0x00;  // direct-access device
    data[1] = 0x80;  // removable
    data[2] = 0x00;
    data[3] = 0x01;
    data[4] = 31;
    std::memcpy(data + 8, "Varon", 5);
    std::memcpy(data + 16, "Uniblok", 7);
    std::memcpy(data + 32, "1.00", 4);
    answer(request, data, sizeof data);
}

std::uint32_t answerReadCapacity(DeviceExtension* ext, const VaronUbRequest* request) {
    // A buffer under 8 bytes gets NOT_STARTED and nothing is written.
    if (dataLengthOf(request) < 8)
        return VARONUB_STATUS_NOT_STARTED;
    std::uint8_t data[8];
    const FlashState& flash = ext->flash;
    // Reports the last LBA and the block length, big-endian. Example: 1021 good blocks of 32
    // sectors are 32672 sectors, so 32671 is reported.
    writeBig32(data, flash.goodBlocks * flash.geometry.sectorsPerBlock - 1);
    writeBig32(data + 4, kSectorBytes);
    answer(request, data, sizeof data);
    return VARONUB_STATUS_SUCCESS;
}

FlashStep currentStep(const FlashState& flash) {
    // The step the counter selects in the current piece plan.
    return *stepOfPiece(flash.plan, flash.writing, flash.step);
}

std::uint8_t* stepBuffer(FlashState& flash, const FlashStep& step) {
    // Head and tail steps go through staging0 and staging1 respectively. Other steps move data
    // directly in the piece buffer at the step's caller-sector offset.
    switch (step.kind) {
        case StepKind::ReadHead:
        case StepKind::ReadOldHead:
        case StepKind::WriteHead:
            return flash.staging0;
        case StepKind::ReadTail:
        case StepKind::ReadOldTail:
        case StepKind::WriteTail:
            return flash.staging1;
        default:
            return flash.pieceBuffer + std::size_t{step.callerSector} * kSectorBytes;
    }
}

// Fails the command in progress with the sense of its kind.
std::uint32_t failCommand(FlashState& flash, std::uint8_t opcode) {
    // Picks the sense from the command kind: read, write, or anything else. It always returns
    // FAILED, so callers pass the result straight to completePortRequest.
    if (opcode == kRead10) {
        setSense(flash, 3, 0x30, 0x01);
    } else if (opcode == kWrite10) {
        setSense(flash, 3, 0x03, 0x00);
    } else {
        setSense(flash, 2, 0xFF, 0xFF);
    }
    return VARONUB_STATUS_FAILED;
}

std::uint32_t refuseIllegal(FlashState& flash, std::uint8_t asc) {
    // Illegal-request sense key with ASC 0 qualifier. The transfer checks use 0x24 for a malformed
    // command or buffer and 0x21 for a range past capacity.
    setSense(flash, 5, asc, 0);
    return VARONUB_STATUS_FAILED;
}

void startNextPiece(DeviceObject* device);

// Sends the vendor announcement for the current step, with its logical block mapped to a physical
// one through the extent table. The stage completion then queues the bulk transfer. When the plan
// has no steps left, the next piece starts.
void startStep(DeviceObject* device) {
    DeviceExtension* ext = extensionOf(device);
    FlashState& flash = ext->flash;
    std::optional<FlashStep> step = stepOfPiece(flash.plan, flash.writing, flash.step);
    if (!step) {
        if (!flash.writing) {
            // The head and tail blocks were read into staging: their caller sectors go out now.
            const PiecePlan& plan = flash.plan;
            // Example: head offset 30 with 2 head sectors copies staging0 sectors 30-31 to the
            // start of the piece. A tail of 5 in a 40-sector piece copies staging1's first 5
            // sectors to piece sectors 35-39.
            std::memcpy(flash.pieceBuffer,
                        flash.staging0 + std::size_t{plan.headOffset} * kSectorBytes,
                        std::size_t{plan.headSectors} * kSectorBytes);
            std::memcpy(flash.pieceBuffer + std::size_t{plan.sectors - plan.tail} * kSectorBytes,
                        flash.staging1, std::size_t{plan.tail} * kSectorBytes);
        }
        return startNextPiece(device);
    }
    std::optional<std::uint32_t> physical =
        ExtentTable(flash.extents, kMaximumExtents, flash.extentCount).map(step->logicalBlock);
    // A logical block the extents do not map fails the command with the read or write sense.
    if (!physical)
        return completePortRequest(device, failCommand(flash, flash.writing ? kWrite10 : kRead10));
    // Same layout as readPhysicalBlock's announcement. It is kept in commandWrapper because the
    // stage finishes asynchronously and the buffer must outlive this call.
    writeLittle32(ext->commandWrapper, *physical * flash.geometry.sectorsPerBlock);
    writeLittle32(ext->commandWrapper + 4, flash.geometry.sectorsPerBlock);
    sendVendorStage(device, kPhaseCommand, URB_FUNCTION_VENDOR_ENDPOINT,
                    USBD_TRANSFER_DIRECTION_OUT, step->writes() ? kVendorWrite : kVendorRead, 0,
                    ext->commandWrapper, 8);
}

// Gathers up to 128 sectors of a scattered write into staging buffer 2.
std::uint32_t gatherPiece(FlashState& flash) {
    // Continues mid-element through elementIndex and elementSectorsUsed. Example: elements of 3
    // and 10 sectors with 8 sectors wanted take 3 from the first and 5 from the second, leaving
    // elementSectorsUsed at 5.
    std::uint32_t sectors = std::min(kGatherSectors, flash.sectorsLeft);
    for (std::uint32_t copied = 0; copied < sectors;) {
        const VaronUbScatterElement& element = flash.scatter[flash.elementIndex];
        std::uint32_t take = std::min(element.count - flash.elementSectorsUsed, sectors - copied);
        std::memcpy(flash.staging2 + std::size_t{copied} * kSectorBytes,
                    static_cast<const std::uint8_t*>(element.buffer) +
                        std::size_t{flash.elementSectorsUsed} * kSectorBytes,
                    std::size_t{take} * kSectorBytes);
        copied += take;
        flash.elementSectorsUsed += take;
        if (flash.elementSectorsUsed == element.count) {
            ++flash.elementIndex;
            flash.elementSectorsUsed = 0;
        }
    }
    flash.pieceBuffer = flash.staging2;
    return sectors;
}

void startNextPiece(DeviceObject* device) {
    DeviceExtension* ext = extensionOf(device);
    FlashState& flash = ext->flash;
    // With nothing left, the request completes with cleared sense.
    if (flash.sectorsLeft == 0) {
        clearSense(flash);
        return completePortRequest(device, VARONUB_STATUS_SUCCESS);
    }
    std::uint32_t sectors;
    // A contiguous buffer takes all remaining sectors as one piece. A scatter list without
    // gathering takes one element per piece, capped by sectorsLeft. A gathered write takes up to
    // kGatherSectors.
    if (flash.scatter == nullptr) {
        sectors = flash.sectorsLeft;
    } else if (flash.gather) {
        sectors = gatherPiece(flash);
    } else {
        const VaronUbScatterElement& element = flash.scatter[flash.elementIndex++];
        sectors = std::min(element.count, flash.sectorsLeft);
        flash.pieceBuffer = static_cast<std::uint8_t*>(element.buffer);
    }
    // The piece is planned against block boundaries, and nextSector and sectorsLeft advance before
    // its first step runs.
    flash.plan = planPiece(flash.nextSector, sectors, flash.geometry.sectorsPerBlock);
    flash.step = 0;
    flash.remainingBytes = sectors * kSectorBytes;
    flash.nextSector += sectors;
    flash.sectorsLeft -= sectors;
    startStep(device);
}

// Scattered sectors: the elements, in order, cover `sectors` before any empty one.
bool scatterCoversSectors(const VaronUbScatterElement* list, std::uint32_t sectors) {
    return scatterCovers(list, kSectorBytes, sectors * kSectorBytes);
}

std::uint32_t startTransfer(DeviceObject* device, const VaronUbRequest* request, bool write) {
    DeviceExtension* ext = extensionOf(device);
    FlashState& flash = ext->flash;
    if (request->commandLength < 10)
        return refuseIllegal(flash, 0x24);
    const std::uint8_t* cdb = request->commandBlock;
    // READ(10) and WRITE(10) carry the big-endian LBA in bytes 2-5 and the sector count in bytes
    // 7-8.
    std::uint32_t first = readBig32(cdb + 2);
    std::uint32_t sectors = static_cast<std::uint32_t>(cdb[7]) << 8 | cdb[8];
    std::uint32_t wanted = write ? VARONUB_FLAG_DATA_OUT : VARONUB_FLAG_DATA_IN;
    // The direction flag is demanded only for a nonzero count.
    if (sectors > 0 && (request->flags & wanted) == 0)
        return refuseIllegal(flash, 0x24);
    std::uint64_t capacity = std::uint64_t{flash.goodBlocks} * flash.geometry.sectorsPerBlock;
    // Summed in 64 bits so first plus sectors cannot wrap. Example: capacity 32672, first 32670
    // and 3 sectors give 32673, which is out of range.
    if (std::uint64_t{first} + sectors > capacity)
        return refuseIllegal(flash, 0x21);
    if (sectors == 0) {
        clearSense(flash);
        return VARONUB_STATUS_SUCCESS;
    }
    bool scattered = (request->flags & VARONUB_FLAG_SCATTER) != 0;
    if (scattered ? !scatterCoversSectors(static_cast<const VaronUbScatterElement*>(request->data),
                                          sectors)
                  : (request->data == nullptr ||
                     request->dataLength < std::uint64_t{sectors} * kSectorBytes)) {
        return refuseIllegal(flash, 0x24);  // the buffer cannot hold what the command moves
    }
    // The transfer IRP and URB are allocated only after every check passed, so a refused command
    // allocates nothing.
    if (!allocateTransfer(ext))
        return VARONUB_STATUS_NOT_STARTED;

    flash.writing = write;
    flash.nextSector = first;
    flash.sectorsLeft = sectors;
    flash.scatter = scattered ? static_cast<const VaronUbScatterElement*>(request->data) : nullptr;
    flash.pieceBuffer = scattered ? nullptr : static_cast<std::uint8_t*>(request->data);
    flash.elementIndex = 0;
    flash.elementSectorsUsed = 0;
    // Scattered writes of 16 or more sectors are gathered into staging2. Shorter scattered writes
    // and all scattered reads go one element at a time.
    flash.gather = scattered && write && sectors >= 16;
    startNextPiece(device);
    return kStillRunning;
}

}  // namespace

// Order: buffers, then device information, then geometry, then the bad-block table search, then
// extents. Any failure returns a status for runStartSequence to report.
NTSTATUS flashStartDevice(DeviceExtension* ext) {
    FlashState& flash = ext->flash;
    if (!allocateFlashBuffers(flash))
        return STATUS_DEVICE_DATA_ERROR;
    std::memset(ext->deviceInformation, 0, kDeviceInformationLength);
    std::uint32_t moved = 0;
    NTSTATUS status = vendorRequestAndWait(
        ext, kVendorDeviceInformation, USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK,
        ext->deviceInformation, kDeviceInformationLength, &moved);
    if (!NT_SUCCESS(status))
        return status;
    if (moved < 19)
        return STATUS_DEVICE_DATA_ERROR;  // no geometry in the answer
    flash.geometry = geometryFromDeviceInformation(ext->deviceInformation);
    if (!plausibleGeometry(flash.geometry))
        return STATUS_DEVICE_DATA_ERROR;

    const std::uint32_t blocks = flash.geometry.blocks;
    // Searches backward from the last block over kTableSearchBlocks blocks. The first block that
    // parses as a table decides the result, even when building the extents fails. A read error on
    // any block ends the search.
    for (std::uint32_t block = blocks - 1; block >= blocks - kTableSearchBlocks; --block) {
        status = readPhysicalBlock(ext, block, flash.staging0);
        if (!NT_SUCCESS(status))
            return status;
        if (auto table = parseBadBlockTable(flash.staging0, blockBytes(flash))) {
            status = buildExtents(flash, *table, block);
            if (NT_SUCCESS(status))
                clearSense(flash);
            return status;
        }
    }
    return STATUS_DEVICE_DATA_ERROR;
}

// Takes the lock and begins the port sequence before decoding anything. Answered commands complete
// within this call, while MODE SENSE(10) and transfers finish through stages. An empty command
// block counts as opcode 0.
void flashStart(DeviceObject* device, VaronUbRequest* request) {
    DeviceExtension* ext = extensionOf(device);
    if (!tryTakeDeviceLock(ext))
        return refuseRequest(ext, request, VARONUB_STATUS_DEVICE_BUSY);
    beginPortSequence(ext, request);
    FlashState& flash = ext->flash;
    std::uint8_t opcode = request->commandLength > 0 ? request->commandBlock[0] : 0;

    if (std::find(std::begin(kAcceptedCommands), std::end(kAcceptedCommands), opcode) !=
        std::end(kAcceptedCommands)) {
        clearSense(flash);
        return completePortRequest(device, VARONUB_STATUS_SUCCESS);
    }
    switch (opcode) {
        case kRequestSense:
            if (dataLengthOf(request) == 0)
                return completePortRequest(device, VARONUB_STATUS_FAILED);
            // Returns the current sense without clearing it.
            answer(request, flash.sense, kSenseLength);
            return completePortRequest(device, VARONUB_STATUS_SUCCESS);
        case kInquiry:
            answerInquiry(request);
            return completePortRequest(device, VARONUB_STATUS_SUCCESS);
        case kReadCapacity:
            return completePortRequest(device, answerReadCapacity(ext, request));
        case kModeSense10:
            if (!allocateTransfer(ext))
                return completePortRequest(device, VARONUB_STATUS_NOT_STARTED);
            // Preset to 0, so a reply that leaves the byte unchanged reads as not write protected.
            ext->replyBytes[0] = 0;
            return sendVendorStage(device, kPhaseFlashModeSense, URB_FUNCTION_VENDOR_ENDPOINT,
                                   USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK,
                                   kVendorWriteProtect, 0, ext->replyBytes, 1);
        case kRead10:
        case kWrite10: {
            // Either a final status, completed here, or kStillRunning, in which case the stage
            // completions finish the request.
            std::uint32_t status = startTransfer(device, request, opcode == kWrite10);
            if (status != kStillRunning)
                completePortRequest(device, status);
            return;
        }
        default:
            // Any other opcode is refused with illegal-request sense and ASC 0x20.
            setSense(flash, 5, 0x20, 0x00);
            return completePortRequest(device, VARONUB_STATUS_FAILED);
    }
}

void flashDataStageCall(Kdpc*, void* context, void*, void*) {
    auto* device = static_cast<DeviceObject*>(context);
    DeviceExtension* ext = extensionOf(device);
    FlashState& flash = ext->flash;
    // Moves one whole block for the current step: out on the bulk-out pipe for writes, in on the
    // bulk-in pipe for reads, with short reads allowed and checked in flashStageDone.
    FlashStep step = currentStep(flash);
    if (step.writes()) {
        sendBulkStage(device, kPhaseData, ext->bulkOutPipe, stepBuffer(flash, step),
                      blockBytes(flash), USBD_TRANSFER_DIRECTION_OUT);
    } else {
        sendBulkStage(device, kPhaseData, ext->bulkInPipe, stepBuffer(flash, step),
                      blockBytes(flash), USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK);
    }
}

void flashStageDone(DeviceObject* device, const StageOutcome& outcome) {
    DeviceExtension* ext = extensionOf(device);
    FlashState& flash = ext->flash;
    // A write-protect query that fails is passed kNoPipe, so no pipe is reset.
    if (ext->phase == kPhaseFlashModeSense) {
        if (!outcome.ok())
            return recoverFromFailedStage(device, outcome, kNoPipe);
        // Eight-byte header; byte 3 bit 7 is set when the device's reply byte is nonzero.
        std::uint8_t header[8] = {0, 8, 0, 0, 0, 0, 0, 0};
        if (ext->replyBytes[0] != 0)
            header[3] = 0x80;  // write protected
        answer(ext->currentRequest, header, sizeof header);
        clearSense(flash);
        return completePortRequest(device, VARONUB_STATUS_SUCCESS);
    }
    if (ext->phase == kPhaseCommand) {
        // A failed block announcement also uses kNoPipe, so it ends without a reset.
        if (!outcome.ok())
            return recoverFromFailedStage(device, outcome, kNoPipe);
        return queueDataStage(ext);
    }
    FlashStep step = currentStep(flash);
    std::uint32_t pipe = step.writes() ? ext->bulkOutPipe : ext->bulkInPipe;
    if (!outcome.ok())
        return recoverFromFailedStage(device, outcome, pipe);
    // A block read must arrive whole; a short one would leave stale staging data.
    if (!step.writes() && outcome.transferred != blockBytes(flash))
        return flashFailed(device, outcome);

    const PiecePlan& plan = flash.plan;
    // The old block was read into staging0, and the caller's new head sectors now overwrite their
    // part of it, so the later head write stores a merged block. The tail is merged the same way
    // at the start of staging1.
    if (step.kind == StepKind::ReadOldHead) {
        std::memcpy(flash.staging0 + std::size_t{plan.headOffset} * kSectorBytes, flash.pieceBuffer,
                    std::size_t{plan.headSectors} * kSectorBytes);
    } else if (step.kind == StepKind::ReadOldTail) {
        std::memcpy(flash.staging1,
                    flash.pieceBuffer + std::size_t{plan.sectors - plan.tail} * kSectorBytes,
                    std::size_t{plan.tail} * kSectorBytes);
    }
    // Counts down by the sectors this step covered, before the next step starts.
    flash.remainingBytes -= step.coveredSectors * kSectorBytes;
    ++flash.step;
    startStep(device);
}

void flashFailed(DeviceObject* device, const StageOutcome&) {
    DeviceExtension* ext = extensionOf(device);
    // Picks the failing command from the phase and direction. A MODE SENSE failure gets
    // failCommand's generic sense.
    std::uint8_t opcode = ext->phase == kPhaseFlashModeSense ? kModeSense10
                          : ext->flash.writing               ? kWrite10
                                                             : kRead10;
    completePortRequest(device, failCommand(ext->flash, opcode));
}

}  // namespace vp::ubmass
