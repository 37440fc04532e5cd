/*
 * An in-memory ScsiHost for tests. Drive letters, numbered physical drives and ASPI adapter/target
 * pairs map to SimulatedDrive records, whose target executes a sim::ScsiCommand. Drive and event
 * handles come from one shared counter. passThrough decodes the request header and checks its
 * offsets and sizes against the buffer before running the command. ASPI requests can be held
 * pending until waitForEvent runs them, which mimics asynchronous completion. Call counts and open
 * attempts are recorded.
 */
#include "simulated_scsi_host.h"

#include <algorithm>
#include <charconv>

#include "pass_through_request.h"

namespace vp::device {
namespace {

constexpr std::string_view kPhysicalDrivePrefix = "\\\\.\\PhysicalDrive";

// A drive counts as present when it has a target and either has no presence check or that check
// returns true, so its presence can change while handles stay open.
bool IsPresent(const SimulatedDrive& drive) { return drive.target && (!drive.present || drive.present()); }

}  // namespace

SimulatedScsiHost::SimulatedScsiHost() : version_(WindowsXp()) {}

void SimulatedScsiHost::setFixedLetters(int count) {
    // Letters start at D: and stop at Z:, so a count of 30 marks only 23 letters.
    for (int i = 0; i < count && 'D' + i <= 'Z'; ++i) {
        driveTypes_[static_cast<char>('D' + i)] = DriveType::Fixed;
    }
}

void SimulatedScsiHost::setPhysicalDrive(int number, SimulatedDrive drive) {
    physicalDrives_[number] = std::move(drive);
}

void SimulatedScsiHost::setAspiTarget(std::uint8_t adapter, std::uint8_t target, SimulatedDrive drive) {
    aspiTargets_[{adapter, target}] = std::move(drive);
}

DriveType SimulatedScsiHost::driveType(char letter) {
    const auto it = driveTypes_.find(letter);
    // Letters never set report NoRootDirectory, which enumerateDrives does not count.
    return it == driveTypes_.end() ? DriveType::NoRootDirectory : it->second;
}

HostHandle SimulatedScsiHost::openPhysicalDrive(const std::string& name) {
    // Recorded before validation, so names that fail to open are listed too.
    openAttempts_.push_back(name);
    if (!name.starts_with(kPhysicalDrivePrefix)) {
        return kInvalidHandle;
    }
    int number = 0;
    // from_chars reads the digits after the prefix and stops at the first other character, so
    // "...PhysicalDrive3x" opens drive 3.
    if (std::from_chars(name.data() + kPhysicalDrivePrefix.size(), name.data() + name.size(), number).ec !=
        std::errc()) {
        return kInvalidHandle;
    }
    const auto it = physicalDrives_.find(number);
    if (it == physicalDrives_.end() || !IsPresent(it->second)) {
        return kInvalidHandle;
    }
    // Drive and event handles share this counter, so a handle value never names both kinds.
    const HostHandle handle = nextHandle_++;
    openDrives_[handle] = number;
    return handle;
}

void SimulatedScsiHost::closeHandle(HostHandle handle) {
    openDrives_.erase(handle);
    events_.erase(handle);
}

bool SimulatedScsiHost::passThrough(HostHandle drive, std::span<std::uint8_t> request, std::size_t inputSize,
                                    std::size_t outputSize) {
    ++passThroughCalls_;
    const auto open = openDrives_.find(drive);
    if (open == openDrives_.end()) {
        return false;  // not an open drive handle
    }
    const auto it = physicalDrives_.find(open->second);
    if (it == physicalDrives_.end() || !IsPresent(it->second)) {
        return false;  // the disk went away while its handle was open
    }
    const PassThroughHeader header = ReadPassThroughHeader(request);
    // Without a configured address, a drive answers at any path and target.
    if (it->second.address && *it->second.address != std::pair(header.pathId, header.targetId)) {
        return false;  // nothing answers at that path and target
    }
    // Sums are taken in size_t. With the transport's layout, offset 80 plus length 61440 ends
    // exactly at the 61520-byte buffer size.
    const std::size_t dataEnd = std::size_t{header.dataBufferOffset} + header.dataTransferLength;
    const std::size_t senseEnd = std::size_t{header.senseInfoOffset} + header.senseInfoLength;
    if (header.cdbLength == 0 || header.cdbLength > 16 || dataEnd > request.size() || senseEnd > request.size() ||
        inputSize > request.size() || outputSize > request.size()) {
        return false;
    }
    const bool dataIn = header.dataIn != 0;
    if (!dataIn && inputSize < dataEnd) {
        return false;  // the data to send was not passed in
    }
    const auto data = request.subspan(header.dataBufferOffset, header.dataTransferLength);
    sim::ScsiCommand command;
    command.cdb = std::span(header.cdb).first(header.cdbLength);
    // A zero transfer length means no data phase, whatever the dataIn flag says.
    command.direction = header.dataTransferLength == 0 ? sim::DataDirection::None
                        : dataIn                       ? sim::DataDirection::In
                                                       : sim::DataDirection::Out;
    if (dataIn) {
        command.dataIn = data;
    } else {
        command.dataOut = data;
    }
    const sim::ScsiResult result = it->second.target->execute(command);
    if (!result.good) {
        const std::size_t n = std::min<std::size_t>(header.senseInfoLength, result.sense.size());
        std::copy_n(result.sense.begin(), n, request.begin() + header.senseInfoOffset);
        // Byte 2 is the header's scsiStatus field.
        request[2] = 2;  // CHECK CONDITION
        return false;
    }
    request[2] = 0;
    return true;
}

HostHandle SimulatedScsiHost::createEvent() {
    const HostHandle handle = nextHandle_++;
    events_.insert(handle);
    return handle;
}

void SimulatedScsiHost::resetEvent(HostHandle) {}

void SimulatedScsiHost::waitForEvent(HostHandle event) {
    // Only a pending request tied to this event runs; waiting on any other event returns at once.
    if (pendingAspi_ != nullptr && pendingAspi_->completionEvent == event) {
        AspiExecRequest* request = pendingAspi_;
        pendingAspi_ = nullptr;
        request->status = executeAspi(*request);
    }
}

std::uint8_t SimulatedScsiHost::sendAspiCommand(AspiExecRequest& request) {
    ++aspiCalls_;
    // The caller's request is kept by pointer and only executed in waitForEvent, so it must still
    // exist at that call.
    if (aspiCompletesLater_ && events_.contains(request.completionEvent)) {
        request.status = kAspiPending;
        pendingAspi_ = &request;
        return kAspiPending;
    }
    request.status = executeAspi(request);
    return request.status;
}

std::uint8_t SimulatedScsiHost::executeAspi(AspiExecRequest& request) {
    const auto it = aspiTargets_.find({request.adapter, request.target});
    if (request.command != kAspiExecuteScsiCommand || request.lun != 0 || it == aspiTargets_.end() ||
        !IsPresent(it->second) || request.cdbLength == 0 || request.cdbLength > 16) {
        return kAspiError;
    }
    // A null buffer becomes an empty data span whatever bufferLength says.
    const std::span<std::uint8_t> data(request.buffer, request.buffer == nullptr ? 0 : request.bufferLength);
    sim::ScsiCommand command;
    command.cdb = std::span(request.cdb).first(request.cdbLength);
    // A request with neither direction flag keeps the command's default direction.
    if ((request.flags & kAspiDataIn) != 0) {
        command.direction = sim::DataDirection::In;
        command.dataIn = data;
    } else if ((request.flags & kAspiDataOut) != 0) {
        command.direction = sim::DataDirection::Out;
        command.dataOut = data;
    }
    const sim::ScsiResult result = it->second.target->execute(command);
    if (!result.good) {
        // Sense data is clipped to the requested length, the result's size and the 16-byte sense
        // area.
        const std::size_t n = std::min<std::size_t>({request.senseLength, result.sense.size(), request.senseArea.size()});
        std::copy_n(result.sense.begin(), n, request.senseArea.begin());
        return kAspiError;
    }
    return kAspiCompleted;
}

}  // namespace vp::device
