// Reserved addresses, stream chunk arithmetic and the requests as the
// recorder receives them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dar_commands.h"
#include "demo_content.h"
#include "diagnostic_dump.h"
#include "file_info_block.h"
#include "recorder_rig.h"

namespace vp::device {
namespace {

using testing::RecorderRig;

// File addresses are the folder in the high byte and the file number in the low byte: folder 4,
// file 100 is 0x04 then 0x64.
TEST(CommandSet, Addresses) {
    EXPECT_EQ(DarFileAddress(1, 1), 0x0101u);
    EXPECT_EQ(DarFileAddress(4, 100), 0x0464u);
    EXPECT_EQ(DarFileAddress(5, 3), 0x0503u);
    // The next-file and erase forms put 0xE0 or 0x10 over the folder byte, so folder 2, file 0
    // erases at 0x1200.
    EXPECT_EQ(DarFileNextAddress(1, 5), 0xE105u);
    EXPECT_EQ(DarEraseAddress(2, 0), 0x1200u);
    EXPECT_EQ(DarEraseAddress(5, 7), 0x1507u);
    // The Other area is folder 5, so Other file 7 is at 0x0507.
    EXPECT_EQ(DarOtherInfoAddress(7), 0x0507u);
    EXPECT_EQ(FolderLetter(1), 'A');
}

// A full read chunk is 32256 bytes: 40000 bytes are one chunk plus 7744, which needs 16 blocks of
// 512 because 15 only hold 7680.
TEST(CommandSet, ReadChunks) {
    struct Case {
        std::uint32_t length, fullChunks, remainderBlocks, finalBytes;
    };
    const Case cases[] = {
        {32256, 1, 0, 32256},  // exactly one full chunk
        {32257, 1, 1, 1},      // one more byte: a one-block chunk carrying 1 byte
        {100, 0, 1, 100},
        {40000, 1, 16, 7744},
        {0, 0, 0, 32256},
    };
    for (const Case& c : cases) {
        const StreamChunks plan = PlanStreamRead(c.length);
        EXPECT_EQ(plan.fullChunks, c.fullChunks) << c.length;
        EXPECT_EQ(plan.remainderBlocks, c.remainderBlocks) << c.length;
        EXPECT_EQ(plan.finalBytes, c.finalBytes) << c.length;
    }
}

// A full write chunk is 16384 bytes, 32 blocks, since exactly that length makes one chunk with no
// remainder.
TEST(CommandSet, WriteChunks) {
    // 9992 bytes are 19.5 blocks of 512, rounded up to 20, all in the remainder because they fall
    // short of one write chunk.
    const StreamChunks speech = PlanStreamWrite(9992);  // a 10,000-byte file less its header
    EXPECT_EQ(speech.blocks, 20u);
    EXPECT_EQ(speech.fullChunks, 0u);
    EXPECT_EQ(speech.remainderBlocks, 20u);
    const StreamChunks other = PlanStreamWrite(16384);
    EXPECT_EQ(other.fullChunks, 1u);
    EXPECT_EQ(other.remainderBlocks, 0u);
}

TEST(CommandSet, EraseAndInformationRequestsReachTheirAddresses) {
    RecorderRig rig;
    rig.useNtWithRecorderOnDrive2();
    for (int i = 0; i < 7; ++i) {
        // Seven Other files are stored, so info address 7 and erase address (5, 7) point to the
        // last one.
        rig.recorder->state().folder(5).push_back(
            sim::MakeOtherFile("file" + std::to_string(i + 1) + ".txt", std::vector<std::uint8_t>(10, 'x'), 0));
    }
    rig.recorder->state().folder(2).push_back(sim::StoredFile{2, false, std::vector<std::uint8_t>(600), {}});
    ASSERT_TRUE(DarOpenDevice("Vortane "));

    std::vector<std::uint8_t> block(512);
    int transferred = 0;
    // The information request is a plain block read at the Other info address; it returns the
    // stored file's information block.
    ASSERT_TRUE(DarReadBlocks(DarOtherInfoAddress(7), 1, block, transferred));
    EXPECT_EQ(ParseOtherInfoBlock(block).name, "file7.txt");
    EXPECT_EQ(ParseOtherInfoBlock(block).size, 10);

    // Reading from an erase address is what performs the erase, so the recorder's folders change
    // with no separate command.
    ASSERT_TRUE(DarReadBlocks(DarEraseAddress(5, 7), 1, block, transferred));
    // File number 0 with folder 2 leaves folder 2 empty.
    ASSERT_TRUE(DarReadBlocks(DarEraseAddress(2, 0), 1, block, transferred));
    EXPECT_EQ(rig.recorder->state().folder(5).size(), 6u);
    EXPECT_TRUE(rig.recorder->state().folder(2).empty());

    // The request log confirms the last two reads reached exactly the erase addresses computed
    // above.
    const auto& log = rig.recorder->requests();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2].address, 0x1507u);
    EXPECT_EQ(log.back().address, 0x1200u);
}

