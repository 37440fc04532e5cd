/*
 * Finds the recorder and carries single SCSI commands to it. The constructor fixes the OS class,
 * and for the ASPI classes it creates a completion event. identify() opens candidate drives and
 * sends INQUIRY to each adapter/target or slot/path/target in turn until IsRecorderInquiry
 * matches, then stores that address. send() checks the caller's arguments and builds the CDB.
 * deliver() routes it to sendAspi or sendPassThrough. On the pass-through path every deliver
 * re-enumerates the drives to reopen the recorder's drive by name, and send closes it again
 * afterwards. Failures leave sense key, ASC and ASCQ in lastError_.
 */
#include "scsi_transport.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "big_endian.h"
#include "pass_through_request.h"

namespace vp::device {
namespace {

constexpr std::size_t kBlockSize = 512;
constexpr std::size_t kInquiryLength = 36;
constexpr std::size_t kAspiInquiryBuffer = 60;
constexpr std::uint8_t kAspiSenseLength = 14;
constexpr std::uint8_t kAspiCdbLength = 12;
constexpr std::uint8_t kInquirySenseLength = 24;
// Four per axis gives 16 INQUIRY probes per ASPI scan and 16 per opened drive slot.
constexpr std::uint8_t kProbeCount = 4;  // adapters, targets, path and target ids probed
constexpr int kDriveLetterProbes = 24;   // D: upward; the 24th names the character after Z:

const char* const kPhysicalDrivePrefix = "\\\\.\\PhysicalDrive";

// The bounds check comes first, so a short reply compares false instead of being read past its
// end; revision "1000" at 32 needs all 36 bytes.
bool SameBytes(std::span<const std::uint8_t> bytes, std::size_t at, const char* text) {
    const std::size_t n = std::strlen(text);
    return at + n <= bytes.size() && std::memcmp(bytes.data() + at, text, n) == 0;
}

}  // namespace

OsClass ClassifyOs(const std::optional<OsVersionInfo>& version) {
    if (!version) {
        return OS_WIN98;  // the class before the query stays when the query fails
    }
    if (version->platformId == kPlatformNt) {
        // On the NT platform, major version 4 or lower is NT4 and anything newer is NT5.
        return version->major <= 4 ? OS_NT4 : OS_NT5;
    }
    if (version->major == 4 && version->minor == 10) {
        return OS_WIN98;
    }
    if (version->major == 4 && version->minor == 90) {
        return OS_WINME;
    }
    if (version->major >= 5) {
        return OS_NT5;
    }
    // A non-NT record that is neither 4.10, 4.90 nor 5 or later, such as 4.0, is unsupported, and
    // send then refuses everything.
    return OS_UNSUPPORTED;
}

bool IsRecorderInquiry(std::span<const std::uint8_t> reply) {
    constexpr std::size_t kVendor = 8;
    constexpr std::size_t kRevision = 32;
    if ((SameBytes(reply, kVendor, "Voice   ") || SameBytes(reply, kVendor, "Vortane ")) &&
        SameBytes(reply, kRevision, "1000")) {
        return true;
    }
    return SameBytes(reply, kVendor, "QMV     ");
}

ScsiTransport::ScsiTransport(ScsiHost& host) : host_(host) {
    osClass_ = ClassifyOs(host_.queryOsVersion());
    // Only the ASPI classes wait on an event; otherwise completionEvent_ stays invalid and the
    // destructor closes nothing for it.
    if (usesAspi()) {
        completionEvent_ = host_.createEvent();
    }
}

ScsiTransport::~ScsiTransport() {
    // closeSlots skips the current drive, so running closeCurrentDrive afterwards closes that
    // handle exactly once.
    closeSlots();
    closeCurrentDrive();
    if (completionEvent_ != kInvalidHandle) {
        host_.closeHandle(completionEvent_);
    }
}

void ScsiTransport::closeCurrentDrive() {
    if (currentDrive_ != kInvalidHandle) {
        host_.closeHandle(currentDrive_);
        currentDrive_ = kInvalidHandle;
    }
}

void ScsiTransport::closeSlots() {
    for (int slot = 0; slot < kDriveSlots; ++slot) {
        // The current drive may also sit in a slot; it is left open here and closed only through
        // closeCurrentDrive.
        if (driveSlots_[slot] != kInvalidHandle && driveSlots_[slot] != currentDrive_) {
            host_.closeHandle(driveSlots_[slot]);
        }
        driveSlots_[slot] = kInvalidHandle;
        slotNames_[slot].clear();
    }
}

// Opens the physical drives from the highest number down. While no recorder
// position is known every opened drive stays in its slot; otherwise only the
// recorder's drive is kept, as the current drive.
void ScsiTransport::enumerateDrives() {
    // ASPI and unsupported classes have no physical drives to open.
    if (!usesPassThrough()) {
        return;
    }
    closeSlots();
    currentDrive_ = kInvalidHandle;

    // The count of removable and fixed letters sets the highest drive number tried. For example,
    // with D: and E: fixed and F: a CD-ROM it is 2, so PhysicalDrive2 and then PhysicalDrive1 are
    // opened.
    int qualifying = 0;
    for (int probe = 0; probe < kDriveLetterProbes; ++probe) {
        const char letter = static_cast<char>('D' + probe);
        if (letter > 'Z') {
            continue;  // the last probe names no drive
        }
        const DriveType type = host_.driveType(letter);
        if (type == DriveType::Removable || type == DriveType::Fixed) {
            ++qualifying;
        }
    }

    int filled = 0;
    // At most five drives are kept. A drive that fails to open uses no slot, so a slot index need
    // not match a drive number.
    for (int number = qualifying; number >= 1 && filled < kDriveSlots; --number) {
        const std::string name = kPhysicalDrivePrefix + std::to_string(number);
        const HostHandle handle = host_.openPhysicalDrive(name);
        if (handle != kInvalidHandle) {
            driveSlots_[filled] = handle;
            slotNames_[filled] = name;
            ++filled;
        }
    }
    // With no position yet known (identify sets -1), every opened drive stays in its slot for
    // probing.
    if (filled == 0 || drivePosition_ < 0) {
        return;
    }
    // Both the position and the name must match. If drives 3, 2 and 1 filled slots 0 to 2 and the
    // recorder was drive 2 at slot 1, losing one letter moves drive 1 into slot 1. The names then
    // differ, no drive becomes current, and deliver fails.
    if (drivePosition_ < filled && slotNames_[drivePosition_] == recorderDriveName_) {
        currentDrive_ = driveSlots_[drivePosition_];
    }
    // closeSlots leaves the current drive open, so only the other handles are closed here.
    closeSlots();
}

bool ScsiTransport::identify() {
    // The position is reset before enumerateDrives so that every opened drive stays available to
    // the probe.
    drivePosition_ = -1;
    identified_ = false;
    recorderDriveName_.clear();
    enumerateDrives();
    if (usesAspi()) {
        identified_ = identifyThroughAspi();
    } else if (usesPassThrough()) {
        identified_ = identifyThroughPassThrough();
    }
    return identified_;
}

bool ScsiTransport::identifyThroughAspi() {
    for (std::uint8_t adapter = 0; adapter < kProbeCount; ++adapter) {
        for (std::uint8_t target = 0; target < kProbeCount; ++target) {
            // A 60-byte buffer receives a 36-byte request.
            std::array<std::uint8_t, kAspiInquiryBuffer> reply{};
            CommandBlock cdb{{0x12, 0, 0, 0, kInquiryLength, 0}, 6};
            if (sendAspi(cdb, Direction::In, reply.data(), kInquiryLength, adapter, target) &&
                IsRecorderInquiry(reply)) {
                aspiAdapter_ = adapter;
                aspiTarget_ = target;
                return true;
            }
        }
    }
    return false;
}

// Probes slot by slot, then path, then target, and the first match wins. After a match every slot
// is closed; deliver later reopens the recorder's drive through enumerateDrives.
bool ScsiTransport::identifyThroughPassThrough() {
    for (int slot = 0; slot < kDriveSlots; ++slot) {
        if (driveSlots_[slot] == kInvalidHandle) {
            continue;
        }
        for (std::uint8_t path = 0; path < kProbeCount; ++path) {
            for (std::uint8_t target = 0; target < kProbeCount; ++target) {
                std::array<std::uint8_t, kInquiryLength> reply{};
                CommandBlock cdb{{0x12, 0, 0, 0, kInquiryLength, 0}, 6};
                if (sendPassThrough(driveSlots_[slot], cdb, kInquirySenseLength, Direction::In, reply.data(),
                                    kInquiryLength, path, target) &&
                    IsRecorderInquiry(reply)) {
                    ptPathId_ = path;
                    ptTargetId_ = target;
                    drivePosition_ = slot;
                    recorderDriveName_ = slotNames_[slot];
                    closeSlots();
                    currentDrive_ = kInvalidHandle;
                    return true;
                }
            }
        }
    }
    // No recorder: the opened drives are of no further use.
    closeSlots();
    return false;
}

void ScsiTransport::takeErrorFromSense(std::span<const std::uint8_t> sense) {
    // Fewer than 14 bytes cannot hold ASC and ASCQ, so no error code is taken.
    if (sense.size() < 14) {
        lastError_ = 0;
        return;
    }
    // Packs sense key (low nibble of byte 2), ASC (byte 12) and ASCQ (byte 13). Sense key 5 with
    // ASC 0x24 and ASCQ 0 gives 0x052400.
    lastError_ = (std::uint32_t{sense[2] & 0x0Fu} << 16) | (std::uint32_t{sense[12]} << 8) | sense[13];
}

bool ScsiTransport::sendAspi(const CommandBlock& cdb, Direction direction, std::uint8_t* data,
                             std::uint32_t length, std::uint8_t adapter, std::uint8_t target) {
    AspiExecRequest request;
    request.command = kAspiExecuteScsiCommand;
    request.adapter = adapter;
    request.flags = static_cast<std::uint8_t>((direction == Direction::In ? kAspiDataIn : kAspiDataOut) |
                                              kAspiEventNotify);
    request.target = target;
    request.lun = 0;
    request.bufferLength = length;
    request.buffer = data;
    request.senseLength = kAspiSenseLength;
    request.cdbLength = kAspiCdbLength;
    request.completionEvent = completionEvent_;
    request.cdb = cdb.bytes;

    // The event is reset before sending, so an earlier completion cannot be taken for this one.
    host_.resetEvent(completionEvent_);
    std::uint8_t status = host_.sendAspiCommand(request);
    if (status == kAspiPending) {
        host_.waitForEvent(completionEvent_);
        // When the host completes later, the final status is read from the request after the wait,
        // not from the return value.
        status = request.status;
    }
    if (status == kAspiCompleted) {
        lastError_ = 0;
        return true;
    }
    takeErrorFromSense(std::span(request.senseArea).first(kAspiSenseLength));
    return false;
}

bool ScsiTransport::sendPassThrough(HostHandle drive, const CommandBlock& cdb, std::uint8_t senseLength,
                                    Direction direction, std::uint8_t* data, std::uint32_t length,
                                    std::uint8_t pathId, std::uint8_t targetId) {
    // The data must fit behind offset 80 in the fixed 61520-byte buffer.
    if (length > kPassThroughMaxData) {
        return false;
    }
    std::vector<std::uint8_t> request(kPassThroughBufferSize, 0);
    PassThroughHeader header;
    header.pathId = pathId;
    header.targetId = targetId;
    header.lun = ptLun_;
    header.cdbLength = cdb.length;
    header.senseInfoLength = senseLength;
    header.dataIn = direction == Direction::In ? 1 : 0;
    header.dataTransferLength = length;
    header.timeOutValue = kPassThroughTimeoutSeconds;
    header.dataBufferOffset = kPassThroughDataOffset;
    header.senseInfoOffset = kPassThroughSenseOffset;
    header.cdb = cdb.bytes;
    WritePassThroughHeader(request, header);

    // A read passes in only the 44-byte header and accepts up to length+80 bytes back; reading 2
    // blocks gives 1024+80 = 1104. A write copies its data to offset 80, passes in length+80 bytes
    // and expects nothing back.
    std::size_t inputSize = kPassThroughHeaderLength;
    std::size_t outputSize = length + kPassThroughDataOffset;
    if (direction == Direction::Out) {
        std::copy_n(data, length, request.begin() + kPassThroughDataOffset);
        inputSize = length + kPassThroughDataOffset;
        outputSize = 0;
    }
    if (!host_.passThrough(drive, request, inputSize, outputSize)) {
        // The host is expected to leave sense data at offset 48, where senseInfoOffset points.
        takeErrorFromSense(std::span(request).subspan(kPassThroughSenseOffset, kPassThroughSenseArea));
        return false;
    }
    lastError_ = 0;
    if (direction == Direction::In) {
        // Data is copied back only for reads and only on success.
        std::copy_n(request.begin() + kPassThroughDataOffset, length, data);
    }
    return true;
}

bool ScsiTransport::deliver(const CommandBlock& cdb, std::uint8_t senseLength, Direction direction,
                            std::uint8_t* data, std::uint32_t length) {
    if (usesAspi()) {
        return sendAspi(cdb, direction, data, length, aspiAdapter_, aspiTarget_);
    }
    // send closes the current drive after every command, so each delivery reopens it and checks it
    // still answers by its recorded name.
    enumerateDrives();
    if (currentDrive_ == kInvalidHandle) {
        return false;
    }
    return sendPassThrough(currentDrive_, cdb, senseLength, direction, data, length, ptPathId_, ptTargetId_);
}

bool ScsiTransport::send(int code, const std::uint8_t* params, int paramLength, std::uint8_t* buffer,
                         int bufferLength, int* transferred) {
    // *transferred is zeroed only for the codes that read data.
    auto fail = [&](bool dataIn) {
        if (dataIn && transferred != nullptr) {
            *transferred = 0;
        }
        return false;
    };
    // Nothing reaches a disk until the recorder has been identified: the
    // stored address would otherwise name whatever disk sits there.
    if (!identified_ || osClass_ == OS_UNSUPPORTED) {
        return fail(code == kScsiInquiry || code == kScsiRead10);
    }

    bool ok = false;
    switch (code) {
        case kScsiInquiry: {
            // bufferLength is capped at 61440 so that the pass-through buffer can hold the reply.
            if (buffer == nullptr || bufferLength <= 0 ||
                static_cast<std::size_t>(bufferLength) > kPassThroughMaxData) {
                return fail(true);
            }
            const CommandBlock cdb{{0x12, 0, 0, 0, kInquiryLength, 0}, 6};
            // The CDB always asks for 36 bytes, while the transfer length and the reported count
            // are bufferLength.
            ok = deliver(cdb, kInquirySenseLength, Direction::In, buffer, static_cast<std::uint32_t>(bufferLength));
            if (transferred != nullptr) {
                *transferred = ok ? bufferLength : 0;
            }
            break;
        }
        case kScsiRead10:
        case kScsiWrite10: {
            if (params == nullptr || paramLength < 6) {
                return fail(code == kScsiRead10);
            }
            std::uint32_t address = 0;
            std::uint16_t count = 0;
            // The parameters hold a 4-byte block address and a 2-byte block count in host byte
            // order; they go into CDB bytes 2-5 and 7-8 big-endian.
            std::memcpy(&address, params, sizeof address);
            std::memcpy(&count, params + 4, sizeof count);
            const std::size_t bytes = std::size_t{count} * kBlockSize;
            CommandBlock cdb;
            cdb.bytes[0] = static_cast<std::uint8_t>(code);
            PutBigEndian32(&cdb.bytes[2], address);
            PutBigEndian16(&cdb.bytes[7], count);
            cdb.length = 12;
            // 120 blocks make exactly 61440 bytes and pass; 121 blocks are refused before anything
            // is sent.
            if (bytes > kPassThroughMaxData) {
                return fail(code == kScsiRead10);
            }
            if (code == kScsiRead10) {
                if (buffer == nullptr || bufferLength < 0 || bytes > static_cast<std::size_t>(bufferLength)) {
                    return fail(true);  // the reply would not fit: refused, nothing sent
                }
                ok = deliver(cdb, 0, Direction::In, buffer, static_cast<std::uint32_t>(bytes));
                if (transferred != nullptr) {
                    *transferred = ok ? static_cast<int>(bytes) : 0;
                }
            } else {
                // A write needs the 6 parameter bytes followed by count*512 data bytes in
                // `params`.
                if (static_cast<std::size_t>(paramLength) < 6 + bytes) {
                    return false;  // the data would be read past the caller's block
                }
                // The copy gives deliver a writable buffer, since `params` is const.
                std::vector<std::uint8_t> data(params + 6, params + 6 + bytes);
                ok = deliver(cdb, 0, Direction::Out, data.data(), static_cast<std::uint32_t>(bytes));
            }
            break;
        }
        default:
            return false;  // codes the application never issues are refused
    }
    // On the ASPI path currentDrive_ is invalid, so this does nothing there.
    closeCurrentDrive();
    return ok;
}

}  // namespace vp::device
