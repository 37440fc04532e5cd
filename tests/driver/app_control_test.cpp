// Application device-control requests on the function device.
#include <cstring>
#include <numeric>

#include "driver_fixture.h"

namespace vp::test {
namespace {

class ApplicationTest : public DriverTest {
  protected:
    // Fills the disk with the pattern i*13 so each block's bytes differ and a read from the wrong
    // block fails the compare.
    void SetUp() override {
        DriverTest::SetUp();
        for (std::size_t i = 0; i < disk.contents().size(); ++i)
            disk.contents()[i] = static_cast<std::uint8_t>(i * 13);
        node = &plugRecorder(disk);
        ASSERT_EQ(node->startStatus, STATUS_SUCCESS);
    }

    // A command buffer: the 31-byte header followed by `room` bytes (by default the data length).
    static std::vector<std::uint8_t> commandBuffer(std::span<const std::uint8_t> command,
                                                   std::uint32_t dataLength, std::uint8_t direction,
                                                   std::int64_t room = -1) {
        // The buffer is the header plus room bytes. room defaults to the data length, and a
        // smaller room tests that data past the buffer is refused.
        std::vector<std::uint8_t> buffer(kCommandHeaderLength + (room < 0 ? dataLength : room));
        // The header is "USBC", the data length little-endian at 8..11, the direction at 12, the
        // command length at 14 and up to 16 command bytes from 15. The other bytes stay zero.
        std::memcpy(buffer.data(), "USBC", 4);
        for (int i = 0; i < 4; ++i)
            buffer[8 + i] = static_cast<std::uint8_t>(dataLength >> (8 * i));
        buffer[12] = direction;
        buffer[14] = static_cast<std::uint8_t>(command.size());
        if (!command.empty())
            std::memcpy(buffer.data() + 15, command.data(),
                        std::min<std::size_t>(command.size(), 16));
        return buffer;
    }

    MemoryDisk disk{64};
    DeviceNode* node = nullptr;
};

// Reads 2 blocks starting at block 3. The 1024 bytes land right after the 31-byte header, and the
// information reported counts both.
TEST_F(ApplicationTest, BufferedCommandReadsDataAfterTheHeader) {
    auto cdb = scsiRead10(3, 2);
    auto buffer = commandBuffer(std::span(cdb).first(10), 1024, 0x80);
    IoResult result = pnp.deviceControl(node->pdo, IOCTL_UBMASS_COMMAND, buffer, buffer);
    ASSERT_EQ(result.status, STATUS_SUCCESS);
    EXPECT_EQ(result.information, 1024u + 31);
    EXPECT_EQ(0, std::memcmp(buffer.data() + 31, disk.contents().data() + 3 * 512, 1024));
    EXPECT_EQ(bulkOnly(*node).wrappers().back().commandLength, 10);
    EXPECT_EQ(bulkOnly(*node).wrappers().back().dataLength, 1024u);
}

TEST_F(ApplicationTest, DirectBracketedCommandWritesAndIsBracketedByVendorRequests) {
    auto cdb = scsiWrite10(5, 1);
    auto buffer = commandBuffer(std::span(cdb).first(10), 512, 0x00);
    std::iota(buffer.begin() + 31, buffer.end(), std::uint8_t{9});
    // The log is cleared first so it holds only this command's traffic. That traffic is five
    // requests, opened by vendor request 0x20 with value 0 and closed by 0x20 with value 1.
    controller.clearLog();
    IoResult result =
        pnp.deviceControl(node->pdo, IOCTL_UBMASS_BRACKETED_COMMAND_DIRECT, buffer, buffer);
    ASSERT_EQ(result.status, STATUS_SUCCESS);
    EXPECT_EQ(result.information, 512u + 31);
    EXPECT_EQ(0, std::memcmp(buffer.data() + 31, disk.contents().data() + 5 * 512, 512));
    const auto& log = controller.log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log.front().request, 0x20);
    EXPECT_EQ(log.front().value, 0);
    EXPECT_EQ(log.back().request, 0x20);
    EXPECT_EQ(log.back().value, 1);
}

TEST_F(ApplicationTest, HeaderChecks) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> command;
        std::uint32_t dataLength;
        std::uint8_t direction;
        std::int64_t room;
        NTSTATUS expected;
    } cases[] = {
        {"direction byte other than 0 or 0x80", {0x00}, 0, 0x40, -1, STATUS_INVALID_PARAMETER},
        {"no command bytes", {}, 0, 0x00, -1, STATUS_INVALID_PARAMETER},
        {"thirteen command bytes", std::vector<std::uint8_t>(13, 0), 0, 0x00, -1,
         STATUS_INVALID_PARAMETER},
        {"more data than 0x4000",
         {0x28, 0, 0, 0, 0, 0, 0, 0, 33, 0},
         0x4200,
         0x80,
         -1,
         STATUS_INVALID_PARAMETER},
        {"data beyond the buffer", {0x12, 0, 0, 0, 36, 0}, 64, 0x80, 16, STATUS_INVALID_PARAMETER},
        {"READ(10) of a partial block",
         {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0},
         500,
         0x80,
         -1,
         STATUS_INVALID_PARAMETER},
        {"vendor command 0xAA with data beyond the buffer",
         {0xAA},
         0x1000,
         0x80,
         16,
         STATUS_INVALID_PARAMETER},
        {"vendor command 0xAA with long data and command", std::vector<std::uint8_t>(16, 0xAA),
         0x4200, 0x80, -1,
         STATUS_IO_DEVICE_ERROR},  // passes the checks; the logical unit refuses it
        {"test unit ready", {0x00, 0, 0, 0, 0, 0}, 0, 0x00, -1, STATUS_SUCCESS},
    };
    // Bad direction bytes, empty or 13-byte commands, data over 0x4000, data past the buffer and
    // partial READ(10) blocks (500 bytes) are all rejected as invalid. Vendor code 0xAA may carry
    // 0x4200 bytes and reaches the device, which refuses it with a device error.
    for (auto& c : cases) {
        auto buffer = commandBuffer(c.command, c.dataLength, c.direction, c.room);
        IoResult result = pnp.deviceControl(node->pdo, IOCTL_UBMASS_COMMAND, buffer, buffer);
        EXPECT_EQ(result.status, c.expected) << c.what;
    }
}

