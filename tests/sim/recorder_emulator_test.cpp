// The recorder emulator as a SCSI logical unit: what it stores, what it
// refuses, its persistence and its faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "demo_content.h"
#include "recorder_emulator.h"

namespace vp::sim {
namespace {

namespace fs = std::filesystem;

// Lays out a command block as the emulator reads it: opcode in byte 0, the 32-bit address
// big-endian in bytes 2..5, the 16-bit block count big-endian in bytes 7..8, and every other byte
// zero. For address 0xF601 and one block, bytes 2..5 are 00 00 F6 01 and bytes 7..8 are 00 01.
std::vector<std::uint8_t> Cdb10(std::uint8_t opcode, std::uint32_t address, std::uint16_t blocks) {
    return {opcode,
            0,
            static_cast<std::uint8_t>(address >> 24),
            static_cast<std::uint8_t>(address >> 16),
            static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(address),
            0,
            static_cast<std::uint8_t>(blocks >> 8),
            static_cast<std::uint8_t>(blocks),
            0,
            0,
            0};
}

ScsiResult Read(RecorderEmulator& recorder, std::uint32_t address, std::uint16_t blocks,
                std::vector<std::uint8_t>& out) {
    // Fills the buffer with 0xEE so bytes the emulator leaves alone stay recognisable; its size,
    // blocks times 512, is the transfer length the command offers.
    out.assign(std::size_t{blocks} * 512, 0xEE);
    // 0x28 is the standard READ(10) opcode; here the address picks a request, such as a file, the
    // directory or an erase, rather than a plain block.
    const auto cdb = Cdb10(0x28, address, blocks);
    return recorder.execute(ScsiCommand{cdb, DataDirection::In, {}, out});
}

// Sends WRITE(10) (0x2A) with a block count of size / 512 rounded down, so callers pass whole
// 512-byte blocks.
ScsiResult Write(RecorderEmulator& recorder, std::uint32_t address, const std::vector<std::uint8_t>& data) {
    const auto cdb = Cdb10(0x2A, address, static_cast<std::uint16_t>(data.size() / 512));
    return recorder.execute(ScsiCommand{cdb, DataDirection::Out, data, {}});
}

// Builds the block that opens an upload: two magic bytes, the declared stream length big-endian in
// bytes 2..5 and the mode in byte 6, with the rest zero. For a 40000-byte stream, bytes 2..5 are
// 00 00 9C 40.
std::vector<std::uint8_t> BeginBlock(std::uint32_t streamLength, std::uint8_t mode) {
    std::vector<std::uint8_t> block(512, 0);
    block[0] = 0xC1;
    block[1] = 0xB7;
    block[2] = static_cast<std::uint8_t>(streamLength >> 24);
    block[3] = static_cast<std::uint8_t>(streamLength >> 16);
    block[4] = static_cast<std::uint8_t>(streamLength >> 8);
    block[5] = static_cast<std::uint8_t>(streamLength);
    block[6] = mode;
    return block;
}

// Uploads in three writes whose low address byte is the folder: the begin block to 0xF5xx, the
// data to 0xF6xx and a zero block to 0xF7xx. A failed ASSERT in a void helper returns only from
// the helper, not from the calling test.
void Upload(RecorderEmulator& recorder, int folder, const std::vector<std::uint8_t>& stream, std::uint8_t mode) {
    ASSERT_TRUE(Write(recorder, 0xF500 + static_cast<std::uint32_t>(folder),
                      BeginBlock(static_cast<std::uint32_t>(stream.size()), mode))
                    .good);
    std::vector<std::uint8_t> padded = stream;
    // Rounds the data up to whole blocks: 40000 bytes become 79 × 512 = 40448, the last 448 zero,
    // while the begin block still declares 40000.
    padded.resize((stream.size() + 511) / 512 * 512);
    ASSERT_TRUE(Write(recorder, 0xF600 + static_cast<std::uint32_t>(folder), padded).good);
    ASSERT_TRUE(Write(recorder, 0xF700 + static_cast<std::uint32_t>(folder), std::vector<std::uint8_t>(512)).good);
}

// Gives each test its own folder under the test temporary directory and wipes what an earlier run
// left, so create and open start from nothing.
fs::path FreshFolder(const std::string& name) {
    const fs::path folder = fs::path(::testing::TempDir()) / ("rud-" + name);
    fs::remove_all(folder);
    return folder;
}

TEST(RecorderEmulator, AnswersInquiryAsTheRecorder) {
    RecorderEmulator recorder;
    std::vector<std::uint8_t> reply(36);
    const std::vector<std::uint8_t> cdb{0x12, 0, 0, 0, 36, 0};
    ASSERT_TRUE(recorder.execute(ScsiCommand{cdb, DataDirection::In, {}, reply}).good);
    // In standard INQUIRY data, byte 1 bit 7 is the removable-medium flag and byte 3 holds the
    // response data format; bytes 8..15 are the vendor identification and bytes 32..35 the product
    // revision.
    EXPECT_EQ(reply[1], 0x80);
    EXPECT_EQ(reply[3], 1);
    EXPECT_EQ(std::string(reply.begin() + 8, reply.begin() + 16), "Vortane ");
    EXPECT_EQ(std::string(reply.begin() + 32, reply.begin() + 36), "1000");

    const std::vector<std::uint8_t> shortCdb{0x12, 0, 0, 0, 8, 0};  // the allocation length caps the reply
    // With an allocation length of 8, only 8 bytes move even though the buffer offers 36.
    EXPECT_EQ(recorder.execute(ScsiCommand{shortCdb, DataDirection::In, {}, reply}).transferred, 8u);
}

TEST(RecorderEmulator, UploadedFilesStreamBackAndEraseMovesLaterFilesUp) {
    RecorderEmulator recorder;
    std::vector<std::uint8_t> first(40000), second(100, 7);
    for (std::size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<std::uint8_t>(i * 31);
    }
    // Both uploads go to folder 1, so they become its first and second files in upload order.
    Upload(recorder, 1, first, 2);
    Upload(recorder, 1, second, 3);
    ASSERT_EQ(recorder.state().folder(1).size(), 2u);
    EXPECT_EQ(recorder.state().folder(1)[0].stream, first);
    EXPECT_EQ(recorder.state().folder(1)[1].mode, 3);

    std::vector<std::uint8_t> chunk, rest;
    // The padded stream is 79 blocks; this read takes 63 of them, and the read at 0xE101 continues
    // the same stream for the other 16, after which trimming to 40000 bytes must give the upload
    // back.
    ASSERT_TRUE(Read(recorder, 0x0101, 63, chunk).good);
    ASSERT_TRUE(Read(recorder, 0xE101, 16, rest).good);
    chunk.insert(chunk.end(), rest.begin(), rest.end());
    chunk.resize(first.size());
    EXPECT_EQ(chunk, first);
    EXPECT_FALSE(Read(recorder, 0xE102, 1, rest).good);  // continues only the stream begun last

    std::vector<std::uint8_t> reply;
    // This one-block read is what erases the first file of folder 1; the checks below show the
    // second file moving into its place.
    ASSERT_TRUE(Read(recorder, 0x1101, 1, reply).good);
    ASSERT_EQ(recorder.state().folder(1).size(), 1u);
    EXPECT_EQ(recorder.state().folder(1)[0].stream, second);  // A002 became A001
}

TEST(RecorderEmulator, OtherFilesKeepTheirInformationBlockAsTheFirstBlock) {
    RecorderEmulator recorder;
    // The declared 515 is one 512-byte block plus three bytes; byte 34 is set so the read-back
    // proves the begin block is stored as sent.
    std::vector<std::uint8_t> block = BeginBlock(512 + 3, 1);
    block[34] = 'x';
    ASSERT_TRUE(Write(recorder, 0xF505, block).good);
    std::vector<std::uint8_t> data(512, 0);
    data[0] = 'a';
    data[1] = 'b';
    data[2] = 'c';
    ASSERT_TRUE(Write(recorder, 0xF605, data).good);
    ASSERT_TRUE(Write(recorder, 0xF705, data).good);
    std::vector<std::uint8_t> info;
    // The first block of file 1 in folder 5 comes back as the begin block itself, and the stored
    // stream has exactly the declared 515 bytes.
    ASSERT_TRUE(Read(recorder, 0x0501, 1, info).good);
    EXPECT_EQ(info, block);
    EXPECT_EQ(recorder.state().folder(5)[0].stream.size(), 515u);
}

TEST(RecorderEmulator, RefusesWhatTheRecorderCannotTake) {
    RecorderState state;
    // A capacity of 4096 bytes makes a 5000-byte stream too big, and otherPresent false makes
    // folder 5 refuse uploads.
    state.capacity = 4096;
    state.otherPresent = false;
    RecorderEmulator recorder(state);
    std::vector<std::uint8_t> reply;
    EXPECT_FALSE(Write(recorder, 0xF501, BeginBlock(5000, 1)).good);   // more than the free space
    EXPECT_FALSE(Write(recorder, 0xF505, BeginBlock(600, 1)).good);    // no Other area
    EXPECT_FALSE(Write(recorder, 0xF601, std::vector<std::uint8_t>(512)).good);  // data without a begin
    EXPECT_FALSE(Read(recorder, 0x0101, 1, reply).good);  // no such file
    EXPECT_FALSE(Read(recorder, 0x1234, 1, reply).good);  // no such request
    std::vector<std::uint8_t> noMagic(512, 0);
    // A block without the two magic bytes is refused as a begin block.
    EXPECT_FALSE(Write(recorder, 0xF501, noMagic).good);

    // Places a locked 10-byte file straight into the state, without an upload, to try the erase
    // rules on it.
    recorder.state().folder(1).push_back(StoredFile{1, true, std::vector<std::uint8_t>(10), {}});
    EXPECT_FALSE(Read(recorder, 0x1101, 1, reply).good);  // a locked recording stays
    EXPECT_EQ(recorder.state().folder(1).size(), 1u);
    // Low byte 00 erases the whole folder, locked files included.
    EXPECT_TRUE(Read(recorder, 0x1100, 1, reply).good);  // the whole folder goes
    EXPECT_TRUE(recorder.state().folder(1).empty());
}

TEST(RecorderEmulator, FlashImagesAreCheckedAndTheFlashEndFormats) {
    RecorderEmulator recorder;
    AddDemoContent(recorder.state());
    // The header carries the magic bytes and, per the comment below, the image checksum in bytes
    // 2..3; the 0x1F in byte 7 shows up as 0x001F0000 in the recorded target address.
    std::vector<std::uint8_t> header(512, 0);
    header[0] = 0xC1;
    header[1] = 0xB7;
    header[2] = 0x44;  // checksum 0x444C of 12 34 56 78
    header[3] = 0x4C;
    header[5] = 4;
    header[7] = 0x1F;
    std::vector<std::uint8_t> image(512, 0);
    image[0] = 0x12;
    image[1] = 0x34;
    image[2] = 0x56;
    image[3] = 0x78;
    ASSERT_TRUE(Write(recorder, 0xF900, header).good);
    // The image goes to 0xFF00 plus the slot number its header used at 0xF900, and is accepted
    // only if its checksum matches.
    ASSERT_TRUE(Write(recorder, 0xFF00, image).good);
    EXPECT_EQ(recorder.flashImages().at(0).targetAddress, 0x001F0000u);

    image[3] = 0x79;  // a damaged image is refused
    // The same header goes into slot 1, so only the changed image byte makes the next write fail.
    ASSERT_TRUE(Write(recorder, 0xF901, header).good);
    EXPECT_FALSE(Write(recorder, 0xFF01, image).good);

    // Writing to 0xFFFF formats: every file is removed and formatCount counts one format.
    ASSERT_TRUE(Write(recorder, 0xFFFF, std::vector<std::uint8_t>(512)).good);
    EXPECT_EQ(recorder.state().totalFiles(), 0);
    EXPECT_EQ(recorder.formatCount(), 1);
}

TEST(RecorderEmulator, StateSurvivesReopeningAndEditsFromElsewhereAreSeen) {
    const fs::path folder = FreshFolder("persist");
    RecorderState state;
    AddDemoContent(state);
    std::string error;
    // create writes the state into a new folder; a second create on that folder fails rather than
    // overwrite it.
    ASSERT_TRUE(RecorderEmulator::create(folder, state, error)) << error;
    EXPECT_FALSE(RecorderEmulator::create(folder, state, error));  // never over an existing recorder

    auto first = RecorderEmulator::open(folder, error);
    ASSERT_TRUE(first) << error;
    // The upload through first reaches disk, since second, opened afterwards, already sees it.
    Upload(*first, 3, std::vector<std::uint8_t>(1000, 9), 1);
    auto second = RecorderEmulator::open(folder, error);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->state().totalFiles(), state.totalFiles() + 1);
    EXPECT_EQ(second->state().folder(3)[0].stream, std::vector<std::uint8_t>(1000, 9));

