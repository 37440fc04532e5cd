/*
 * Presents Linux SCSI generic nodes to code written for an NT host. Drive letters from D: upward
 * stand for the disk-type nodes in order, "\\.\PhysicalDriveN" opens node N as a file descriptor
 * used as the handle, and a pass-through request buffer is translated into one SG_IO call. Unless
 * the list was fixed at construction, driveType('D') builds it, so enumeration must ask for D:
 * before any drive is opened. The host always reports NT 10.0 and has no ASPI layer.
 */
#include "linux_scsi_host.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

#include "pass_through_request.h"

namespace vp::device {
namespace {

constexpr std::string_view kPhysicalDrivePrefix = "\\\\.\\PhysicalDrive";
constexpr int kFirstLetter = 'D';
constexpr int kMaxLetters = 'Z' - 'D' + 1;

// Peripheral device types that are disks: direct access (0) and simplified direct access (14).
bool IsDiskType(int type) { return type == 0 || type == 14; }

}  // namespace

LinuxScsiHost::LinuxScsiHost() = default;

LinuxScsiHost::LinuxScsiHost(std::vector<std::string> nodes) : fixedNodes_(true), nodes_(std::move(nodes)) {}

std::vector<std::string> LinuxScsiHost::ScanDirectAccessNodes() {
    std::vector<std::pair<int, std::string>> found;
    std::error_code ec;
    // With the error code, a missing or unreadable sysfs directory yields no nodes rather than an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/scsi_generic", ec)) {
        const std::string name = entry.path().filename().string();
        int number = 0;
        if (!name.starts_with("sg") ||
            std::from_chars(name.data() + 2, name.data() + name.size(), number).ec != std::errc()) {
            continue;
        }
        std::ifstream typeFile(entry.path() / "device" / "type");
        int type = -1;
        // A node whose type file is missing, or whose type is not a disk type, is left out.
        if (typeFile >> type && IsDiskType(type)) {
            found.emplace_back(number, "/dev/" + name);
        }
    }
    // Sorted by number, so sg2 comes before sg10, which a text sort would not do.
    std::sort(found.begin(), found.end());
    std::vector<std::string> nodes;
    for (auto& [number, path] : found) {
        nodes.push_back(std::move(path));
    }
    return nodes;
}

std::optional<OsVersionInfo> LinuxScsiHost::queryOsVersion() { return OsVersionInfo{kPlatformNt, 10, 0}; }

DriveType LinuxScsiHost::driveType(char letter) {
    // The enumeration asks from D: upward; asking for D: takes a fresh look at
    // the nodes, so that a recorder plugged in since the last command is seen.
    if (letter == kFirstLetter && !fixedNodes_) {
        nodes_ = ScanDirectAccessNodes();
    }
    // D: is index 0. With two nodes, D: and E: are fixed drives and F: onward have no root
    // directory, and neither do letters before D: or past Z:.
    const int index = letter - kFirstLetter;
    if (index < 0 || index >= kMaxLetters || index >= static_cast<int>(nodes_.size())) {
        return DriveType::NoRootDirectory;
    }
    return DriveType::Fixed;
}

HostHandle LinuxScsiHost::openPhysicalDrive(const std::string& name) {
    if (!name.starts_with(kPhysicalDrivePrefix)) {
        return kInvalidHandle;
    }
    std::size_t number = 0;
    const char* digits = name.data() + kPhysicalDrivePrefix.size();
    // Numbers start at 1: PhysicalDrive1 opens the first node, and 0 or a number past the list is
    // refused.
    if (std::from_chars(digits, name.data() + name.size(), number).ec != std::errc() || number < 1 ||
        number > nodes_.size()) {
        return kInvalidHandle;
    }
    // A node this user may not open is skipped like a drive that is not there.
    const int fd = ::open(nodes_[number - 1].c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    return fd < 0 ? kInvalidHandle : fd;
}

void LinuxScsiHost::closeHandle(HostHandle handle) {
    if (handle >= 0) {
        ::close(handle);
    }
}

bool LinuxScsiHost::passThrough(HostHandle drive, std::span<std::uint8_t> request, std::size_t /*inputSize*/,
                                std::size_t /*outputSize*/) {
    const PassThroughHeader header = ReadPassThroughHeader(request);
    // Both regions must lie inside the request buffer, since SG_IO is given pointers into it.
    const std::size_t dataEnd = std::size_t{header.dataBufferOffset} + header.dataTransferLength;
    const std::size_t senseEnd = std::size_t{header.senseInfoOffset} + header.senseInfoLength;
    if (drive < 0 || header.cdbLength == 0 || header.cdbLength > header.cdb.size() || dataEnd > request.size() ||
        senseEnd > request.size()) {
        return false;
    }
    std::array<unsigned char, 16> cdb{};
    // Copies the header's command bytes into a zeroed 16-byte block; cmd_len tells the driver how
    // many of them count.
    std::copy(header.cdb.begin(), header.cdb.end(), cdb.begin());

    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmd_len = header.cdbLength;
    io.cmdp = cdb.data();
    io.dxfer_len = header.dataTransferLength;
    io.dxferp = header.dataTransferLength > 0 ? request.data() + header.dataBufferOffset : nullptr;
    // No data means no direction; otherwise the header's data-in flag chooses reading from the
    // device.
    io.dxfer_direction = header.dataTransferLength == 0 ? SG_DXFER_NONE
                         : header.dataIn != 0           ? SG_DXFER_FROM_DEV
                                                        : SG_DXFER_TO_DEV;
    io.mx_sb_len = header.senseInfoLength;
    io.sbp = header.senseInfoLength > 0 ? request.data() + header.senseInfoOffset : nullptr;
    // The header's timeout is in seconds; SG_IO takes milliseconds.
    io.timeout = header.timeOutValue * 1000;

    if (::ioctl(drive, SG_IO, &io) < 0) {
        return false;
    }
    request[2] = io.status;  // the header's SCSI status byte
    // True only when the driver reports no SCSI, host or driver error. A check-condition status
    // therefore gives false, even though the status byte has been filled in.
    return (io.info & SG_INFO_OK_MASK) == SG_INFO_OK;
}

std::uint8_t LinuxScsiHost::sendAspiCommand(AspiExecRequest& request) {
    // On every call the status and the return value are the same ASPI error code.
    request.status = kAspiError;  // there is no ASPI layer on this host
    return kAspiError;
}

}  // namespace vp::device
