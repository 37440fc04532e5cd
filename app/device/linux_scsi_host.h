// The real host on Linux: an NT-class system whose physical drives are the
// SCSI generic nodes (/dev/sg*) of direct-access devices, reached with the
// SG_IO ioctl. Drive letters D: onward stand for those nodes, one each, so
// that "\\.\PhysicalDriveN" is the Nth node in number order.
#pragma once

#include <string>
#include <vector>

#include "scsi_host.h"

namespace vp::device {

class LinuxScsiHost : public ScsiHost {
public:
    // Every direct-access SCSI generic node, looked up afresh at each drive enumeration.
    LinuxScsiHost();
    // Only these nodes (for --device sg:/dev/sgN).
    explicit LinuxScsiHost(std::vector<std::string> nodes);

    std::optional<OsVersionInfo> queryOsVersion() override;
    DriveType driveType(char letter) override;
    HostHandle openPhysicalDrive(const std::string& name) override;
    void closeHandle(HostHandle handle) override;
    bool passThrough(HostHandle drive, std::span<std::uint8_t> request, std::size_t inputSize,
                     std::size_t outputSize) override;
    HostHandle createEvent() override { return kInvalidHandle; }
    void resetEvent(HostHandle) override {}
    void waitForEvent(HostHandle) override {}
    std::uint8_t sendAspiCommand(AspiExecRequest& request) override;

    // The direct-access SCSI generic nodes present now, in number order.
    static std::vector<std::string> ScanDirectAccessNodes();

private:
    bool fixedNodes_ = false;
    std::vector<std::string> nodes_;
};

}  // namespace vp::device