    // A second process (rud-sim lock) changes the recorder; the next directory read shows it.
    second->state().folder(3)[0].locked = true;
    // persist writes second's state to disk; first keeps its in-memory copy until its next
    // directory read.
    ASSERT_TRUE(second->persist());
    std::vector<std::uint8_t> directory;
    // Reading the directory (0xFF00, four blocks) makes first reload from disk, which is how it
    // sees the lock set through second.
    ASSERT_TRUE(Read(*first, 0xFF00, 4, directory).good);
    EXPECT_TRUE(first->state().folder(3)[0].locked);
    // Erased streams leave no blob behind.
    ASSERT_TRUE(Read(*first, 0x1300, 1, directory).good);
    std::size_t blobs = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder / "blobs")) {
        ++blobs;
    }
    EXPECT_EQ(blobs, static_cast<std::size_t>(state.totalFiles()));
}

TEST(RecorderEmulator, DamagedFolderIsReportedNotTrusted) {
    const fs::path folder = FreshFolder("damaged");
    std::string error;
    // A folder that was never created fails to open, and the message points at the init command.
    EXPECT_FALSE(RecorderEmulator::open(folder, error));
    EXPECT_NE(error.find("rud-sim init"), std::string::npos);

    fs::create_directories(folder);
    std::ofstream(folder / "manifest") << "rud-sim-recorder 1\nfile 9 1 unlocked ../../etc/passwd\n";
    // One bad manifest line rejects the whole folder, and the error names it as manifest:2.
    EXPECT_FALSE(RecorderEmulator::open(folder, error));
    EXPECT_NE(error.find("manifest:2"), std::string::npos);
}

