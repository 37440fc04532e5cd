/*
 * Emulates a Bulk-Only mass-storage device as a state machine over Command, DataIn, DataOut,
 * Status and Invalid. A wrapper arriving on bulk-out goes to acceptWrapper. For no-data and
 * device-to-host commands it runs the SCSI command at once; for host-to-device commands it waits
 * in DataOut until onBulkOut has gathered all of the host's data. finishCommand builds the 13-byte
 * status wrapper, and onBulkIn hands out the pending data and then that wrapper.
 * classOrVendorRequest answers the class reset, which is the only way out of Invalid, and the
 * vendor requests.
 */
#include "bulk_only_disk.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"

namespace vp::sim::usb {

namespace {

constexpr std::uint8_t kMassStorageReset = 0xFF;
constexpr std::uint8_t kGetMaxLun = 0xFE;
constexpr std::uint8_t kVendorDeviceInformation = 0x10;
constexpr std::uint8_t kVendorBracket = 0x20;

}  // namespace

DeviceIdentity recorderIdentity() {
    return DeviceIdentity{0x0E5A, 0x0100, u"Vortane", u"Voice Parlex!   ", u"000000000001"};
}

// The logical unit is kept by reference, so it has to outlive this device.
BulkOnlyDisk::BulkOnlyDisk(ScsiTarget& unit, DeviceIdentity identity, std::uint8_t subclass)
    : UsbDeviceModel(
          std::move(identity),
          {InterfaceSpec{
              8, subclass, 0x50, {{kBulkInEndpoint, 2, 64, 0}, {kBulkOutEndpoint, 2, 64, 0}}}}),
      unit_(unit) {}

void BulkOnlyDisk::enterInvalid() {
    state_ = State::Invalid;
    haltEndpoint(kBulkInEndpoint);
    haltEndpoint(kBulkOutEndpoint);
}

// The residue is what the host asked for minus what moved, never below zero: a 96-byte request
// answered with 36 bytes reports 60.
void BulkOnlyDisk::finishCommand(const ScsiResult& result, std::uint32_t moved) {
    std::memcpy(status_, "USBS", 4);
    putLittle32(status_ + 4, current_.tag);
    putLittle32(status_ + 8, current_.dataLength - std::min(moved, current_.dataLength));
    // Status byte 0 means the command passed and 1 means it failed.
    status_[12] = result.good ? 0 : 1;
    state_ = State::Status;
}

// A fresh command wrapper always starts a new command: a host that gave up
// on an unread status wrapper (after a stall it cleared) simply goes on.
TransferResult BulkOnlyDisk::acceptWrapper(std::span<const std::uint8_t> bytes) {
    Wrapper w{};
    // A wrapper shorter than 15 bytes is logged with all fields zero; one of 15 to 30 bytes copies
    // only the part of the command block that is there.
    if (bytes.size() >= 15) {
        w.tag = little32(&bytes[4]);
        w.dataLength = little32(&bytes[8]);
        w.flags = bytes[12];
        w.lun = bytes[13];
        w.commandLength = bytes[14];
        std::memcpy(w.command, &bytes[15], std::min<std::size_t>(16, bytes.size() - 15));
    }
    // The wrapper is logged before it is checked, so tests also see malformed wrappers.
    wrappers_.push_back(w);
    if (bytes.size() != 31 || std::memcmp(bytes.data(), "USBC", 4) != 0) {
        enterInvalid();
        return TransferResult::stall();
    }
    current_ = w;
    data_.clear();
    dataOffset_ = 0;
    // Only logical unit 0 is offered, and the command block length must fit in the 16 bytes
    // copied.
    bool meaningful = w.lun == 0 && w.commandLength >= 1 && w.commandLength <= 16;
    if (!meaningful) {
        finishCommand(ScsiResult::checkCondition(5, 0x24, 0), 0);
        // Halting the endpoint of the announced data stage stops the host waiting for data that
        // will not come; bit 7 of the flags gives the direction.
        if (w.dataLength > 0)
            haltEndpoint((w.flags & 0x80) ? kBulkInEndpoint : kBulkOutEndpoint);
        return TransferResult::done(bytes.size());
    }
    std::span<const std::uint8_t> cdb(w.command, w.commandLength);
    if (w.dataLength == 0) {
        finishCommand(unit_.execute(ScsiCommand{cdb, DataDirection::None, {}, {}}), 0);
    } else if ((w.flags & 0x80) != 0) {
        // The unit writes into a buffer of the host's length, and data_ is then cut to what the
        // unit actually produced.
        data_.assign(w.dataLength, 0);
        ScsiResult result = unit_.execute(ScsiCommand{cdb, DataDirection::In, {}, data_});
        data_.resize(std::min<std::size_t>(result.transferred, data_.size()));
        if (data_.empty()) {
            // Nothing to send: the data stage ends with a stall.
            finishCommand(result, 0);
            haltEndpoint(kBulkInEndpoint);
        } else {
            // The status wrapper is ready now; it goes out once the data have been read.
            finishCommand(result, static_cast<std::uint32_t>(data_.size()));
            state_ = State::DataIn;
        }
    } else {
        // The command runs only in onBulkOut, once the whole data stage has arrived.
        state_ = State::DataOut;
    }
    return TransferResult::done(bytes.size());
}

TransferResult BulkOnlyDisk::onBulkOut(std::uint8_t, std::span<const std::uint8_t> bytes) {
    if (state_ == State::Invalid)
        return TransferResult::stall();
    if (state_ != State::DataOut)
        return acceptWrapper(bytes);
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    // Data may arrive in several packets, for example 512 bytes as eight of 64. The unit sees the
    // data only once dataLength is reached, and it then gets everything gathered, including any
    // bytes beyond dataLength.
    if (data_.size() >= current_.dataLength) {
        std::span<const std::uint8_t> cdb(current_.command, current_.commandLength);
        ScsiResult result = unit_.execute(ScsiCommand{cdb, DataDirection::Out, data_, {}});
        finishCommand(result, static_cast<std::uint32_t>(data_.size()));
    }
    return TransferResult::done(bytes.size());
}

TransferResult BulkOnlyDisk::onBulkIn(std::uint8_t, std::span<std::uint8_t> room) {
    switch (state_) {
        case State::Invalid:
            return TransferResult::stall();
        case State::DataIn: {
            // Copies as much of the remaining data as the host's buffer holds and advances
            // dataOffset_, so the next read continues where this one stopped.
            std::size_t n =
                copyInto(room, std::span<const std::uint8_t>(data_).subspan(dataOffset_));
            dataOffset_ += n;
            if (dataOffset_ >= data_.size())
                state_ = State::Status;
            return TransferResult::done(n);
        }
        case State::Status:
            // The status wrapper goes out whole or not at all: a buffer under 13 bytes gets a
            // stall and the state stays Status.
            if (room.size() < sizeof status_)
                return TransferResult::stall();
            std::memcpy(room.data(), status_, sizeof status_);
            ++statusWrappersSent_;
            state_ = State::Command;
            return TransferResult::done(sizeof status_);
        // In Command and DataOut the device has nothing to send.
        default:
            return TransferResult::silent();  // nothing to send: the device keeps NAKing
    }
}

TransferResult BulkOnlyDisk::classOrVendorRequest(const SetupPacket& setup,
                                                  std::span<std::uint8_t> data) {
    // Bits 5 and 6 of bmRequestType give the request type; 0x20 there means class, and anything
    // else is handled as vendor here.
    bool isClass = (setup.requestType & 0x60) == 0x20;
    if (isClass && setup.request == kMassStorageReset) {
        // The reset returns the machine to Command and clears both halts. This leaves Invalid, and
        // drops any pending data or status.
        ++resets_;
        state_ = State::Command;
        clearHalt(kBulkInEndpoint);
        clearHalt(kBulkOutEndpoint);
        return TransferResult::done(0);
    }
    if (isClass && setup.request == kGetMaxLun) {
        // There is a single logical unit, so the highest number reported is 0.
        std::uint8_t lun[1] = {0};
        return TransferResult::done(copyInto(data, lun));
    }
    if (!isClass && setup.request == kVendorDeviceInformation && setup.toHost()) {
        return TransferResult::done(copyInto(data, deviceInformation_));
    }
    if (!isClass && setup.request == kVendorBracket) {
        // Answers 1 when value is 0 and 0 otherwise; a host-to-device request gets no data back.
        std::uint8_t reply[1] = {static_cast<std::uint8_t>(setup.value == 0 ? 1 : 0)};
        return TransferResult::done(setup.toHost() ? copyInto(data, reply) : 0);
    }
    return TransferResult::stall();
}

}  // namespace vp::sim::usb
