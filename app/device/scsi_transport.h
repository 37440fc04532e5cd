// The only path to the recorder: classifies the operating system, finds the
// recorder among the SCSI disks by INQUIRY, and delivers one command block at
// a time through ASPI (Windows 98 and Me classes) or the SCSI pass-through
// control call on a physical drive (NT classes, and the Linux host).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "scsi_host.h"

namespace vp::device {

enum OsClass : int {
    OS_UNSUPPORTED = 0,
    OS_WIN98 = 2,
    OS_WINME = 3,
    OS_NT4 = 4,
    OS_NT5 = 5,
};

// The class for a version record, or OS_WIN98 when the query failed.
OsClass ClassifyOs(const std::optional<OsVersionInfo>& version);

// True when a 36-byte INQUIRY reply names the recorder: vendor "Voice   " or
// "Vortane " with revision "1000", or vendor "QMV     " whatever its revision.
bool IsRecorderInquiry(std::span<const std::uint8_t> reply);

inline constexpr int kDriveSlots = 5;

// SCSI operation codes the transport delivers.
inline constexpr int kScsiInquiry = 0x12;
inline constexpr int kScsiRead10 = 0x28;
inline constexpr int kScsiWrite10 = 0x2A;

class ScsiTransport {
public:
    explicit ScsiTransport(ScsiHost& host);
    ~ScsiTransport();
    ScsiTransport(const ScsiTransport&) = delete;
    ScsiTransport& operator=(const ScsiTransport&) = delete;

    // Forgets the recorder's position, enumerates the drives and looks for the
    // recorder. True when it was identified.
    bool identify();

    // One command block (see DarSendCommand).
    bool send(int code, const std::uint8_t* params, int paramLength, std::uint8_t* buffer, int bufferLength,
              int* transferred);

    OsClass osClass() const { return osClass_; }
    std::uint32_t lastError() const { return lastError_; }
    bool identified() const { return identified_; }
    int drivePosition() const { return drivePosition_; }
    std::uint8_t aspiAdapter() const { return aspiAdapter_; }
    std::uint8_t aspiTarget() const { return aspiTarget_; }
    std::uint8_t ptPathId() const { return ptPathId_; }
    std::uint8_t ptTargetId() const { return ptTargetId_; }
    std::uint8_t ptLun() const { return ptLun_; }

private:
    enum class Direction { In, Out };
    struct CommandBlock {
        std::array<std::uint8_t, 16> bytes{};
        std::uint8_t length = 0;  // the length the pass-through path declares
    };

    bool usesAspi() const { return osClass_ == OS_WIN98 || osClass_ == OS_WINME; }
    bool usesPassThrough() const { return osClass_ == OS_NT4 || osClass_ == OS_NT5; }

    void enumerateDrives();
    void closeSlots();
    void closeCurrentDrive();
    bool identifyThroughAspi();
    bool identifyThroughPassThrough();

    bool sendAspi(const CommandBlock& cdb, Direction direction, std::uint8_t* data, std::uint32_t length,
                  std::uint8_t adapter, std::uint8_t target);
    bool sendPassThrough(HostHandle drive, const CommandBlock& cdb, std::uint8_t senseLength, Direction direction,
                         std::uint8_t* data, std::uint32_t length, std::uint8_t pathId, std::uint8_t targetId);
    bool deliver(const CommandBlock& cdb, std::uint8_t senseLength, Direction direction, std::uint8_t* data,
                 std::uint32_t length);
    void takeErrorFromSense(std::span<const std::uint8_t> sense);

    ScsiHost& host_;
    int drivePosition_ = -1;
    std::uint8_t aspiAdapter_ = 0;
    std::uint8_t aspiTarget_ = 0;
    std::uint8_t ptPathId_ = 0;
    std::uint8_t ptTargetId_ = 1;
    std::uint8_t ptLun_ = 0;
    std::uint32_t lastError_ = 0;
    OsClass osClass_ = OS_WIN98;
    HostHandle currentDrive_ = kInvalidHandle;
    std::array<HostHandle, kDriveSlots> driveSlots_{kInvalidHandle, kInvalidHandle, kInvalidHandle, kInvalidHandle,
                                                    kInvalidHandle};
    std::array<std::string, kDriveSlots> slotNames_;
    HostHandle completionEvent_ = kInvalidHandle;
    // The physical drive that answered as the recorder, so that a shift of
    // slot positions can never send a command to another disk.
    std::string recorderDriveName_;
    bool identified_ = false;
};

}  // namespace vp::device