TEST(RecorderEmulator, FaultsFromCodeAndFromTheFaultsFile) {
    RecorderEmulator recorder;
    std::vector<std::uint8_t> reply;
    recorder.faults().failRequest = 2;
    EXPECT_TRUE(Read(recorder, 0xFF00, 4, reply).good);
    // The second request fails and the third succeeds, so the fault fires once.
    EXPECT_FALSE(Read(recorder, 0xFF00, 4, reply).good);
    EXPECT_TRUE(Read(recorder, 0xFF00, 4, reply).good);  // once only

    // One more request gets through; after that the emulator answers as if the medium were gone
    // and stays unplugged.
    recorder.faults().unplugAfter = 1;
    EXPECT_TRUE(Read(recorder, 0xFF00, 4, reply).good);
    const ScsiResult gone = Read(recorder, 0xFF00, 4, reply);
    EXPECT_FALSE(gone.good);
    // Fixed-format sense data: byte 2 holds sense key 0x02 (NOT READY), byte 12 the additional
    // sense code 0x3A (MEDIUM NOT PRESENT).
    EXPECT_EQ(gone.sense[2], 0x02);
    EXPECT_EQ(gone.sense[12], 0x3A);
    EXPECT_FALSE(recorder.plugged());

    const fs::path folder = FreshFolder("faults");
    std::string error;
    ASSERT_TRUE(RecorderEmulator::create(folder, RecorderState{}, error));
    std::ofstream(folder / "faults") << "fail-address 0xF601\ncorrupt-signature\nbogus 1\n";
    auto faulty = RecorderEmulator::open(folder, error);
    ASSERT_TRUE(faulty);
    // The unknown keyword is reported through error, but open still succeeds and applies the lines
    // it knows.
    EXPECT_NE(error.find("bogus"), std::string::npos);
    EXPECT_TRUE(faulty->faults().failAddresses.contains(0xF601));
    ASSERT_TRUE(Read(*faulty, 0xFF00, 4, reply).good);
    // corrupt-signature alters the directory, so its first byte no longer reads 0xC1.
    EXPECT_NE(reply[0], 0xC1);
}

}  // namespace
}  // namespace vp::sim
