// The transport on every system class and both delivery paths, through the
// simulated host.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "dar_commands.h"
#include "recorder_rig.h"

namespace vp::device {
namespace {

using testing::RecorderRig;

// Packs a 6-byte parameter block in host byte order: a 4-byte device address, then a 2-byte block
// count.
std::array<std::uint8_t, 6> ReadParams(std::uint32_t address, std::uint16_t count) {
    std::array<std::uint8_t, 6> params{};
    std::memcpy(params.data(), &address, 4);
    std::memcpy(params.data() + 4, &count, 2);
    return params;
}

// Asks for 4 blocks at the directory address. That is the 2048 bytes of one directory image, so
// the buffer must hold at least 2048 bytes.
bool ReadDirectoryBytes(std::vector<std::uint8_t>& buffer, int& transferred) {
    const auto params = ReadParams(DAR_ADDR_DIRECTORY, 4);
    return DarSendCommand(DarHostIndex(), kScsiRead10, params.data(), 6, buffer.data(),
                          static_cast<int>(buffer.size()), &transferred, 0);
}

// On the Win9x platform, version 4.10 maps to WIN98, 4.90 to WINME and 4.11 to unsupported, while
// major version 5 maps to NT5 on either platform. On NT, any version below 5, 3.51 included, maps
// to NT4. A failed query keeps the class the classifier starts from.
TEST(OsClassification, VersionRecordsGiveTheirClass) {
    struct Case {
        std::optional<OsVersionInfo> version;
        OsClass expected;
    };
    const Case cases[] = {
        {SimulatedScsiHost::Windows95(), OS_UNSUPPORTED},
        {SimulatedScsiHost::Windows98(), OS_WIN98},
        {SimulatedScsiHost::WindowsMe(), OS_WINME},
        {SimulatedScsiHost::WindowsNt4(), OS_NT4},
        {OsVersionInfo{kPlatformNt, 3, 51}, OS_NT4},
        {SimulatedScsiHost::Windows2000(), OS_NT5},
        {SimulatedScsiHost::WindowsXp(), OS_NT5},
        {OsVersionInfo{kPlatformWin9x, 5, 0}, OS_NT5},
        {OsVersionInfo{kPlatformWin9x, 4, 11}, OS_UNSUPPORTED},
        {std::nullopt, OS_WIN98},  // the query failed: the starting class stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyOs(c.version), c.expected);
    }
}

TEST(RecorderMatch, VendorAndRevisionRule) {
    struct Case {
        const char* vendor;
        const char* revision;
        bool matches;
    };
    // The vendor field sits at INQUIRY offset 8 and the revision at 32. "Vortane " and "QMV     "
    // match with these revisions, "Voice   " only with "1000", and a one-character change in the
    // vendor fails.
    const Case cases[] = {
        {"Vortane ", "1000", true}, {"Voice   ", "1000", true},  {"Voice   ", "1001", false},
        {"QMV     ", "9999", true}, {"Vortane_", "1000", false},  {"ATA     ", "1000", false},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, 36> reply{};
        // The product bytes between vendor and revision are padded with spaces, so only the vendor
        // and revision differ from case to case.
        std::memset(reply.data() + 8, ' ', 28);
        std::memcpy(reply.data() + 8, c.vendor, std::strlen(c.vendor));
        std::memcpy(reply.data() + 32, c.revision, 4);
        EXPECT_EQ(IsRecorderInquiry(reply), c.matches) << c.vendor << "/" << c.revision;
    }
}

struct SystemCase {
    const char* name;
    OsVersionInfo version;
    bool aspi;
};

// Runs the same discovery and read on each Windows version. The aspi flag picks which layout of
// the rig is used.
class EverySystem : public ::testing::TestWithParam<SystemCase> {};

// On each supported system the recorder is found among other disks, a
// directory read reaches it and nothing else, and no drive handle stays open.
TEST_P(EverySystem, FindsTheRecorderAndReadsItsDirectory) {
    RecorderRig rig;
    if (GetParam().aspi) {
        rig.useWin98WithRecorderAt1_2();
    } else {
        rig.useNtWithRecorderOnDrive2();
    }
    // This overrides the version the chosen layout set, so each parameter's own version record is
    // the one that gets classified.
    rig.host->setOsVersion(GetParam().version);

    ASSERT_TRUE(DarOpenDevice("Vortane "));
    ScsiTransport* transport = DarTransport();
    if (GetParam().aspi) {
        EXPECT_EQ(transport->aspiAdapter(), 1);
        EXPECT_EQ(transport->aspiTarget(), 2);
    } else {
        // PhysicalDrive3 opens first and takes slot 0, so the recorder on PhysicalDrive2 is at
        // position 1.
        EXPECT_EQ(transport->drivePosition(), 1);  // slot 0 is PhysicalDrive3
        EXPECT_EQ(transport->ptPathId(), 0);
        EXPECT_EQ(transport->ptTargetId(), 0);
    }

    std::vector<std::uint8_t> buffer(2048);
    int transferred = -1;
    ASSERT_TRUE(ReadDirectoryBytes(buffer, transferred));
    EXPECT_EQ(transferred, 2048);
    const auto expected = rig.recorder->directoryImage();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
    // The other disk gets no block commands and no drive handle stays open, which shows the read
    // went only to the recorder.
    EXPECT_EQ(rig.otherDisk->blockCommands(), 0);
    EXPECT_EQ(rig.host->openDriveHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Transport, EverySystem,
                         ::testing::Values(SystemCase{"Win98", SimulatedScsiHost::Windows98(), true},
                                           SystemCase{"WinMe", SimulatedScsiHost::WindowsMe(), true},
                                           SystemCase{"NT4", SimulatedScsiHost::WindowsNt4(), false},
                                           SystemCase{"Win2000", SimulatedScsiHost::Windows2000(), false},
                                           SystemCase{"WinXP", SimulatedScsiHost::WindowsXp(), false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Transport, Windows95FindsNothingAndSendsNothing) {
    RecorderRig rig;
    rig.useWin98WithRecorderAt1_2();
    rig.host->setOsVersion(SimulatedScsiHost::Windows95());
    EXPECT_FALSE(DarOpenDevice("Vortane "));
    // An unsupported class makes the read fail before anything is sent. transferred is reset to 0,
    // and neither the recorder nor ASPI sees a call.
    EXPECT_EQ(DarTransport()->osClass(), OS_UNSUPPORTED);
    std::vector<std::uint8_t> buffer(2048);
    int transferred = -1;
    EXPECT_FALSE(ReadDirectoryBytes(buffer, transferred));
    EXPECT_EQ(transferred, 0);
    EXPECT_EQ(rig.recorder->requestCount(), 0u);
    EXPECT_EQ(rig.host->aspiCalls(), 0);
}

TEST(Transport, AspiCompletionSignalledLaterIsWaitedFor) {
    RecorderRig rig;
    rig.useWin98WithRecorderAt1_2();
    // The ASPI request completes only after it is sent. A read that did not wait would not find
    // the signature byte in the buffer.
    rig.host->setAspiCompletesLater(true);
    ASSERT_TRUE(DarOpenDevice("Vortane "));
    std::vector<std::uint8_t> buffer(2048);
    int transferred = 0;
    EXPECT_TRUE(ReadDirectoryBytes(buffer, transferred));
    EXPECT_EQ(buffer[0], 0xC1);
}

// Every opened drive is probed, even after the recorder is found, so all three names appear,
// highest number first.
TEST(Transport, PhysicalDrivesAreTriedFromTheHighestNumberDown) {
    RecorderRig rig;
    rig.useNtWithRecorderOnDrive2();
    ASSERT_TRUE(DarOpenDevice("Vortane "));
    const std::vector<std::string> expected{"\\\\.\\PhysicalDrive3", "\\\\.\\PhysicalDrive2",
                                            "\\\\.\\PhysicalDrive1"};
    EXPECT_EQ(rig.host->openAttempts(), expected);
}

// Positions count only the drives that opened. With PhysicalDrive2 absent, the recorder on
// PhysicalDrive1 takes position 1.
TEST(Transport, ADriveThatDoesNotOpenLeavesItsSlotToTheNext) {
    RecorderRig rig;
    rig.host->setFixedLetters(3);
    rig.host->setPhysicalDrive(3, rig.plainDrive());
    rig.host->setPhysicalDrive(1, rig.recorderDrive());  // PhysicalDrive2 does not open
    ASSERT_TRUE(DarOpenDevice("Vortane "));
    EXPECT_EQ(DarTransport()->drivePosition(), 1);
}

// With twelve fixed letters the first name tried is PhysicalDrive13. The removable Z and the
// character past Z add nothing to that number. No recorder is found, and every handle opened is
// closed again.
TEST(Transport, TwelveLettersGiveTwoDigitDriveNumbers) {
    RecorderRig rig;
    rig.host->setFixedLetters(12);
    rig.host->setDriveType('Z', DriveType::Removable);
    rig.host->setDriveType('[', DriveType::Fixed);  // the probe past Z: never counts
    EXPECT_FALSE(DarOpenDevice("Vortane "));
    ASSERT_FALSE(rig.host->openAttempts().empty());
    EXPECT_EQ(rig.host->openAttempts().front(), "\\\\.\\PhysicalDrive13");
    EXPECT_EQ(rig.host->openAttempts().back(), "\\\\.\\PhysicalDrive1");
    EXPECT_EQ(rig.host->openDriveHandles(), 0);
}

// 2047 bytes cannot hold 4 blocks, so the read is refused before it is sent. The emulator's
// request count rises only by the exact-size read.
TEST(Transport, ReadMustFitTheCallersBuffer) {
    RecorderRig rig;
    rig.useNtWithRecorderOnDrive2();
    ASSERT_TRUE(DarOpenDevice("Vortane "));
    const std::uint64_t before = rig.recorder->requestCount();
    std::vector<std::uint8_t> exact(2048);
    std::vector<std::uint8_t> small(2047);
    int transferred = -1;
    EXPECT_TRUE(ReadDirectoryBytes(exact, transferred));
    EXPECT_FALSE(ReadDirectoryBytes(small, transferred));
    EXPECT_EQ(transferred, 0);
    EXPECT_EQ(rig.recorder->requestCount(), before + 1);  // the refused read sent nothing
}

// With no recorder found, the unset ASPI address points at adapter 0 target 0, where a plain disk
// sits. The read must still fail without sending it a block command.
TEST(Transport, NoCommandReachesADiskBeforeTheRecorderIsIdentified) {
    RecorderRig rig;
    rig.host->setOsVersion(SimulatedScsiHost::Windows98());
    rig.host->setAspiTarget(0, 0, rig.plainDrive());  // where the unset address points
    EXPECT_FALSE(DarOpenDevice("Vortane "));
    std::vector<std::uint8_t> buffer(2048);
    int transferred = -1;
    EXPECT_FALSE(ReadDirectoryBytes(buffer, transferred));
    EXPECT_EQ(rig.otherDisk->blockCommands(), 0);
}

// A disk that stops opening between commands shifts the slot positions; the
// command must fail rather than go to the disk now in the recorder's slot.
TEST(Transport, ShiftedSlotsNeverSendToAnotherDisk) {
    // Removing PhysicalDrive3 after discovery moves PhysicalDrive1 into position 1. The read must
    // fail, not reach that disk.
    RecorderRig rig;
    rig.useNtWithRecorderOnDrive2();
    ASSERT_TRUE(DarOpenDevice("Vortane "));
    rig.host->removePhysicalDrive(3);
    std::vector<std::uint8_t> buffer(2048);
    int transferred = -1;
    EXPECT_FALSE(ReadDirectoryBytes(buffer, transferred));
    EXPECT_EQ(rig.otherDisk->blockCommands(), 0);
    EXPECT_EQ(rig.host->openDriveHandles(), 0);
}

TEST(Transport, AspiFailureCarriesTheSenseCode) {
    RecorderRig rig;
    rig.useWin98WithRecorderAt1_2();
    ASSERT_TRUE(DarOpenDevice("Vortane "));
    // The disk stays attached but answers "medium not present".
    rig.host->setAspiTarget(1, 2, SimulatedDrive{rig.recorder, std::nullopt, nullptr});
    rig.recorder->setPlugged(false);
    std::vector<std::uint8_t> buffer(2048);
    int transferred = -1;
    EXPECT_FALSE(ReadDirectoryBytes(buffer, transferred));
    EXPECT_EQ(transferred, 0);
    // The error packs sense key 0x02, additional sense code 0x3A and qualifier 0x00 as key<<16 |
    // code<<8 | qualifier.
    EXPECT_EQ(DarTransport()->lastError(), 0x023A00u);
}

TEST(Transport, PassThroughFailureWithoutSenseIsStillAFailure) {
    RecorderRig rig;
    rig.useNtWithRecorderOnDrive2();
    ASSERT_TRUE(DarOpenDevice("Vortane "));
    rig.recorder->faults().failAddresses.insert(DAR_ADDR_DIRECTORY);
    std::vector<std::uint8_t> buffer(2048);
    int transferred = -1;
    EXPECT_FALSE(ReadDirectoryBytes(buffer, transferred));  // READ(10) asks for no sense data
    // Because the failed READ(10) asked for no sense data, the error stays 0, yet the call still
    // reports failure.
    EXPECT_EQ(DarTransport()->lastError(), 0u);
    EXPECT_EQ(transferred, 0);

    rig.recorder->faults().failRequest = 1;  // INQUIRY asks for sense data
    std::array<std::uint8_t, 36> inquiry{};
    EXPECT_FALSE(DarInquiry(inquiry, transferred));
    // The INQUIRY failure brings sense key 0x04 and code 0x44 into the error, and its handle is
    // closed afterwards.
    EXPECT_EQ(DarTransport()->lastError(), 0x044400u);
    EXPECT_EQ(rig.host->openDriveHandles(), 0);
}

TEST(Transport, RefusesWhatItCannotSendSafely) {
    // With no transport installed, any command is refused.
    EXPECT_FALSE(DarSendCommand(0, kScsiInquiry, nullptr, 0, nullptr, 0, nullptr, 0));  // no transport

    RecorderRig rig;
    rig.useNtWithRecorderOnDrive2();
    ASSERT_TRUE(DarOpenDevice("Vortane "));
    const std::uint64_t before = rig.recorder->requestCount();
    std::vector<std::uint8_t> block(6 + 512);
    const std::uint32_t address = 0xF501;
    const std::uint16_t one = 1;
    std::memcpy(block.data(), &address, 4);
    std::memcpy(block.data() + 4, &one, 2);
    // A write whose data would run past the caller's parameter block.
    EXPECT_FALSE(DarSendCommand(0, kScsiWrite10, block.data(), 6 + 511, nullptr, 0, nullptr, 0));
    // A code the application never issues.
    EXPECT_FALSE(DarSendCommand(0, 0x25, nullptr, 0, block.data(), 8, nullptr, 0));
    // A read larger than one pass-through request holds.
    std::vector<std::uint8_t> big(121 * 512);
    // 121 blocks of 512 bytes exceed one pass-through request. The requestCount check below shows
    // that none of the three refused commands reached the recorder.
    const auto params = ReadParams(0x0101, 121);
    int transferred = -1;
    EXPECT_FALSE(DarSendCommand(0, kScsiRead10, params.data(), 6, big.data(), static_cast<int>(big.size()),
                                &transferred, 0));
    EXPECT_EQ(rig.recorder->requestCount(), before);
}

TEST(Transport, UnpluggedRecorderIsNotFoundAgain) {
    RecorderRig rig;
    rig.useNtWithRecorderOnDrive2();
    ASSERT_TRUE(DarOpenDevice("Vortane "));
    rig.recorder->setPlugged(false);
    // An unplugged recorder is not found by a new open, and plugging it back in makes it found
    // again. Closing then removes the transport.
    EXPECT_FALSE(DarOpenDevice("Vortane "));
    rig.recorder->setPlugged(true);
    EXPECT_TRUE(DarOpenDevice("Vortane "));
    EXPECT_TRUE(DarCloseDevice());
    EXPECT_EQ(DarTransport(), nullptr);
}

}  // namespace
}  // namespace vp::device
