// The Bulk-Only transport end to end: port component, driver, host
// controller, Bulk-Only disk model, SCSI logical unit.
#include <cstring>
#include <numeric>

#include "driver_fixture.h"

namespace vp::test {
namespace {

// Every test plugs `disk` behind a Bulk-Only model with plugRecorder. SetUp fills the disk first,
// so every later comparison checks against known bytes.
class BulkOnlyTest : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        for (std::size_t i = 0; i < disk.contents().size(); ++i) {
            // Byte i of the disk gets i*7 + i/512, truncated to 8 bits. Since 512*7 = 3584 is 0
            // modulo 256, the byte at the same offset in the next sector is exactly one higher.
            // Byte 0 of sector 0 is 0 and byte 0 of sector 1 is 1, so a transfer that lands one
            // sector off fails the comparisons.
            disk.contents()[i] = static_cast<std::uint8_t>(i * 7 + i / 512);
        }
    }
    // The tests treat this disk as 256 sectors of 512 bytes. A read at sector 4000 therefore lies
    // beyond it.
    MemoryDisk disk{256};
};

TEST_F(BulkOnlyTest, ReadsAndWritesSectorsThroughTheWrappers) {
    DeviceNode& node = plugRecorder(disk);
    ASSERT_EQ(node.startStatus, STATUS_SUCCESS);
    void* device = node.functionDevice;

    std::vector<std::uint8_t> read(4 * 512);
    // A read of 4 sectors from sector 10 is 4*512 = 2048 bytes. The port status 0 means success.
    ASSERT_EQ(port.run(device, scsiRead10(10, 4), read.data(), 2048, VARONUB_FLAG_DATA_IN), 0u);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), disk.contents().begin() + 10 * 512));

    std::vector<std::uint8_t> written(2 * 512);
    // Filling from 3 upward gives bytes that differ from the disk's own pattern at sector 100.
    std::iota(written.begin(), written.end(), std::uint8_t{3});
    ASSERT_EQ(port.run(device, scsiWrite10(100, 2), written.data(), 1024, VARONUB_FLAG_DATA_OUT),
              0u);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), disk.contents().begin() + 100 * 512));

    // The model keeps one recorded command wrapper per command it received. Here there are two:
    // the read, then the write.
    const auto& wrappers = bulkOnly(node).wrappers();
    ASSERT_EQ(wrappers.size(), 2u);
    EXPECT_EQ(wrappers[0].dataLength, 2048u);
    // The flags byte is 0x80 for the data-in read and 0x00 for the data-out write. The length
    // field carries the full 2048 bytes asked for.
    EXPECT_EQ(wrappers[0].flags, 0x80);
    EXPECT_EQ(wrappers[0].commandLength, 12);
    EXPECT_EQ(wrappers[0].tag, 0u);
    EXPECT_EQ(wrappers[1].flags, 0x00);
    // Each of the two commands was answered with a status wrapper.
    EXPECT_EQ(bulkOnly(node).statusWrappersSent(), 2u);
}

TEST_F(BulkOnlyTest, ScatterListMovesEachElementInOrder) {
    DeviceNode& node = plugRecorder(disk);
    std::vector<std::uint8_t> a(512), b(3 * 512);
    // Each element's count is in units of the last argument to run, here 512 bytes. So `a` takes 1
    // sector and `b` takes 3, together the 2048 bytes of the 4-sector read from sector 5.
    VaronUbScatterElement list[2] = {{1, a.data()}, {3, b.data()}};
    ASSERT_EQ(port.run(node.functionDevice, scsiRead10(5, 4), list, 2048,
                       VARONUB_FLAG_DATA_IN | VARONUB_FLAG_SCATTER, 512),
              0u);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), disk.contents().begin() + 5 * 512));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), disk.contents().begin() + 6 * 512));
    auto inTransfers = transfersOn(kBulkInEndpoint);
    // Two data pieces and the status wrapper.
    ASSERT_GE(inTransfers.size(), 3u);
    // Each element is its own bulk-in transfer, 1*512 and 3*512 = 1536 bytes. They are the two
    // transfers just before the final one that reads the status wrapper.
    EXPECT_EQ(inTransfers[inTransfers.size() - 3].asked, 512u);
    EXPECT_EQ(inTransfers[inTransfers.size() - 2].asked, 1536u);
}

