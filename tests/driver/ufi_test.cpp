// The UFI transport over Control/Bulk/Interrupt.
#include <cstring>
#include <numeric>

#include "driver_fixture.h"

namespace vp::test {
namespace {

class UfiTest : public DriverTest {
  protected:
    // Keeps the device in the fixture, so a test can read its command log and set faults after
    // plugging.
    DeviceNode& plugFloppy() {
        floppy = std::make_shared<UfiFloppy>();
        return plugged(pnp.plug(floppy));
    }
    std::shared_ptr<UfiFloppy> floppy;
};

TEST_F(UfiTest, CommandGoesAsClassRequestAndDataOnTheBulkPipes) {
    DeviceNode& node = plugFloppy();
    ASSERT_EQ(node.startStatus, STATUS_SUCCESS);
    // UFI devices get no device interface 1.
    EXPECT_TRUE(kernel.enabledInterfaces(kInterfaceClass1).empty());
    // Three 512-byte sectors holding 1, 2, 3, ... and wrapping after 255, so a misplaced sector
    // shows up in the comparison.
    std::vector<std::uint8_t> written(3 * 512);
    std::iota(written.begin(), written.end(), std::uint8_t{1});
    ASSERT_EQ(port.run(node.functionDevice, scsiWrite10(17, 3), written.data(), 1536,
                       VARONUB_FLAG_DATA_OUT),
              0u);
    std::vector<std::uint8_t> back(3 * 512);
    ASSERT_EQ(
        port.run(node.functionDevice, scsiRead10(17, 3), back.data(), 1536, VARONUB_FLAG_DATA_IN),
        0u);
    EXPECT_EQ(back, written);
    // Two commands were logged: the WRITE(10) and then the READ(10).
    ASSERT_EQ(floppy->commands().size(), 2u);
    EXPECT_EQ(floppy->commands()[1][0], 0x28);
    // The 10-byte READ(10) block reaches the device as a 12-byte command.
    EXPECT_EQ(floppy->commands()[1].size(), 12u);
    // No status is read from the interrupt pipe.
    EXPECT_TRUE(transfersOn(kInterruptEndpoint).empty());
}

TEST_F(UfiTest, StalledDataStageResetsTheDataPipe) {
    DeviceNode& node = plugFloppy();
    // The next transfer on the bulk-in pipe stalls once, which hits the data stage of the read.
    floppy->faults().stallNext[kBulkInEndpoint] = 1;
    std::vector<std::uint8_t> data(512);
    // A stalled data stage ends the request with status 2.
    EXPECT_EQ(
        port.run(node.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN),
        2u);
    EXPECT_EQ(controller.log().back().function, URB_FUNCTION_RESET_PIPE);
    EXPECT_EQ(controller.log().back().endpoint, kBulkInEndpoint);
    // The pipe has been reset and the fault is used up, so the same read now succeeds.
    EXPECT_EQ(
        port.run(node.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN),
        0u);
}

// A floppy that refuses one vendor-specific opcode by stalling the command stage.
struct RefusingFloppy : UfiFloppy {
    // The command block arrives as the data of the class request, so data[0] is the opcode. Any
    // other request is answered as the plain floppy answers it.
    TransferResult classOrVendorRequest(const SetupPacket& setup,
                                        std::span<std::uint8_t> data) override {
        if (!data.empty() && data[0] == 0xC1)
            return TransferResult::stall();
        return UfiFloppy::classOrVendorRequest(setup, data);
    }
};

TEST_F(UfiTest, RefusedCommandEndsWithStatusTwoWithoutReset) {
    DeviceNode& node = plugged(pnp.plug(std::make_shared<RefusingFloppy>()));
    // Drops the requests made while plugging, so the log holds only this command.
    controller.clearLog();
    std::uint8_t refused[16] = {0xC1};
    std::vector<std::uint8_t> data(512);
    EXPECT_EQ(port.run(node.functionDevice, refused, data.data(), 512, VARONUB_FLAG_DATA_IN), 2u);
    // Only the stalled class request is logged: no data stage follows it and no pipe reset.
    ASSERT_EQ(controller.log().size(), 1u);
    EXPECT_EQ(controller.log()[0].function, URB_FUNCTION_CLASS_INTERFACE);
    EXPECT_EQ(controller.log()[0].answer, TransferResult::Answer::Stall);
}

TEST_F(UfiTest, SecondRequestWhileBusyGetsDeviceBusy) {
    DeviceNode& node = plugFloppy();
    std::vector<std::uint8_t> a(512), b(512);
    PortRequest& first =
        port.make(node.functionDevice, scsiRead10(0, 1), a.data(), 512, VARONUB_FLAG_DATA_IN);
    PortRequest& second =
        port.make(node.functionDevice, scsiRead10(1, 1), b.data(), 512, VARONUB_FLAG_DATA_IN);
    port.start(first);
    // The first request is still running when the second starts. The second therefore completes at
    // once, exactly once, with DEVICE_BUSY, while the first goes on to succeed.
    port.start(second);
    EXPECT_EQ(second.completions, 1);
    EXPECT_EQ(second.status(), VARONUB_STATUS_DEVICE_BUSY);
    ASSERT_TRUE(port.wait(first));
    EXPECT_EQ(first.status(), 0u);
}

}  // namespace
}  // namespace vp::test
