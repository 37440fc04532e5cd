// Application device-control requests on the function device: the device
// information block, the stored descriptors, the vendor request 0x20
// bracket, and command/data/status sequences built from a caller's header.
#include <algorithm>
#include <cstring>

#include "driver_internal.h"
#include "ubmass98/ubmass98.h"

namespace vp::ubmass {

namespace {

// Vendor request numbers: 0x10 reads the device information block, and 0x20 opens a bracket with
// value 0 and closes it with value 1.
constexpr std::uint8_t kVendorDeviceInformation = 0x10;
constexpr std::uint8_t kVendorBracket = 0x20;
// Minimum input length for reading descriptors, and also the cap on the configuration descriptor
// bytes copied.
constexpr std::uint32_t kDescriptorsInputLength = 1024;
constexpr std::uint32_t kMaximumCommandData = 0x4000;
// Opcode of vendor commands, which skip the command length, size cap and block-multiple checks.
constexpr std::uint8_t kVendorCommand = 0xAA;

// Completing here also drops the outstanding count that dispatchDeviceControl took, so each
// request must be completed through this exactly once.
NTSTATUS completeNow(DeviceExtension* ext, Irp* irp, NTSTATUS status,
                     std::uintptr_t information = 0) {
    irp->ioStatus.status = status;
    irp->ioStatus.information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    releaseOutstanding(ext);
    return status;
}

// Ends the application sequence in progress: lock free, then the request completed.
void completeApplication(DeviceObject* device, NTSTATUS status, std::uintptr_t information) {
    DeviceExtension* ext = extensionOf(device);
    // The request is taken and the application state cleared before endSequence, so the next
    // sequence starts without the finished command's pointers.
    Irp* irp = ext->currentControlRequest;
    ext->currentControlRequest = nullptr;
    ext->application = ApplicationCommand{};
    endSequence(device);
    completeNow(ext, irp, status, information);
}

// With the device lock held: the request pends and owns the transfer machinery.
NTSTATUS beginApplication(DeviceExtension* ext, Irp* irp) {
    // The request has not pended yet, so on failure the lock is given back and the request is
    // completed at once.
    if (!allocateTransfer(ext)) {
        releaseDeviceLock(ext);
        return completeNow(ext, irp, STATUS_NO_MEMORY);
    }
    // The request is marked pending before STATUS_PENDING is returned; the stage completions later
    // finish it through completeApplication.
    IoMarkIrpPending(irp);
    ext->currentControlRequest = irp;
    ext->sequence = Sequence::Application;
    return STATUS_PENDING;
}

std::uint32_t phaseOf(const DeviceExtension* ext, std::uint32_t base) {
    // While a bracket is open, every stage phase carries kPhaseOpened; applicationStageDone
    // recovers the stage by clearing the low byte.
    return base | (ext->application.bracketed ? kPhaseOpened : 0);
}

void sendBracket(DeviceObject* device, std::uint32_t phase, std::uint16_t value) {
    DeviceExtension* ext = extensionOf(device);
    // Devices of subclass 6 answer the bracket with one byte.
    bool reply =
        ext->interfaceInformation != nullptr && ext->interfaceInformation->interfaceSubClass == 6;
    // The reply byte lands in replyBytes with a short transfer allowed; every other subclass gets
    // an OUT request with no data.
    sendVendorStage(
        device, phase, URB_FUNCTION_VENDOR_DEVICE,
        reply ? USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK : USBD_TRANSFER_DIRECTION_OUT,
        kVendorBracket, value, reply ? ext->replyBytes : nullptr, reply ? 1 : 0);
}

void sendWrapper(DeviceObject* device) {
    DeviceExtension* ext = extensionOf(device);
    const std::uint8_t* header = ext->application.header;
    // Header bytes: 8..11 hold the data length, 12 the direction, 14 the command length, and 15 on
    // the command itself. The length is capped at 16 because vendor commands skip the 1..12 check.
    std::uint8_t commandLength = std::min<std::uint8_t>(header[14], 16);
    fillCommandWrapper(ext->commandWrapper, ext->application.dataLength, header[12], commandLength,
                       header + 15, 16);
    sendBulkStage(device, phaseOf(ext, kPhaseWrapper), ext->bulkOutPipe, ext->commandWrapper,
                  kWrapperLength, USBD_TRANSFER_DIRECTION_OUT);
}

void sendStatus(DeviceObject* device) {
    DeviceExtension* ext = extensionOf(device);
    sendBulkStage(device, phaseOf(ext, kPhaseAppStatus), ext->bulkInPipe, ext->statusWrapper,
                  kStatusWrapperLength, USBD_TRANSFER_DIRECTION_IN);
}

// The data buffer of a direct command lies after the header in the caller's
// buffer that the memory descriptor list maps; it must hold the whole stage.
std::uint8_t* mapDirectData(Irp* irp, std::uint32_t dataLength) {
    auto* mapped = static_cast<std::uint8_t*>(
        MmGetSystemAddressForMdlSafe(irp->mdlAddress, NormalPagePriority));
    // byteCount is compared in 64 bits, so the header plus a data length near 2^32 cannot wrap and
    // pass.
    if (mapped == nullptr ||
        irp->mdlAddress->byteCount < kCommandHeaderLength + std::uint64_t{dataLength}) {
        return nullptr;
    }
    return mapped + kCommandHeaderLength;
}

// The header checks of the command codes; the data length on success.
bool checkCommandHeader(const std::uint8_t* header, std::uint32_t inputLength,
                        std::uint32_t* dataLength) {
    if (inputLength < kCommandHeaderLength)
        return false;
    std::uint8_t direction = header[12];
    if (direction != 0 && direction != 0x80)
        return false;
    // The bounds check below subtracts only after the first check guarantees that inputLength
    // covers the header; a length equal to the remaining bytes passes.
    std::uint32_t length = readLittle32(header + 8);
    std::uint8_t commandLength = header[14];
    std::uint8_t opcode = header[15];
    // Every command's data must lie inside the caller's buffer, vendor commands included.
    if (length > inputLength - kCommandHeaderLength)
        return false;
    if (opcode != kVendorCommand) {
        if (commandLength < 1 || commandLength > 12)
            return false;
        if (length > kMaximumCommandData)
            return false;
        // Lengths for these two opcodes must be multiples of 512: 1024 passes, 1000 fails.
        if ((opcode == 0x28 || opcode == 0x2A) && length % 512 != 0)
            return false;
    }
    *dataLength = length;
    return true;
}

NTSTATUS startVendorInformation(DeviceObject* device, Irp* irp) {
    DeviceExtension* ext = extensionOf(device);
    // Vendor information and bracket requests wait for the device lock rather than failing busy.
    waitForDeviceLock(ext);
    NTSTATUS status = beginApplication(ext, irp);
    if (status != STATUS_PENDING)
        return status;
    // dispatchDeviceControl checked that the system buffer holds kDeviceInformationLength bytes; a
    // short reply is accepted.
    sendVendorStage(device, kPhaseVendorInformation, URB_FUNCTION_VENDOR_ENDPOINT,
                    USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK, kVendorDeviceInformation,
                    0, irp->systemBuffer, kDeviceInformationLength);
    return STATUS_PENDING;
}

NTSTATUS readDescriptors(DeviceObject* device, Irp* irp, std::uint32_t systemBytes) {
    DeviceExtension* ext = extensionOf(device);
    if (ext->deviceDescriptor == nullptr || ext->configurationDescriptor == nullptr) {
        // Without stored descriptors, the request is answered with the vendor device information
        // instead.
        return startVendorInformation(device, irp);
    }
    auto* out = static_cast<std::uint8_t*>(irp->systemBuffer);
    std::memcpy(out, ext->deviceDescriptor, sizeof(UsbDeviceDescriptor));
    // The copy is at most wTotalLength, 1024, and the room after the device descriptor.
    // systemBytes is at least 1024 here, so the subtraction does not underflow. A 60-byte
    // configuration returns the device descriptor plus 60 bytes.
    std::uint32_t copied = std::min({std::uint32_t{ext->configurationDescriptor->wTotalLength},
                                     kDescriptorsInputLength,
                                     systemBytes - std::uint32_t{sizeof(UsbDeviceDescriptor)}});
    std::memcpy(out + sizeof(UsbDeviceDescriptor), ext->configurationDescriptor, copied);
    return completeNow(ext, irp, STATUS_SUCCESS, sizeof(UsbDeviceDescriptor) + copied);
}

NTSTATUS startBracket(DeviceObject* device, Irp* irp, std::uint16_t value) {
    DeviceExtension* ext = extensionOf(device);
    waitForDeviceLock(ext);
    NTSTATUS status = beginApplication(ext, irp);
    if (status != STATUS_PENDING)
        return status;
    sendBracket(device, kPhaseVendorBracket, value);
    return STATUS_PENDING;
}

NTSTATUS startCommand(DeviceObject* device, Irp* irp, std::uint32_t code) {
    DeviceExtension* ext = extensionOf(device);
    IoStackLocation* location = IoGetCurrentIrpStackLocation(irp);
    bool direct = methodOf(code) == METHOD_IN_DIRECT;
    bool bracketed =
        code == IOCTL_UBMASS_BRACKETED_COMMAND_DIRECT || code == IOCTL_UBMASS_BRACKETED_COMMAND;
    auto* header = static_cast<std::uint8_t*>(irp->systemBuffer);
    std::uint32_t dataLength = 0;
    // Headers are checked before any lock is taken, so malformed requests fail without touching
    // the device.
    if (header == nullptr ||
        !checkCommandHeader(header, location->parameters.deviceIoControl.inputBufferLength,
                            &dataLength)) {
        return completeNow(ext, irp, STATUS_INVALID_PARAMETER);
    }
    // Buffered data follows the header in the system buffer. Bracketed direct data stays null here
    // and is mapped by continueAfterOpening once the bracket opens.
    std::uint8_t* data = direct ? nullptr : header + kCommandHeaderLength;
    if (direct && !bracketed) {
        data = mapDirectData(irp, dataLength);
        if (data == nullptr)
            return completeNow(ext, irp, STATUS_NO_MEMORY);
    }
    // Bracketed commands wait for the lock; plain commands fail busy if another sequence holds it.
    if (bracketed) {
        waitForDeviceLock(ext);
    } else if (!tryTakeDeviceLock(ext)) {
        return completeNow(ext, irp, STATUS_DEVICE_BUSY);
    }
    NTSTATUS status = beginApplication(ext, irp);
    if (status != STATUS_PENDING)
        return status;
    // toHost comes from direction 0x80. information, the header length plus the data length, is
    // what a successful completion reports.
    ext->application = ApplicationCommand{code,
                                          header,
                                          data,
                                          dataLength,
                                          header[12] == 0x80,
                                          bracketed,
                                          dataLength + kCommandHeaderLength,
                                          STATUS_SUCCESS};
    // A bracketed command first opens the bracket; its wrapper follows from continueAfterOpening.
    if (bracketed) {
        sendBracket(device, kPhaseVendorBracket, 0);
    } else {
        sendWrapper(device);
    }
    return STATUS_PENDING;
}

// The opening request 0x20 of a bracketed command has gone through.
void continueAfterOpening(DeviceObject* device) {
    DeviceExtension* ext = extensionOf(device);
    ext->phase = kPhaseOpened;
    ApplicationCommand& command = ext->application;
    // Null data here means a direct command whose mapping was deferred; a buffered one already
    // points after the header.
    if (command.data == nullptr) {
        command.data = mapDirectData(ext->currentControlRequest, command.dataLength);
        if (command.data == nullptr)
            return completeApplication(device, STATUS_UNEXPECTED_IO_ERROR, 0);
    }
    sendWrapper(device);
}

// Tells a bracketed command apart from a bare open or close request when the opening 0x20
// completes.
bool isCommand(const ApplicationCommand& command) {
    return command.code == IOCTL_UBMASS_BRACKETED_COMMAND_DIRECT ||
           command.code == IOCTL_UBMASS_COMMAND_DIRECT ||
           command.code == IOCTL_UBMASS_BRACKETED_COMMAND || command.code == IOCTL_UBMASS_COMMAND;
}

}  // namespace

NTSTATUS dispatchDeviceControl(DeviceObject* device, Irp* irp) {
    DeviceExtension* ext = extensionOf(device);
    // Counted first, so every exit, including the removal check, is balanced by completeNow.
    acquireOutstanding(ext);
    IoStackLocation* location = IoGetCurrentIrpStackLocation(irp);
    std::uint32_t code = location->parameters.deviceIoControl.ioControlCode;
    std::uint32_t input = location->parameters.deviceIoControl.inputBufferLength;
    // The system buffer is taken as the larger of the input and output lengths.
    std::uint32_t systemBytes =
        std::max(input, location->parameters.deviceIoControl.outputBufferLength);
    if (ext->removed)
        return completeNow(ext, irp, STATUS_DELETE_PENDING);

    switch (code) {
        case IOCTL_UBMASS_READ_DEVICE_INFO:
            // Null or short buffers fall through to STATUS_INVALID_PARAMETER after the switch.
            if (irp->systemBuffer == nullptr || input < kDeviceInformationLength)
                break;
            return startVendorInformation(device, irp);
        case IOCTL_UBMASS_READ_DESCRIPTORS:
            if (irp->systemBuffer == nullptr || input < kDescriptorsInputLength)
                break;
            return readDescriptors(device, irp, systemBytes);
        case IOCTL_UBMASS_OPEN_BRACKET:
            return startBracket(device, irp, 0);
        case IOCTL_UBMASS_CLOSE_BRACKET:
            return startBracket(device, irp, 1);
        case IOCTL_UBMASS_BRACKETED_COMMAND_DIRECT:
        case IOCTL_UBMASS_COMMAND_DIRECT:
        case IOCTL_UBMASS_BRACKETED_COMMAND:
        case IOCTL_UBMASS_COMMAND:
            // Commands need the bulk-only transport; on any other transport the request is refused
            // as busy.
            if (ext->transport != Transport::BulkOnly)
                return completeNow(ext, irp, STATUS_DEVICE_BUSY);
            return startCommand(device, irp, code);
        default:
            break;
    }
    return completeNow(ext, irp, STATUS_INVALID_PARAMETER);
}

void applicationStartData(DeviceObject* device) {
    DeviceExtension* ext = extensionOf(device);
    const ApplicationCommand& command = ext->application;
    // Device-to-host data reads from the IN pipe and accepts short transfers; host-to-device data
    // goes out in full.
    sendBulkStage(device, phaseOf(ext, kPhaseAppData),
                  command.toHost ? ext->bulkInPipe : ext->bulkOutPipe, command.data,
                  command.dataLength,
                  command.toHost ? USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK
                                 : USBD_TRANSFER_DIRECTION_OUT);
}

void applicationStageDone(DeviceObject* device, const StageOutcome& outcome) {
    DeviceExtension* ext = extensionOf(device);
    const ApplicationCommand& command = ext->application;
    // The phase with its low byte cleared names the stage. The pipe is picked only for failure
    // recovery, and vendor stages keep kNoPipe.
    std::uint32_t stage = ext->phase & ~std::uint32_t{0xFF};
    std::uint32_t pipe = kNoPipe;
    if (stage == kPhaseWrapper)
        pipe = ext->bulkOutPipe;
    if (stage == kPhaseAppData)
        pipe = command.toHost ? ext->bulkInPipe : ext->bulkOutPipe;
    if (stage == kPhaseAppStatus)
        pipe = ext->bulkInPipe;
    // Failures go to recovery before any phase test, so the success paths below see only completed
    // stages.
    if (!outcome.ok())
        return recoverFromFailedStage(device, outcome, pipe);

    // These are exact phase compares: the closing request carries kPhaseClosing | kPhaseOpened and
    // so falls through to the switch.
    if (ext->phase == kPhaseVendorInformation)
        return completeApplication(device, STATUS_SUCCESS, kDeviceInformationLength);
    if (ext->phase == kPhaseVendorBracket) {
        if (isCommand(command))
            return continueAfterOpening(device);
        return completeApplication(device, STATUS_SUCCESS, 0);
    }
    switch (stage) {
        case kPhaseWrapper:
            // A zero data length skips the data stage and goes straight to status.
            if (command.dataLength > 0)
                return queueDataStage(ext);
            return sendStatus(device);
        case kPhaseAppData:
            return sendStatus(device);
        case kPhaseAppStatus:
            // Bracketed commands send the closing 0x20 with value 1 after the status; its success
            // lands in the default case.
            if (command.bracketed)
                return sendBracket(device, kPhaseClosing | kPhaseOpened, 1);
            return completeApplication(device, STATUS_SUCCESS, command.information);
        default:  // the closing request 0x20
            return completeApplication(device, STATUS_SUCCESS, command.information);
    }
}

void applicationFailed(DeviceObject* device, const StageOutcome& outcome) {
    NTSTATUS status = outcome.status;
    // A halted pipe becomes a device error, and a failure that carries a success status is turned
    // into STATUS_UNSUCCESSFUL, so the caller never sees success.
    if (outcome.halted()) {
        status = STATUS_IO_DEVICE_ERROR;
    } else if (NT_SUCCESS(status)) {
        status = STATUS_UNSUCCESSFUL;
    }
    completeApplication(device, status, 0);
}

}  // namespace vp::ubmass