TEST_F(BulkOnlyTest, StalledDataStageResetsThePipeAndEndsWithoutStatusWrapper) {
    DeviceNode& node = plugRecorder(disk);
    controller.clearLog();
    // The model answers the next bulk-in transfer with a stall.
    bulkOnly(node).faults().stallNext[kBulkInEndpoint] = 1;
    std::vector<std::uint8_t> read(512);
    // The port sees status 2, a failed command.
    EXPECT_EQ(
        port.run(node.functionDevice, scsiRead10(0, 1), read.data(), 512, VARONUB_FLAG_DATA_IN),
        2u);

    const auto& log = controller.log();
    ASSERT_EQ(log.size(), 3u);  // command wrapper, stalled data stage, pipe reset
    EXPECT_EQ(log[0].endpoint, kBulkOutEndpoint);
    EXPECT_EQ(log[1].endpoint, kBulkInEndpoint);
    EXPECT_EQ(log[1].answer, TransferResult::Answer::Stall);
    EXPECT_EQ(log[2].function, URB_FUNCTION_RESET_PIPE);
    EXPECT_EQ(log[2].endpoint, kBulkInEndpoint);
    // The pipe reset also cleared the model's halt on the bulk-in endpoint.
    EXPECT_FALSE(bulkOnly(node).halted(kBulkInEndpoint));
    // After the reset the command ends without reading a status wrapper.
    EXPECT_EQ(bulkOnly(node).statusWrappersSent(), 0u);

    // The port may retry at once: the next command goes through.
    EXPECT_EQ(
        port.run(node.functionDevice, scsiRead10(0, 1), read.data(), 512, VARONUB_FLAG_DATA_IN),
        0u);
}

TEST_F(BulkOnlyTest, SilentDeviceIsCancelledAfterAboutFortySeconds) {
    DeviceNode& node = plugRecorder(disk);
    bulkOnly(node).faults().silentBulk = true;
    std::vector<std::uint8_t> read(512);
    // Time is the simulated kernel clock in microseconds, so kSecond is 1'000'000.
    std::uint64_t startedAt = kernel.now();
    PortRequest& request =
        port.make(node.functionDevice, scsiRead10(0, 1), read.data(), 512, VARONUB_FLAG_DATA_IN);
    port.start(request);
    // The request is given up to 120 simulated seconds. It is cancelled inside the 40 to 43 second
    // window checked below, and the cancelled transfer leaves nothing pending at the controller.
    ASSERT_TRUE(port.wait(request, 120 * kSecond));
    EXPECT_EQ(request.status(), 2u);
    std::uint64_t elapsed = request.completedAt - startedAt;
    EXPECT_GE(elapsed, 40 * kSecond);
    EXPECT_LE(elapsed, 43 * kSecond);
    EXPECT_EQ(controller.pendingTransfers(), 0u);
}

TEST_F(BulkOnlyTest, FailedCommandReportsStatusTwo) {
    DeviceNode& node = plugRecorder(disk);
    // Opcode 0xC7 with no data and no direction flags is a command the logical unit rejects. It
    // ends in status 2 like a read beyond the disk.
    std::uint8_t unknown[16] = {0xC7};
    EXPECT_EQ(port.run(node.functionDevice, unknown, nullptr, 0, 0), 2u);
    std::vector<std::uint8_t> beyond(512);
    EXPECT_EQ(port.run(node.functionDevice, scsiRead10(4000, 1), beyond.data(), 512,
                       VARONUB_FLAG_DATA_IN),
              2u);
}

TEST_F(BulkOnlyTest, InquiryMovesNoMoreThanItsAllocationLength) {
    DeviceNode& node = plugRecorder(disk);
    std::vector<std::uint8_t> data(96, 0xEE);
    // The allocation length in the CDB is 36 while the port offers 96 bytes. The wrapper and the
    // bulk-in transfer both carry 36, the smaller of the two.
    ASSERT_EQ(port.run(node.functionDevice, scsiInquiry(36), data.data(), 96, VARONUB_FLAG_DATA_IN),
              0u);
    EXPECT_EQ(bulkOnly(node).wrappers().back().dataLength, 36u);
    auto inTransfers = transfersOn(kBulkInEndpoint);
    ASSERT_GE(inTransfers.size(), 2u);
    EXPECT_EQ(inTransfers[inTransfers.size() - 2].asked, 36u);
    // Byte 36 keeps its fill value, so nothing past the allocation length was written.
    EXPECT_EQ(data[36], 0xEE);
    // Offset 8 is where standard INQUIRY data holds the vendor identification.
    EXPECT_EQ(std::memcmp(data.data() + 8, "VPSIM", 5), 0);

    // REQUEST SENSE is capped the same way; a zero allocation moves nothing at all.
    std::vector<std::uint8_t> sense(64, 0xEE);
    ASSERT_EQ(
        port.run(node.functionDevice, scsiRequestSense(0), sense.data(), 64, VARONUB_FLAG_DATA_IN),
        0u);
    // An allocation length of 0 gives a wrapper asking for no data. The first sense byte stays
    // untouched.
    EXPECT_EQ(bulkOnly(node).wrappers().back().dataLength, 0u);
    EXPECT_EQ(sense[0], 0xEE);
}

