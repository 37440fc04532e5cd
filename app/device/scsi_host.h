// The host facilities the recorder link uses to reach SCSI disks: the
// operating system's version, drive letters and their types, physical drives
// with the SCSI pass-through control call, and the ASPI layer with its
// completion event. The transport depends on nothing else, so it runs the same
// on the real Linux host and on the simulated host that tests (and
// --device sim:DIR) use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vp::device {

inline constexpr std::uint32_t kPlatformWin9x = 1;
inline constexpr std::uint32_t kPlatformNt = 2;

struct OsVersionInfo {
    std::uint32_t platformId = 0;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
};

enum class DriveType : int {
    Unknown = 0,
    NoRootDirectory = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};

using HostHandle = int;
inline constexpr HostHandle kInvalidHandle = -1;

// ASPI status values.
inline constexpr std::uint8_t kAspiPending = 0;
inline constexpr std::uint8_t kAspiCompleted = 1;
inline constexpr std::uint8_t kAspiError = 4;

// ASPI request flags.
inline constexpr std::uint8_t kAspiDataIn = 0x08;
inline constexpr std::uint8_t kAspiDataOut = 0x10;
inline constexpr std::uint8_t kAspiEventNotify = 0x40;

inline constexpr std::uint8_t kAspiExecuteScsiCommand = 2;

// An ASPI "execute SCSI command" request as the transport fills it in.
struct AspiExecRequest {
    std::uint8_t command = 0;
    std::uint8_t status = kAspiPending;
    std::uint8_t adapter = 0;
    std::uint8_t flags = 0;
    std::uint8_t target = 0;
    std::uint8_t lun = 0;
    std::uint32_t bufferLength = 0;
    std::uint8_t* buffer = nullptr;
    std::uint8_t senseLength = 0;
    std::uint8_t cdbLength = 0;
    HostHandle completionEvent = kInvalidHandle;
    std::array<std::uint8_t, 16> cdb{};
    std::array<std::uint8_t, 16> senseArea{};
};

class ScsiHost {
public:
    virtual ~ScsiHost() = default;

    // The version record; nothing when the query fails.
    virtual std::optional<OsVersionInfo> queryOsVersion() = 0;

    // The type of the drive whose root is `letter`:\ (any character may be
    // asked; only 'A'..'Z' can name a drive).
    virtual DriveType driveType(char letter) = 0;

    // Opens "\\.\PhysicalDriveN" for reading and writing; kInvalidHandle when
    // it does not open.
    virtual HostHandle openPhysicalDrive(const std::string& name) = 0;
    virtual void closeHandle(HostHandle handle) = 0;

    // The SCSI pass-through control call on an open physical drive. `request`
    // holds the pass-through header, the sense area and the data (see
    // pass_through_request.h); `inputSize` bytes of it go in, up to
    // `outputSize` bytes come back into the same buffer. True when the command
    // completed with good status.
    virtual bool passThrough(HostHandle drive, std::span<std::uint8_t> request, std::size_t inputSize,
                             std::size_t outputSize) = 0;

    // A manual-reset event, created non-signalled, for ASPI completion.
    virtual HostHandle createEvent() = 0;
    virtual void resetEvent(HostHandle event) = 0;
    virtual void waitForEvent(HostHandle event) = 0;

    // The ASPI layer's SendASPI32Command; returns the request's status
    // (kAspiPending when completion will be signalled on its event).
    virtual std::uint8_t sendAspiCommand(AspiExecRequest& request) = 0;
};

}  // namespace vp::device
