// The real Linux host without a recorder: nodes it may not open are skipped,
// and a pass-through request on something that is not a SCSI generic node
// fails cleanly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "linux_scsi_host.h"
#include "pass_through_request.h"
#include "scsi_transport.h"

namespace vp::device {
namespace {

TEST(LinuxHost, IsAnNtClassHost) {
    LinuxScsiHost host;
    EXPECT_EQ(ClassifyOs(host.queryOsVersion()), OS_NT5);
}

TEST(LinuxHost, NodesThatDoNotOpenAreSkipped) {
    LinuxScsiHost host({"/nonexistent/sg9", "/dev/null"});
    EXPECT_EQ(host.driveType('D'), DriveType::Fixed);
    EXPECT_EQ(host.driveType('E'), DriveType::Fixed);
    EXPECT_EQ(host.driveType('F'), DriveType::NoRootDirectory);
    EXPECT_EQ(host.openPhysicalDrive("\\\\.\\PhysicalDrive1"), kInvalidHandle);
    EXPECT_EQ(host.openPhysicalDrive("\\\\.\\PhysicalDrive3"), kInvalidHandle);
    EXPECT_EQ(host.openPhysicalDrive("PhysicalDrive2"), kInvalidHandle);

    const HostHandle handle = host.openPhysicalDrive("\\\\.\\PhysicalDrive2");
    ASSERT_NE(handle, kInvalidHandle);
    std::vector<std::uint8_t> request(kPassThroughBufferSize, 0);
    PassThroughHeader header;
    header.cdbLength = 6;
    header.cdb = {0x12, 0, 0, 0, 36, 0};
    header.dataIn = 1;
    header.dataTransferLength = 36;
    header.dataBufferOffset = kPassThroughDataOffset;
    header.senseInfoOffset = kPassThroughSenseOffset;
    header.senseInfoLength = 24;
    WritePassThroughHeader(request, header);
    EXPECT_FALSE(host.passThrough(handle, request, kPassThroughHeaderLength, 36 + kPassThroughDataOffset));

    header.dataTransferLength = 0xFFFFFFF0;  // a hostile length is refused before any ioctl
    WritePassThroughHeader(request, header);
    EXPECT_FALSE(host.passThrough(handle, request, kPassThroughHeaderLength, 0));
    host.closeHandle(handle);
}

TEST(LinuxHost, ScanningFindsOnlyExistingNodes) {
    for (const std::string& node : LinuxScsiHost::ScanDirectAccessNodes()) {
        EXPECT_TRUE(node.starts_with("/dev/sg")) << node;
    }
}

}  // namespace
}  // namespace vp::device