TEST_F(BulkOnlyTest, RequestFromInsideTheHandlerIsAccepted) {
    DeviceNode& node = plugRecorder(disk);
    std::vector<std::uint8_t> first(512), second(512);
    PortRequest& next =
        port.make(node.functionDevice, scsiRead10(2, 1), second.data(), 512, VARONUB_FLAG_DATA_IN);
    PortRequest& request =
        port.make(node.functionDevice, scsiRead10(1, 1), first.data(), 512, VARONUB_FLAG_DATA_IN);
    // `then` runs when `request` completes. Starting `next` from inside it must be accepted even
    // though only one request may be in flight at a time.
    request.then = [&](PortRequest&) { port.start(next); };
    port.start(request);
    // Waiting on `next` alone is enough, because it can only start after `request` has completed.
    ASSERT_TRUE(port.wait(next));
    EXPECT_EQ(request.status(), 0u);
    EXPECT_EQ(next.status(), 0u);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), disk.contents().begin() + 2 * 512));
}

TEST_F(BulkOnlyTest, HandlerRunsAtDispatchFromCompletionsAndAtPassiveAfterAPipeReset) {
    DeviceNode& node = plugRecorder(disk);
    std::vector<std::uint8_t> data(512);
    std::vector<KIRQL> levels;
    auto record = [&](PortRequest&) { levels.push_back(KeGetCurrentIrql()); };
    PortRequest& normal =
        port.make(node.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN);
    normal.then = record;
    // A port may start requests from DISPATCH_LEVEL, as from a DPC of its own.
    KIRQL old;
    // The start is made at DISPATCH_LEVEL. Its completion handler still ran at DISPATCH_LEVEL, the
    // first recorded level.
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    port.start(normal);
    KeLowerIrql(old);
    ASSERT_TRUE(port.wait(normal));

    // With the data stage stalled, the handler runs after the pipe reset and records
    // PASSIVE_LEVEL.
    bulkOnly(node).faults().stallNext[kBulkInEndpoint] = 1;
    PortRequest& stalled =
        port.make(node.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN);
    stalled.then = record;
    port.start(stalled);
    ASSERT_TRUE(port.wait(stalled));
    EXPECT_EQ(levels, (std::vector<KIRQL>{DISPATCH_LEVEL, PASSIVE_LEVEL}));
}

TEST_F(BulkOnlyTest, SecondRequestWhileOneIsInFlightIsRefused) {
    DeviceNode& node = plugRecorder(disk);
    std::vector<std::uint8_t> a(512), b(512);
    PortRequest& first =
        port.make(node.functionDevice, scsiRead10(1, 1), a.data(), 512, VARONUB_FLAG_DATA_IN);
    PortRequest& second =
        port.make(node.functionDevice, scsiRead10(2, 1), b.data(), 512, VARONUB_FLAG_DATA_IN);
    port.start(first);
    // `first` is still in flight, so `second` is refused.
    port.start(second);
    EXPECT_EQ(second.completions, 1);  // refused at once, inside the call
    // Status 3 marks a request refused before anything is sent, as opposed to 2 for a command that
    // failed on the device.
    EXPECT_EQ(second.status(), 3u);
    ASSERT_TRUE(port.wait(first));
    EXPECT_EQ(first.status(), 0u);
}

TEST_F(BulkOnlyTest, OpenApplicationHandleRefusesPortRequestsWithStatusThree) {
    DeviceNode& node = plugRecorder(disk);
    // The open application handle on the PDO blocks port requests until it is closed. The refused
    // request sends no wrapper.
    ASSERT_EQ(pnp.open(node.pdo), STATUS_SUCCESS);
    std::vector<std::uint8_t> data(512);
    PortRequest& refused =
        port.make(node.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN);
    port.start(refused);
    EXPECT_EQ(refused.completions, 1);
    EXPECT_EQ(refused.status(), 3u);
    EXPECT_TRUE(bulkOnly(node).wrappers().empty());

    ASSERT_EQ(pnp.close(node.pdo), STATUS_SUCCESS);
    EXPECT_EQ(
        port.run(node.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN),
        0u);
}

