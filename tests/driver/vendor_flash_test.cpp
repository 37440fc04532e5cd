// The vendor flash transport: flash start (geometry, bad-block table), the
// commands the driver answers itself, and READ(10)/WRITE(10) mapped past bad
// blocks with read-modify-write of unaligned heads and tails.
#include <cstring>
#include <random>

#include "driver_fixture.h"

namespace vp::test {
namespace {

class VendorFlashTest : public DriverTest {
  protected:
    // Plugs a flash device with the given geometry and bad blocks. table is handed to the device
    // as is, and tests that do not place the table leave it at -1.
    DeviceNode& plugFlash(NandGeometry geometry, std::set<std::uint32_t> bad,
                          std::int64_t table = -1) {
        flash = std::make_shared<NandFlashDevice>(geometry, std::move(bad), table);
        return plugged(pnp.plug(flash));
    }

    // Bytes from a seeded Mersenne twister, using the low byte of each output. The same seed
    // always gives the same data, and different seeds give different data.
    std::vector<std::uint8_t> pattern(std::size_t bytes, unsigned seed) {
        std::vector<std::uint8_t> data(bytes);
        std::mt19937 random(seed);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(random());
        return data;
    }

    std::shared_ptr<NandFlashDevice> flash;
};

TEST_F(VendorFlashTest, StartFindsTheTableAndReportsTheGoodCapacity) {
    // 1024 blocks of 8 sectors, with blocks 3, 500 and 1000 bad.
    DeviceNode& node = plugFlash({1024, 8}, {3, 500, 1000});
    ASSERT_EQ(node.startStatus, STATUS_SUCCESS);
    std::uint8_t capacity[8];
    ASSERT_EQ(port.run(node.functionDevice, scsiReadCapacity(), capacity, 8, VARONUB_FLAG_DATA_IN),
              0u);
    // 1024 blocks less three bad ones and the table's own block.
    std::uint32_t last =
        std::uint32_t{capacity[0]} << 24 | capacity[1] << 16 | capacity[2] << 8 | capacity[3];
    // READ CAPACITY(10) gives the last logical block address big-endian in bytes 0 to 3. 1020 good
    // blocks times 8 sectors is 8160 sectors, so the last one is 8159.
    EXPECT_EQ(last, 1020u * 8 - 1);
    EXPECT_EQ(capacity[6], 0x02);  // 512-byte blocks
    // Nothing was written at start; the table search read the last block only.
    EXPECT_EQ(flash->blockWrites(), 0u);
}

TEST_F(VendorFlashTest, ImplausibleGeometriesAndMissingTablesFailTheStart) {
    struct Case {
        const char* what;
        NandGeometry reported;  // what the device information block claims
        std::int64_t tableBlock;
        NTSTATUS expected;
    } cases[] = {
        {"511 blocks", {511, 2}, -1, STATUS_DEVICE_DATA_ERROR},
        {"33 sectors per block", {1024, 33}, -1, STATUS_DEVICE_DATA_ERROR},
        {"no sectors per block", {1024, 0}, -1, STATUS_DEVICE_DATA_ERROR},
        // 2^33 bytes: a 32-bit product of the three would wrap to 0 and pass.
        {"more than 1 GiB", {0x80000, 32}, -1, STATUS_DEVICE_DATA_ERROR},
        {"table below the last 255 blocks", {1024, 2}, 700, STATUS_DEVICE_DATA_ERROR},
        {"table in the 255th block from the end", {1024, 2}, 1024 - 255, STATUS_SUCCESS},
    };
    for (const auto& c : cases) {
        // The device itself is always 1024 blocks of 2 sectors; only the geometry it reports
        // changes. Each case therefore tests the driver's checks of the reported values alone.
        auto device = std::make_shared<NandFlashDevice>(NandGeometry{1024, 2},
                                                        std::set<std::uint32_t>{}, c.tableBlock);
        device->reportGeometry(c.reported);
        // Uses plug rather than plugged, since some cases are meant to fail the start.
        DeviceNode& node = pnp.plug(device);
        EXPECT_EQ(node.startStatus, c.expected) << c.what;
        // Each case unplugs its node, so the next case starts on a fresh device.
        pnp.unplug(node);
    }
}

// Writes and reads back runs of sectors that start and end anywhere in an
// erase block, across bad blocks, and checks both the data and that no bad
// block was ever programmed.
TEST_F(VendorFlashTest, WritesAndReadsAcrossBadBlocksWithUnalignedHeadsAndTails) {
    // 600 blocks of 8 sectors. Each logical block skips the bad blocks below it.
    DeviceNode& node = plugFlash({600, 8}, {1, 2, 5, 9, 10, 11, 40});
    ASSERT_EQ(node.startStatus, STATUS_SUCCESS);
    struct Run {
        std::uint32_t first;
        std::uint16_t sectors;
    } runs[] = {
        {0, 8},    // one whole block
        {3, 2},    // inside one block
        {6, 5},    // head and tail, no whole block
        {13, 30},  // head, whole blocks, tail
        {16, 16},  // aligned whole blocks
        {21, 1},   // a single sector
        {70, 43},  // long run over several mapped-away blocks
    };
    // The image starts as 0xFF everywhere. The 120-sector read below therefore also expects
    // never-written sectors, such as 11, 12 and 43 to 69, to read as 0xFF.
    std::vector<std::uint8_t> image(600 * 8 * 512,
                                    0xFF);  // what the disk should hold, by logical sector
    unsigned seed = 1;
    for (const auto& run : runs) {
        // The runs overlap: sectors 3 to 4 and 6 to 10 fall in blocks already written, as do 16 to
        // 31 and 21. The image takes each write in the same order, so it holds what the disk
        // should end with.
        auto data = pattern(run.sectors * 512u, seed++);
        ASSERT_EQ(port.run(node.functionDevice, scsiWrite10(run.first, run.sectors), data.data(),
                           static_cast<std::uint32_t>(data.size()), VARONUB_FLAG_DATA_OUT),
                  0u)
            << "write at " << run.first;
        std::memcpy(image.data() + run.first * 512u, data.data(), data.size());
    }
    // All reads come after all writes, so each is compared with the final image rather than with
    // what its own run wrote.
    for (const auto& run : runs) {
        std::vector<std::uint8_t> back(run.sectors * 512u);
        ASSERT_EQ(port.run(node.functionDevice, scsiRead10(run.first, run.sectors), back.data(),
                           static_cast<std::uint32_t>(back.size()), VARONUB_FLAG_DATA_IN),
                  0u);
        EXPECT_EQ(0, std::memcmp(back.data(), image.data() + run.first * 512u, back.size()))
            << "read at " << run.first;
    }
    // 120 sectors are logical blocks 0 to 14. They cover every run, the last of which ends at
    // sector 112.
    std::vector<std::uint8_t> all(120 * 512);
    ASSERT_EQ(port.run(node.functionDevice, scsiRead10(0, 120), all.data(),
                       static_cast<std::uint32_t>(all.size()), VARONUB_FLAG_DATA_IN),
              0u);
    EXPECT_EQ(0, std::memcmp(all.data(), image.data(), all.size()));
    EXPECT_EQ(flash->badBlockWrites(), 0u);
    // Logical block 1 lives in physical block 3, past bad blocks 1 and 2.
    EXPECT_EQ(0, std::memcmp(flash->block(3), image.data() + 8 * 512, 8 * 512));
}

TEST_F(VendorFlashTest, ScatteredWritesAreGatheredAndScatteredReadsGoElementByElement) {
    // 600 blocks of 4 sectors. Sectors 5 to 44 are logical blocks 1 to 11, which are mapped past
    // bad blocks 7 and 8.
    DeviceNode& node = plugFlash({600, 4}, {7, 8});
    auto data = pattern(40 * 512, 9);
    // Elements of 3, 17, 20 sectors: a write of 40 sectors is gathered 128 at a time.
    VaronUbScatterElement out[3] = {
        {3, data.data()}, {17, data.data() + 3 * 512}, {20, data.data() + 20 * 512}};
    // With the scatter flag, the buffer argument is the element array. Each element gives a sector
    // count and an address, and the length still counts all 40 sectors in bytes.
    ASSERT_EQ(port.run(node.functionDevice, scsiWrite10(5, 40), out, 40 * 512,
                       VARONUB_FLAG_DATA_OUT | VARONUB_FLAG_SCATTER),
              0u);
    std::vector<std::uint8_t> back(40 * 512);
    // The read is cut at 11 and 29 sectors, boundaries that match none of the write's. The
    // comparison therefore also checks that data crosses element edges in order.
    VaronUbScatterElement in[2] = {{11, back.data()}, {29, back.data() + 11 * 512}};
    ASSERT_EQ(port.run(node.functionDevice, scsiRead10(5, 40), in, 40 * 512,
                       VARONUB_FLAG_DATA_IN | VARONUB_FLAG_SCATTER),
              0u);
    EXPECT_EQ(back, data);
    EXPECT_EQ(flash->badBlockWrites(), 0u);
}

TEST_F(VendorFlashTest, DriverAnswersTheCommandSetItself) {
    DeviceNode& node = plugFlash({1024, 8}, {});
    void* device = node.functionDevice;
    // Filled with 0xEE so that bytes the driver does not write stay recognisable.
    std::vector<std::uint8_t> inquiry(96, 0xEE);
    ASSERT_EQ(port.run(device, scsiInquiry(96), inquiry.data(), 96, VARONUB_FLAG_DATA_IN), 0u);
    // Bit 7 of byte 1 of INQUIRY data is the removable-medium bit.
    EXPECT_EQ(inquiry[1], 0x80);
    // An additional length of 31 means a 36-byte answer. Byte 36 keeping 0xEE confirms this,
    // although 96 bytes were allowed.
    EXPECT_EQ(inquiry[4], 31);
    // The vendor (8 bytes), product (16) and revision (4) fields start at byte 8 and are
    // zero-padded.
    EXPECT_EQ(std::memcmp(inquiry.data() + 8,
                          "Varon\0\0\0Uniblok\0\0\0\0\0\0\0\0\0"
                          "1.00",
                          28),
              0);
    EXPECT_EQ(inquiry[36], 0xEE);

    std::uint8_t small[4];
    // READ CAPACITY needs 8 bytes, so a 4-byte buffer is refused with status 3.
    EXPECT_EQ(port.run(device, scsiReadCapacity(), small, 4, VARONUB_FLAG_DATA_IN), 3u);
    std::uint8_t unknown[16] = {0xE1};
    // An unknown opcode fails with status 2 and sets the sense that the next command reads.
    EXPECT_EQ(port.run(device, unknown, nullptr, 0, 0), 2u);
    std::uint8_t sense[18];
    ASSERT_EQ(port.run(device, scsiRequestSense(18), sense, 18, VARONUB_FLAG_DATA_IN), 0u);
    // Fixed-format current sense (0x70) with sense key 5, ILLEGAL REQUEST.
    EXPECT_EQ(sense[0], 0x70);
    EXPECT_EQ(sense[2], 5);
    // REQUEST SENSE with no buffer is refused.
    EXPECT_EQ(port.run(device, scsiRequestSense(18), sense, 0, 0), 2u);
    EXPECT_EQ(port.run(device, scsiTestUnitReady(), nullptr, 0, 0), 0u);

    std::uint8_t mode[8];
    // Bytes 0 and 1 of the MODE SENSE(10) header are the mode data length. Byte 3 is the
    // device-specific parameter, whose bit 7 is write protect.
    ASSERT_EQ(port.run(device, scsiModeSense10(8), mode, 8, VARONUB_FLAG_DATA_IN), 0u);
    EXPECT_EQ(mode[1], 8);
    EXPECT_EQ(mode[3], 0x00);
    // Protection set after the start shows up in the next answer.
    flash->setWriteProtected(true);
    ASSERT_EQ(port.run(device, scsiModeSense10(8), mode, 8, VARONUB_FLAG_DATA_IN), 0u);
    EXPECT_EQ(mode[3], 0x80);
}

TEST_F(VendorFlashTest, TransfersBeyondTheCapacityOrTheBufferAreRefused) {
    DeviceNode& node = plugFlash({1024, 8}, {});
    std::vector<std::uint8_t> data(4 * 512);
    // The last logical sector is (1024 - 1) * 8 - 1: the table block is not a data block.
    EXPECT_EQ(port.run(node.functionDevice, scsiRead10(1023 * 8 - 1, 1), data.data(), 512,
                       VARONUB_FLAG_DATA_IN),
              0u);
    EXPECT_EQ(port.run(node.functionDevice, scsiRead10(1023 * 8, 1), data.data(), 512,
                       VARONUB_FLAG_DATA_IN),
              2u);
    // Four sectors are asked for, but a 1024-byte buffer holds only two.
    EXPECT_EQ(
        port.run(node.functionDevice, scsiRead10(0, 4), data.data(), 1024, VARONUB_FLAG_DATA_IN),
        2u);
    std::uint8_t sense[18];
    ASSERT_EQ(port.run(node.functionDevice, scsiRequestSense(18), sense, 18, VARONUB_FLAG_DATA_IN),
              0u);
    // Sense key 5 with additional sense code 0x24, INVALID FIELD IN CDB, left by the last refusal.
    EXPECT_EQ(sense[2], 5);
    EXPECT_EQ(sense[12], 0x24);
}

TEST_F(VendorFlashTest, StalledBlockReadSetsReadSenseAndResetsThePipe) {
    DeviceNode& node = plugFlash({1024, 8}, {});
    // The block read's data stage stalls once.
    flash->faults().stallNext[kBulkInEndpoint] = 1;
    std::vector<std::uint8_t> data(512);
    EXPECT_EQ(
        port.run(node.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN),
        2u);
    EXPECT_EQ(controller.log().back().function, URB_FUNCTION_RESET_PIPE);
    std::uint8_t sense[18];
    ASSERT_EQ(port.run(node.functionDevice, scsiRequestSense(18), sense, 18, VARONUB_FLAG_DATA_IN),
              0u);
    // Sense key 3 is MEDIUM ERROR. The driver reports the stall with code 0x30 and qualifier 0x01.
    EXPECT_EQ(sense[2], 3);
    EXPECT_EQ(sense[12], 0x30);
    EXPECT_EQ(sense[13], 0x01);
    // After the pipe reset the device is usable again, and the same read succeeds.
    EXPECT_EQ(
        port.run(node.functionDevice, scsiRead10(0, 1), data.data(), 512, VARONUB_FLAG_DATA_IN),
        0u);
}

TEST_F(VendorFlashTest, DeviceInformationTypes) {
    DeviceNode& node = plugFlash({1024, 8}, {});
    void* device = node.functionDevice;
    // A header whose fields are a 16-bit capacity and a 32-bit type, followed at once by the
    // payload the call fills. The static_assert checks that there is no padding between them.
    struct Record {
        VaronUbDeviceInfo header;
        std::uint8_t payload[40];
    };
    static_assert(sizeof(VaronUbDeviceInfo) == 6);

    Record ids{{4, VARONUB_INFO_IDENTIFIERS}, {}};
    // Status 1 means success and 0 means refusal. The identifiers are two little-endian 16-bit
    // IDs, vendor then product, in 4 bytes.
    ASSERT_EQ(VaronUB_GetDeviceInfo(device, &ids.header), 1u);
    EXPECT_EQ(ids.payload[0] | ids.payload[1] << 8, kFlashVendorId);
    EXPECT_EQ(ids.payload[2] | ids.payload[3] << 8, kFlashProductId);

    Record block{{31, VARONUB_INFO_DEVICE_BLOCK}, {}};
    ASSERT_EQ(VaronUB_GetDeviceInfo(device, &block.header), 1u);
    // The device block is 31 bytes and matches the device's information block.
    EXPECT_EQ(std::memcmp(block.payload, flash->deviceInformation().data(), 31), 0);

    Record tooSmall{{30, VARONUB_INFO_DEVICE_BLOCK}, {}};
    std::memset(tooSmall.payload, 0xCC, sizeof tooSmall.payload);
    Record before = tooSmall;
    // 30 bytes is one short of the block, so the call fails and leaves the header and payload
    // exactly as they were.
    EXPECT_EQ(VaronUB_GetDeviceInfo(device, &tooSmall.header), 0u);
    EXPECT_EQ(std::memcmp(&before, &tooSmall, sizeof before), 0);

    // A payload of 1 enables the class-2 interface, and a payload of 0 disables it again.
    Record enable{{1, VARONUB_INFO_INTERFACE}, {1}};
    ASSERT_EQ(VaronUB_GetDeviceInfo(device, &enable.header), 1u);
    EXPECT_EQ(kernel.enabledInterfaces(kInterfaceClass2).size(), 1u);
    Record disable{{1, VARONUB_INFO_INTERFACE}, {0}};
    ASSERT_EQ(VaronUB_GetDeviceInfo(device, &disable.header), 1u);
    EXPECT_TRUE(kernel.enabledInterfaces(kInterfaceClass2).empty());

    // Identifiers need 4 bytes. An interface request needs a capacity above 0, and 0x8000 would be
    // negative read as a signed 16-bit number. Type 3 is unknown.
    struct Refused {
        const char* what;
        std::uint16_t capacity;
        std::uint32_t type;
    } refused[] = {{"identifiers in 3 bytes", 3, 0},
                   {"interface with capacity 0", 0, 2},
                   {"interface with a capacity negative as 16 bits", 0x8000, 2},
                   {"unknown type", 64, 3}};
    for (const auto& r : refused) {
        Record record{{r.capacity, r.type}, {1}};
        EXPECT_EQ(VaronUB_GetDeviceInfo(device, &record.header), 0u) << r.what;
    }
    // A null record pointer is refused.
    EXPECT_EQ(VaronUB_GetDeviceInfo(device, nullptr), 0u);
}

}  // namespace
}  // namespace vp::test