TEST(CommandSet, WriteParameterBlockSendsItsDataArea) {
    RecorderRig rig;
    rig.useNtWithRecorderOnDrive2();
    ASSERT_TRUE(DarOpenDevice("Vortane "));
    WriteParameterBlock block;
    const FileStatus status{1, 2, 3, 4, 0x20, "notes.txt"};
    // The stream length given is 512 + 4, the information block plus four data bytes, so after the
    // upload the stored stream is 516 bytes with "abcd" at offset 512.
    const auto info = BuildFileInfoBlock(512 + 4, 1, status);
    std::copy(info.begin(), info.end(), block.data().begin());
    // The upload needs begin, data and end in that order, all sent to the Other area by adding 5
    // to each base address.
    ASSERT_TRUE(block.send(DAR_ADDR_UPLOAD_BEGIN + 5, 1));
    std::copy_n("abcd", 4, block.data().begin());
    ASSERT_TRUE(block.send(DAR_ADDR_UPLOAD_DATA + 5, 1));
    ASSERT_TRUE(block.send(DAR_ADDR_UPLOAD_END + 5, 1));
    ASSERT_EQ(rig.recorder->state().folder(5).size(), 1u);
    const auto& stream = rig.recorder->state().folder(5)[0].stream;
    ASSERT_EQ(stream.size(), 516u);
    EXPECT_EQ(std::string(stream.begin() + 512, stream.end()), "abcd");
    EXPECT_FALSE(block.send(DAR_ADDR_UPLOAD_DATA + 5, 33));  // more than the data area holds
}

// The stream length sits big-endian at bytes 2 to 5: 16384 + 512 = 0x4200 reads as 00 00 42 00,
// followed by the 1 passed as the second argument.
TEST(FileInfoBlock, LayoutAndReadBack) {
    const FileStatus status{0x01020304, 0x11121314, 0x21222324, 16384, 0x21, "Report.doc"};
    const auto block = BuildFileInfoBlock(16384 + 512, 1, status);
    EXPECT_EQ(block[0], 0xC1);
    EXPECT_EQ(block[1], 0xB7);
    EXPECT_EQ((std::vector<std::uint8_t>(block.begin() + 2, block.begin() + 7)),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x42, 0x00, 0x01}));
    EXPECT_EQ(block[16], 0x04);  // created, little-endian
    EXPECT_EQ(block[19], 0x01);
    EXPECT_EQ(block[28], 0x00);  // size 16,384 = 00 40 00 00 little-endian
    EXPECT_EQ(block[29], 0x40);
    EXPECT_EQ(block[32], 0x21);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[34])), "Report.doc");
    const OtherFileInfo info = ParseOtherInfoBlock(block);
    EXPECT_EQ(info.name, "Report.doc");
    EXPECT_EQ(info.size, 16384);
}

// The parser must stay inside the 512 bytes and never report a negative size, whatever the block
// holds.
TEST(FileInfoBlock, HostileBlocksStayInBounds) {
    std::array<std::uint8_t, 512> block{};
    block.fill('A');  // no terminator anywhere, stream length 0x41414141
    const OtherFileInfo info = ParseOtherInfoBlock(block);
    // Without a terminator the name runs from offset 34 and is cut at offset 300, which gives 266
    // characters.
    EXPECT_EQ(info.name.size(), 300u - 34u);  // cut at offset 300
    EXPECT_GE(info.size, 0);

    block.fill(0);
    // Byte 5 is the low byte of the big-endian stream length, so the length is 100, which is less
    // than the 512-byte information block.
    block[5] = 100;  // a stream shorter than its own information block
    EXPECT_EQ(ParseOtherInfoBlock(block).size, 0);
    // A block of only 100 bytes ends before the name at offset 34 can be read fully, so no name is
    // returned.
    EXPECT_EQ(ParseOtherInfoBlock(std::span(block).first(100)).name, "");
}

// A dump needs a non-empty buffer and a folder that already exists; each failure has its own
// message.
TEST(DiagnosticDump, WritesTheLastBufferOrSaysWhy) {
    const auto folder = std::filesystem::path(::testing::TempDir()) / "dump-test";
    std::filesystem::create_directories(folder);
    LastBuffer empty;
    EXPECT_EQ(WriteDiagnosticDump(empty, folder / "a.dsk"), DumpResult::BufferEmpty);
    EXPECT_EQ(DumpMessage(DumpResult::BufferEmpty), "Data buffer empty, can not write data file.");

    // The second value is how many bytes are valid, so only the first 3 of the 5 stored bytes go
    // to the file.
    LastBuffer buffer{{1, 2, 3, 4, 5}, 3};
    ASSERT_EQ(WriteDiagnosticDump(buffer, folder / "b.dsk"), DumpResult::Written);
    EXPECT_EQ(std::filesystem::file_size(folder / "b.dsk"), 3u);
    // A folder that does not exist is not created, so the write fails at file creation.
    EXPECT_EQ(WriteDiagnosticDump(buffer, folder / "missing" / "c.dsk"), DumpResult::CreateError);
    EXPECT_EQ(DumpMessage(DumpResult::CreateError), "File create error.");
}

}  // namespace
}  // namespace vp::device