TEST_F(BulkOnlyTest, OpeningWhileATransferOwnsTheDeviceIsBusy) {
    DeviceNode& node = plugRecorder(disk);
    std::vector<std::uint8_t> data(512);
    PortRequest& request =
        port.make(node.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN);
    port.start(request);
    // While a transfer is in flight the device cannot be opened. Once it has completed, open
    // succeeds.
    EXPECT_EQ(pnp.open(node.pdo), STATUS_DEVICE_BUSY);
    ASSERT_TRUE(port.wait(request));
    EXPECT_EQ(pnp.open(node.pdo), STATUS_SUCCESS);
    EXPECT_EQ(pnp.close(node.pdo), STATUS_SUCCESS);
}

TEST_F(BulkOnlyTest, MalformedRequestsAreRefusedBeforeAnythingIsSent) {
    DeviceNode& node = plugRecorder(disk);
    std::vector<std::uint8_t> data(1024);
    // The first element has a count of 0. `emptyFirst + 1` points at a valid element of 2 units,
    // so the third case differs only in its unit size of 0.
    VaronUbScatterElement emptyFirst[2] = {{0, data.data()}, {2, data.data()}};
    struct Case {
        const char* what;
        void* data;
        std::uint32_t length;
        std::uint32_t flags;
        std::uint32_t unit;
    } cases[] = {
        {"no data buffer", nullptr, 512, VARONUB_FLAG_DATA_IN, 0},
        {"scatter element of no bytes", emptyFirst, 1024,
         VARONUB_FLAG_DATA_IN | VARONUB_FLAG_SCATTER, 512},
        {"scatter unit size 0", emptyFirst + 1, 1024, VARONUB_FLAG_DATA_IN | VARONUB_FLAG_SCATTER,
         0},
    };
    // Each malformed case is completed once, inside start, with status 3.
    for (const auto& c : cases) {
        PortRequest& request =
            port.make(node.functionDevice, scsiRead10(0, 2), c.data, c.length, c.flags, c.unit);
        port.start(request);
        EXPECT_EQ(request.completions, 1) << c.what;
        EXPECT_EQ(request.status(), 3u) << c.what;
    }
    // None of the three cases reached the device.
    EXPECT_TRUE(bulkOnly(node).wrappers().empty());
}

TEST_F(BulkOnlyTest, NoMemoryForTheTransferRequestGivesStatusThree) {
    DeviceNode& node = plugRecorder(disk);
    std::vector<std::uint8_t> data(512);
    // Pool allocation is made to fail, so the transfer request cannot be allocated.
    kernel.failPoolAllocations(0, 1);
    PortRequest& request =
        port.make(node.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN);
    port.start(request);
    EXPECT_EQ(request.completions, 1);
    EXPECT_EQ(request.status(), 3u);
    // The lock was given back: the next request goes through.
    EXPECT_EQ(
        port.run(node.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN),
        0u);
}

TEST_F(BulkOnlyTest, ShortDataAnswerEndsTheDataStageAndReadsTheStatus) {
    DeviceNode& node = plugRecorder(disk);
    std::vector<std::uint8_t> a(512), b(512);
    VaronUbScatterElement list[2] = {{1, a.data()}, {1, b.data()}};
    // The model shortens its next data-in answer. The first element's transfer comes back short,
    // and no second data transfer follows.
    bulkOnly(node).faults().shortenNextDataIn = 100;
    EXPECT_EQ(port.run(node.functionDevice, scsiRead10(0, 2), list, 1024,
                       VARONUB_FLAG_DATA_IN | VARONUB_FLAG_SCATTER, 512),
              0u);
    // The status wrapper is still read after the short data stage, and the command reports
    // success.
    EXPECT_EQ(bulkOnly(node).statusWrappersSent(), 1u);
    // The device still works afterwards.
    EXPECT_EQ(port.run(node.functionDevice, scsiRead10(0, 1), a.data(), 512, VARONUB_FLAG_DATA_IN),
              0u);
}

}  // namespace
}  // namespace vp::test
