// The directory reply turned into the folder table, including replies a
// faulty or hostile device could send.
#include <gtest/gtest.h>

#include <vector>

#include "demo_content.h"
#include "platform/system_language.h"
#include "recorder_rig.h"
#include "recorder_session.h"

namespace vp::device {
namespace {

using testing::RecorderRig;

// Collects what the session reports, keeping every directory error in order and only the latest
// free-space text, so a test can check both how many errors arrived and what the last free-space
// line said.
struct RecordingListener : DirectoryListener {
    std::vector<std::string> errors;
    std::string freeSpace;
    void showDirectoryError(const std::string& text) override { errors.push_back(text); }
    void setFreeSpaceText(const std::string& text) override { freeSpace = text; }
};

// A directory image: signature, folder count byte, counts A..Other, free space, records.
std::vector<std::uint8_t> Directory(std::uint8_t folderCount, std::array<std::uint8_t, 5> counts,
                                    std::array<std::uint8_t, 4> free, std::vector<std::uint8_t> records) {
    // The image is a full 2048-byte reply, zero-filled, so any byte not set below reads as zero.
    // The folder count goes at offset 5, the counts for A..Other at 6..10, the free space at
    // 12..15 and the records from 16 on. That leaves (2048 - 16) / 4 = 508 four-byte records.
    std::vector<std::uint8_t> d(2048, 0);
    // Offsets 0..3 form the signature the parser checks. Changing offset 3 alone is enough to make
    // a reply invalid, as InvalidRepliesGiveAnEmptyTable shows.
    d[0] = 0xC1;
    d[1] = 0xB7;
    d[2] = 0x0A;
    d[3] = 0x01;
    d[5] = folderCount;
    std::copy(counts.begin(), counts.end(), d.begin() + 6);
    std::copy(free.begin(), free.end(), d.begin() + 12);
    std::copy(records.begin(), records.end(), d.begin() + 16);
    return d;
}

TEST(Directory, RecordBitsGiveFolderLockAndMode) {
    // Free space {0,0,0x10,0} reads big-endian as 0x1000 = 4096. The length is the three bytes
    // after each record's first byte, big-endian: 00 04 B0 is 1200 and 01 00 00 is 65536. 0x32 and
    // 0x22 differ only in bit 4, which the assertions below read as unlocked versus locked.
    const auto reply = Directory(5, {3, 0, 0, 0, 0}, {0, 0, 0x10, 0},
                                 {0x32, 0, 0x04, 0xB0, 0x22, 0x01, 0x00, 0x00, 0x2A, 0, 0, 9});
    const FolderTable table = ParseDirectory(reply, true, 2048);
    ASSERT_TRUE(table.directoryValid);
    EXPECT_EQ(table.freeSpace, 4096);
    EXPECT_EQ(table.count(1), 3);
    EXPECT_EQ(table.totalFiles, 3u);
    EXPECT_EQ(table.slots[0].count, 3);
    const FolderEntry* unlocked = table.entry(1, 1);
    EXPECT_EQ(unlocked->mode, 2);
    EXPECT_FALSE(unlocked->locked);
    EXPECT_EQ(unlocked->length, 1200);
    EXPECT_TRUE(table.entry(1, 2)->locked);
    EXPECT_EQ(table.entry(1, 2)->length, 65536);
    EXPECT_TRUE(table.entry(1, 3)->locked);  // bit 3 is not interpreted: 0x2A reads as 0x22
    EXPECT_EQ(table.entry(1, 3)->mode, 2);
}

// A folder count of 4 leaves out the Other area, so its count byte 7 is ignored and only A and B
// add to the total.
TEST(Directory, NoOtherAreaWhenTheFolderCountIsFour) {
    const auto reply = Directory(4, {1, 1, 0, 0, 7}, {0, 0, 0, 0}, {0x31, 0, 0, 1, 0x51, 0, 0, 2});
    const FolderTable table = ParseDirectory(reply, true, 2048);
    EXPECT_FALSE(table.otherPresent);
    EXPECT_EQ(table.count(5), 0);
    EXPECT_EQ(table.totalFiles, 2u);
}

// Folder A's first slot holds a B record (0x51). That slot is left with the unknown mode and zero
// length but still uses up the record, so the next record, 0x33 with length 7, lands in slot 2.
TEST(Directory, RecordOfAnotherFolderLeavesItsEntryEmptyAndIsConsumed) {
    const auto reply = Directory(5, {2, 0, 0, 0, 0}, {0, 0, 0, 0}, {0x51, 0, 0, 5, 0x33, 0, 0, 7});
    const FolderTable table = ParseDirectory(reply, true, 2048);
    EXPECT_EQ(table.entry(1, 1)->mode, kUnknownMode);
    EXPECT_EQ(table.entry(1, 1)->length, 0);
    EXPECT_EQ(table.entry(1, 2)->mode, 3);
    EXPECT_EQ(table.entry(1, 2)->length, 7);
}

TEST(Directory, FreeSpaceText) {
    struct Case {
        std::array<std::uint8_t, 4> bytes;
        const char* text;
    };
    // 0x05FF is 1535 bytes, which truncates to 1 KB. 0x00200000 is 2097152 bytes, which is 2048
    // KB. A set top bit makes the 32-bit value negative, which is shown as 0.
    const Case cases[] = {
        {{0x80, 0, 0, 0}, "Free space: 0 KB"},  // negative counts as 0
        {{0, 0, 0x05, 0xFF}, "Free space: 1 KB"},
        {{0, 0x20, 0, 0}, "Free space: 2048 KB"},
    };
    for (const Case& c : cases) {
        const FolderTable table = ParseDirectory(Directory(5, {}, c.bytes, {}), true, 2048);
        EXPECT_EQ(FreeSpaceText(table.freeSpace), c.text);
    }
    // The language is a process-wide setting, so it is put back to English before the test ends to
    // keep the tests that follow on English text.
    SetSystemLanguage(kLanguageJapanese);
    EXPECT_EQ(FreeSpaceText(1535), "メモリ空き容量: 1 KB");
    SetSystemLanguage(kLanguageEnglish);
}

TEST(Directory, InvalidRepliesGiveAnEmptyTable) {
    auto wrongSignature = Directory(5, {1, 0, 0, 0, 0}, {0, 0, 4, 0}, {0x31, 0, 0, 1});
    wrongSignature[3] = 0x02;
    EXPECT_FALSE(ParseDirectory(wrongSignature, true, 2048).directoryValid);
    const auto good = Directory(5, {1, 0, 0, 0, 0}, {0, 0, 4, 0}, {0x31, 0, 0, 1});
    // The same valid image is rejected when the transfer length is zero or the request failed.
    // Only the length and the success flag decide this, not the bytes.
    EXPECT_FALSE(ParseDirectory(good, true, 0).directoryValid);   // nothing arrived
    EXPECT_FALSE(ParseDirectory(good, false, 2048).directoryValid);  // the request failed
    // An 8-byte reply cannot hold the free-space field at 12..15, so it must be rejected rather
    // than read past its end.
    EXPECT_FALSE(ParseDirectory(std::span(good).first(8), true, 8).directoryValid);
    // A rejected reply gives counts of zero, not counts read from the unchecked bytes.
    EXPECT_EQ(ParseDirectory(wrongSignature, true, 2048).count(1), 0);
}

// Counts beyond 100 a folder or beyond the 508 records the buffer holds are
// never read past those bounds, and the following folders stay aligned.
TEST(Directory, OversizedCountsStayInsideTheBounds) {
    std::vector<std::uint8_t> records;
    for (int i = 0; i < 120; ++i) {
        records.insert(records.end(), {0x31, 0, 0, 1});  // A
    }
    records.insert(records.end(), {0x52, 0, 0, 2});  // B
    const FolderTable table = ParseDirectory(Directory(5, {120, 1, 0, 0, 0}, {}, records), true, 2048);
    // Only the first 100 A records are kept. The other 20 are still skipped, so B's record is read
    // from position 120 and keeps mode 2.
    EXPECT_EQ(table.count(1), 100);
    EXPECT_EQ(table.count(2), 1);
    EXPECT_EQ(table.entry(2, 1)->mode, 2);

    const FolderTable full = ParseDirectory(Directory(5, {255, 255, 255, 255, 255}, {}, {}), true, 2048);
    // With every count at 255, A takes 255 of the 508 records and keeps 100. B takes the 253 left
    // and keeps 100. C finds the buffer used up.
    EXPECT_EQ(full.count(1), 100);  // 255 records consumed
    EXPECT_EQ(full.count(2), 100);  // the 253 left consumed
    EXPECT_EQ(full.count(3), 0);    // nothing left in the buffer
    const FolderTable past = ParseDirectory(Directory(5, {120, 120, 120, 120, 50}, {}, {}), true, 2048);
    // Four folders at 120 each use 480 records, so the Other area gets the last 28 records, and an
    // entry past its count is null.
    EXPECT_EQ(past.count(5), 28);  // only 508 records fit: 480 + 28
    EXPECT_EQ(past.entry(5, 101), nullptr);
}

TEST(Directory, ErrorTextShowsTheFirstEighteenBytes) {
    std::vector<std::uint8_t> reply(2048, 0);
    for (int i = 0; i < 18; ++i) {
        reply[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xA0 + i);
    }
    // The first 18 bytes are printed as hex, two bytes to a group, each group followed by a space:
    // nine groups for 18 bytes.
    EXPECT_EQ(DirectoryErrorText(reply),
              "RUD error.\r\n\r\nA0A1 A2A3 A4A5 A6A7 A8A9 AAAB ACAD AEAF B0B1 ");
}

// This is an end-to-end run against the emulator, with the demo files and a 1 MiB capacity. Each
// parsed count, mode, lock flag and length must match what the emulator stores.
TEST(RecorderSessionTest, ReadsTheEmulatorsDirectory) {
    RecorderRig rig;
    rig.useNtWithRecorderOnDrive2();
    sim::AddDemoContent(rig.recorder->state());
    rig.recorder->state().capacity = 1 << 20;
    ASSERT_TRUE(DarOpenDevice("Vortane "));
    RecordingListener listener;
    RecorderSession session(&listener);
    session.connected = true;
    ASSERT_TRUE(session.readDirectory());
    const auto& state = rig.recorder->state();
    for (int f = 1; f <= 5; ++f) {
        ASSERT_EQ(session.table.count(f), static_cast<int>(state.folder(f).size()));
        for (int n = 1; n <= session.table.count(f); ++n) {
            const auto& stored = state.folder(f)[static_cast<std::size_t>(n - 1)];
            EXPECT_EQ(session.table.entry(f, n)->mode, stored.mode);
            EXPECT_EQ(session.table.entry(f, n)->locked, stored.locked);
            EXPECT_EQ(session.table.entry(f, n)->length, static_cast<std::int32_t>(stored.stream.size()));
        }
    }
    EXPECT_EQ(session.table.freeSpace, state.freeSpace());
    EXPECT_EQ(listener.freeSpace, "Free space: " + std::to_string(state.freeSpace() / 1024) + " KB");
    EXPECT_TRUE(listener.errors.empty());
    EXPECT_EQ(session.lastBuffer.length, 2048);

    // Index 1 fills the name of the first entry in folder 5. Indexes 0 and 101 fall outside
    // 1..100, and the calls must return without reading anything.
    session.readOtherInformation(1);
    EXPECT_EQ(session.table.entry(5, 1)->name, "Welcome.txt");
    session.readOtherInformation(0);  // outside 1..100: nothing read
    session.readOtherInformation(101);
}

TEST(RecorderSessionTest, BadDirectoryIsReportedOnlyWhileConnected) {
    RecorderRig rig;
    rig.useNtWithRecorderOnDrive2();
    rig.recorder->faults().corruptSignature = true;
    ASSERT_TRUE(DarOpenDevice("Vortane "));
    RecordingListener listener;
    RecorderSession session(&listener);
    session.connected = true;
    // The corrupted signature shows up in the error text's first groups. Free space still gets its
    // text, which is zero.
    EXPECT_FALSE(session.readDirectory());
    ASSERT_EQ(listener.errors.size(), 1u);
    EXPECT_TRUE(listener.errors[0].starts_with("RUD error.\r\n\r\nDEAD 0A01 "));
    EXPECT_EQ(listener.freeSpace, "Free space: 0 KB");

    // Once disconnected and with the device closed, a failing read must not raise another error,
    // but it still leaves an empty table.
    session.connected = false;
    DarCloseDevice();
    EXPECT_FALSE(session.readDirectory());
    EXPECT_EQ(listener.errors.size(), 1u);
    EXPECT_EQ(session.table.totalFiles, 0u);
}

}  // namespace
}  // namespace vp::device
