// End to end: the port component reads the recorder's directory through the
// driver, the host controller and the Bulk-Only disk into the recorder
// emulator, which lives in a folder like the one `--device sim:DIR` uses.
#include <array>
#include <filesystem>
#include <string>

#include "driver_fixture.h"
#include "sim/recorder/demo_content.h"
#include "sim/recorder/recorder_emulator.h"

namespace vp::test {
namespace {

// Logical block address of the recorder's directory. The same address goes into both the driver's
// READ(10) and the direct one, so the two reads cover the same blocks.
constexpr std::uint32_t kDirectoryAddress = 0xFF00;
// Four blocks fill the 2048-byte buffers below, at 512 bytes each.
constexpr std::uint16_t kDirectoryBlocks = 4;

class RecorderEndToEndTest : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        // The random seed and the test name make the folder differ between tests, and between runs
        // with different seeds.
        folder = std::filesystem::temp_directory_path() /
                 ("ubmass98-recorder-" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything an earlier run with the same seed and test left behind, so create starts
        // from an empty folder.
        std::filesystem::remove_all(folder);
        vp::sim::RecorderState state;
        vp::sim::AddDemoContent(state);
        std::string error;
        ASSERT_TRUE(vp::sim::RecorderEmulator::create(folder, state, error)) << error;
        // The emulator is opened from the folder that create just wrote.
        recorder = vp::sim::RecorderEmulator::open(folder, error);
        ASSERT_NE(recorder, nullptr) << error;
    }
    void TearDown() override {
        // The driver fixture is torn down while the emulator still exists. The folder is removed
        // only after the emulator is released.
        DriverTest::TearDown();
        recorder.reset();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::unique_ptr<vp::sim::RecorderEmulator> recorder;
};

TEST_F(RecorderEndToEndTest, DirectoryReadThroughBulkOnlyMatchesWhatTheEmulatorServes) {
    DeviceNode& node = plugRecorder(*recorder);
    ASSERT_EQ(node.startStatus, STATUS_SUCCESS);
    auto devices = port.enumerate();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].physicalDevice, node.pdo);
    void* device = devices[0].functionDevice;

    std::array<std::uint8_t, 36> inquiry{};
    ASSERT_EQ(port.run(device, scsiInquiry(36), inquiry.data(), 36, VARONUB_FLAG_DATA_IN), 0u);
    // Bytes 8 to 15 of standard INQUIRY data are the vendor identification, padded with spaces to
    // eight characters.
    EXPECT_EQ(std::string(inquiry.begin() + 8, inquiry.begin() + 16), "Vortane ");

    std::array<std::uint8_t, 2048> throughDriver{};
    ASSERT_EQ(port.run(device, scsiRead10(kDirectoryAddress, kDirectoryBlocks),
                       throughDriver.data(), 2048, VARONUB_FLAG_DATA_IN),
              0u);

    std::array<std::uint8_t, 2048> direct{};
    auto cdb = scsiRead10(kDirectoryAddress, kDirectoryBlocks);
    // Sends the same command block straight to the emulator, skipping the driver and the
    // controller. Only the first 10 bytes of the block go, which is the length of a READ(10)
    // command.
    vp::sim::ScsiResult result = recorder->execute(
        vp::sim::ScsiCommand{std::span(cdb).first(10), vp::sim::DataDirection::In, {}, direct});
    ASSERT_TRUE(result.good);
    EXPECT_EQ(throughDriver, direct);
    // Both reads must also match the image the emulator builds for its directory.
    EXPECT_EQ(throughDriver, recorder->directoryImage());
}

}  // namespace
}  // namespace vp::test