TEST_F(ApplicationTest, DeviceInformationAndStoredDescriptors) {
    std::iota(bulkOnly(*node).deviceInformation().begin(),
              bulkOnly(*node).deviceInformation().end(), std::uint8_t{40});
    // The device information is exactly 31 bytes. A 30-byte buffer is refused instead of being
    // filled partway.
    std::vector<std::uint8_t> info(31);
    IoResult result = pnp.deviceControl(node->pdo, IOCTL_UBMASS_READ_DEVICE_INFO, info, info);
    ASSERT_EQ(result.status, STATUS_SUCCESS);
    EXPECT_EQ(result.information, 31u);
    EXPECT_EQ(info, bulkOnly(*node).deviceInformation());

    std::vector<std::uint8_t> small(30);
    EXPECT_EQ(pnp.deviceControl(node->pdo, IOCTL_UBMASS_READ_DEVICE_INFO, small, small).status,
              STATUS_INVALID_PARAMETER);

    std::vector<std::uint8_t> descriptors(1024);
    result = pnp.deviceControl(node->pdo, IOCTL_UBMASS_READ_DESCRIPTORS, descriptors, descriptors);
    ASSERT_EQ(result.status, STATUS_SUCCESS);
    auto configuration = bulkOnly(*node).configurationDescriptor();
    // The 18-byte device descriptor comes first, then the configuration descriptor right after it.
    // An unknown control code is rejected as invalid.
    EXPECT_EQ(result.information, 18 + configuration.size());
    EXPECT_TRUE(std::equal(bulkOnly(*node).deviceDescriptor().begin(),
                           bulkOnly(*node).deviceDescriptor().end(), descriptors.begin()));
    EXPECT_TRUE(std::equal(configuration.begin(), configuration.end(), descriptors.begin() + 18));

    EXPECT_EQ(pnp.deviceControl(node->pdo, 0x73FF4, descriptors, descriptors).status,
              STATUS_INVALID_PARAMETER);
}

