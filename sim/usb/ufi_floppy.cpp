/*
 * Models the floppy's command, data and status phases around a MemoryDisk. A command arrives
 * through classOrVendorRequest. Commands with an input phase, and writes with no data to send, run
 * at once, and their answer is buffered in pendingIn_ for onBulkIn to hand out in pieces. Writes
 * with data wait in expectedOut_ and receivedOut_ until onBulkOut has the full length, then run.
 * Either way the result's two status bytes land in interruptStatus_, and interruptReady_ lets the
 * interrupt endpoint return them once.
 */
#include "ufi_floppy.h"

#include <algorithm>

#include "bulk_only_disk.h"

namespace vp::sim::usb {

namespace {

constexpr std::uint32_t kFloppyBlocks = 2880;  // 1.44 MB
// Answers are produced into a buffer this size and then trimmed to what the disk reports as
// transferred.
constexpr std::size_t kLargestAnswer = 0x10000;

bool writesData(std::uint8_t opcode) {
    return opcode == 0x2A || opcode == 0x55;
}

void recordStatus(std::uint8_t* status, const ScsiResult& result) {
    // A good result reports two zero bytes; otherwise bytes 12 and 13 of the sense data.
    status[0] = result.good ? 0 : result.sense[12];
    status[1] = result.good ? 0 : result.sense[13];
}

}  // namespace

UfiFloppy::UfiFloppy()
    : UsbDeviceModel(recorderIdentity(), {InterfaceSpec{8,
                                                        4,
                                                        0,
                                                        {{kBulkInEndpoint, 2, 64, 0},
                                                         {kBulkOutEndpoint, 2, 64, 0},
                                                         {kInterruptEndpoint, 3, 2, 255}}}}),
      disk_(kFloppyBlocks, "VPSIM", "UFI FLOPPY") {}

TransferResult UfiFloppy::classOrVendorRequest(const SetupPacket& setup,
                                               std::span<std::uint8_t> data) {
    // Accept Device-Specific Command: class request 0 to the interface, host-to-device.
    if ((setup.requestType & 0x7F) != 0x21 || setup.request != 0 || setup.toHost()) {
        return TransferResult::stall();
    }
    if (data.size() < 12)
        return TransferResult::stall();
    // Only the first 12 bytes are kept. Each new command discards any unread answer, any partial
    // write data and any pending expected length.
    command_.assign(data.begin(), data.begin() + 12);
    commands_.push_back(command_);
    pendingIn_.clear();
    pendingOffset_ = 0;
    receivedOut_.clear();
    expectedOut_ = 0;
    if (writesData(command_[0])) {
        // For opcode 0x2A the length is the block count in bytes 7 and 8 times 512; for the other
        // writing opcode those bytes count bytes directly. A value of 2 gives 1024 bytes for 0x2A
        // and 2 bytes otherwise.
        expectedOut_ = command_[0] == 0x2A ? (std::size_t{command_[7]} << 8 | command_[8]) * 512
                                           : (std::size_t{command_[7]} << 8 | command_[8]);
        // A nonzero length defers execution and status until onBulkOut has all the data.
        if (expectedOut_ > 0)
            return TransferResult::done(data.size());
    }
    std::vector<std::uint8_t> room(kLargestAnswer);
    ScsiResult result = disk_.execute(ScsiCommand{
        command_, writesData(command_[0]) ? DataDirection::Out : DataDirection::In, {}, room});
    room.resize(result.transferred);
    pendingIn_ = std::move(room);
    recordStatus(interruptStatus_, result);
    interruptReady_ = true;
    return TransferResult::done(data.size());
}

TransferResult UfiFloppy::onBulkIn(std::uint8_t endpoint, std::span<std::uint8_t> room) {
    if (endpoint == kInterruptEndpoint) {
        if (!interruptReady_)
            return TransferResult::silent();
        interruptReady_ = false;
        // Status is handed out once per command; until the next command produces status, the
        // endpoint stays silent.
        return TransferResult::done(copyInto(room, interruptStatus_));
    }
    if (pendingOffset_ >= pendingIn_.size()) {
        // The command left nothing to read: the data stage ends with a stall.
        haltEndpoint(endpoint);
        return TransferResult::stall();
    }
    std::size_t n =
        copyInto(room, std::span<const std::uint8_t>(pendingIn_).subspan(pendingOffset_));
    pendingOffset_ += n;
    return TransferResult::done(n);
}

TransferResult UfiFloppy::onBulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data) {
    // Data beyond the expected length halts the pipe and is not kept. This includes any data after
    // a write has run and expectedOut_ has returned to 0.
    if (receivedOut_.size() + data.size() > expectedOut_) {
        haltEndpoint(endpoint);
        return TransferResult::stall();
    }
    receivedOut_.insert(receivedOut_.end(), data.begin(), data.end());
    if (receivedOut_.size() == expectedOut_) {
        // Runs once exactly the expected length is in; expectedOut_ is reset, so a further out
        // packet stalls.
        ScsiResult result =
            disk_.execute(ScsiCommand{command_, DataDirection::Out, receivedOut_, {}});
        recordStatus(interruptStatus_, result);
        interruptReady_ = true;
        expectedOut_ = 0;
    }
    return TransferResult::done(data.size());
}

}  // namespace vp::sim::usb