TEST_F(ApplicationTest, StoredDescriptorsNeverRunPastTheSystemBuffer) {
    auto model = std::make_shared<BulkOnlyDisk>(disk);
    // The configuration is 2000 bytes longer than usual, so the copy is cut off at the 1024-byte
    // output buffer. It still succeeds.
    model->faults().extraConfigurationBytes = 2000;
    DeviceNode& big = pnp.plug(model);
    ASSERT_EQ(big.startStatus, STATUS_SUCCESS);
    std::vector<std::uint8_t> descriptors(1024);
    IoResult result =
        pnp.deviceControl(big.pdo, IOCTL_UBMASS_READ_DESCRIPTORS, descriptors, descriptors);
    ASSERT_EQ(result.status, STATUS_SUCCESS);
    EXPECT_EQ(result.information, 1024u);
}

TEST_F(ApplicationTest, BracketRequestsAndStalledStages) {
    EXPECT_EQ(pnp.deviceControl(node->pdo, IOCTL_UBMASS_OPEN_BRACKET, {}, {}).status,
              STATUS_SUCCESS);
    EXPECT_EQ(pnp.deviceControl(node->pdo, IOCTL_UBMASS_CLOSE_BRACKET, {}, {}).status,
              STATUS_SUCCESS);

    // Stalls the bulk-in endpoint once. The command fails with no data, the pipe is reset, and the
    // next port read gets status 0.
    bulkOnly(*node).faults().stallNext[kBulkInEndpoint] = 1;
    auto cdb = scsiRead10(0, 1);
    auto buffer = commandBuffer(std::span(cdb).first(10), 512, 0x80);
    IoResult result = pnp.deviceControl(node->pdo, IOCTL_UBMASS_COMMAND, buffer, buffer);
    EXPECT_EQ(result.status, STATUS_IO_DEVICE_ERROR);
    EXPECT_EQ(result.information, 0u);
    EXPECT_EQ(controller.log().back().function, URB_FUNCTION_RESET_PIPE);
    // The port path works again afterwards.
    std::vector<std::uint8_t> data(512);
    EXPECT_EQ(
        port.run(node->functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN),
        0u);
}

TEST_F(ApplicationTest, CommandWhileAPortRequestOwnsTheDeviceIsBusy) {
    std::vector<std::uint8_t> data(512);
    // The port request is started but not finished, so it holds the device. The plain command gets
    // busy, while the bracketed form waits and runs after the port request has completed once.
    PortRequest& request =
        port.make(node->functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN);
    port.start(request);
    auto cdb = scsiTestUnitReady();
    auto buffer = commandBuffer(std::span(cdb).first(6), 0, 0);
    EXPECT_EQ(pnp.deviceControl(node->pdo, IOCTL_UBMASS_COMMAND, buffer, buffer).status,
              STATUS_DEVICE_BUSY);
    // The bracketed form waits for the device instead.
    EXPECT_EQ(pnp.deviceControl(node->pdo, IOCTL_UBMASS_BRACKETED_COMMAND, buffer, buffer).status,
              STATUS_SUCCESS);
    EXPECT_EQ(request.completions, 1);
}

TEST_F(ApplicationTest, CommandCodesOnOtherTransportsAreBusy) {
    // Only the recorder's transport accepts application commands: the floppy and the flash device
    // answer busy. The flash device still reports its information, with bytes 11..12 little-endian
    // equal to 1024.
    DeviceNode& floppy = pnp.plug(std::make_shared<UfiFloppy>());
    DeviceNode& flash = pnp.plug(
        std::make_shared<NandFlashDevice>(NandGeometry{1024, 4}, std::set<std::uint32_t>{}));
    auto cdb = scsiTestUnitReady();
    auto buffer = commandBuffer(std::span(cdb).first(6), 0, 0);
    for (DeviceNode* other : {&floppy, &flash}) {
        ASSERT_EQ(other->startStatus, STATUS_SUCCESS);
        EXPECT_EQ(pnp.deviceControl(other->pdo, IOCTL_UBMASS_COMMAND, buffer, buffer).status,
                  STATUS_DEVICE_BUSY);
    }
    std::vector<std::uint8_t> info(31);
    ASSERT_EQ(pnp.deviceControl(flash.pdo, IOCTL_UBMASS_READ_DEVICE_INFO, info, info).status,
              STATUS_SUCCESS);
    EXPECT_EQ(info[11] | info[12] << 8, 1024);
}

}  // namespace
}  // namespace vp::test
