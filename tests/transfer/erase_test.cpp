// Erasing files and folders on the recorder: the descending walk, locked
// recordings, modes that are passed over, the questions, and formatting.
#include <gtest/gtest.h>

#include "file_info_block.h"
#include "format.h"
#include "recorder_erase.h"
#include "transfer_rig.h"

namespace vp::transfer {
namespace {

using testing::Pattern;
using testing::TransferRig;

struct EraseTest : ::testing::Test {
    TransferRig rig;

    // suppress skips the question, as when a move ends.
    EraseReport eraseFiles(int folder, const std::set<int>& entries, bool suppress = false) {
        return EraseFiles(rig.session, rig.prompter, folder, entries, suppress);
    }
    // Erase requests are the addresses whose top four bits are 1, such as 0x1105 for folder 1,
    // entry 5 or 0x1300 for all of folder 3; chunk reads and the directory read are left out.
    std::vector<std::uint32_t> eraseRequests() const {
        std::vector<std::uint32_t> erases;
        for (const std::uint32_t address : rig.addresses()) {
            if ((address & 0xF000) == 0x1000) {
                erases.push_back(address);
            }
        }
        return erases;
    }
    bool directoryReadAgain() const {
        const auto list = rig.addresses();
        return std::find(list.begin(), list.end(), 0xFF00u) != list.end();
    }
};

TEST_F(EraseTest, SeveralFilesGoFromTheHighestNumberAfterOneQuestion) {
    for (int i = 0; i < 5; ++i) {
        rig.addRecording(1, 1, Pattern(100, static_cast<unsigned>(i)));
    }
    rig.connect();
    // Entry 5 goes before entry 2, so entry 2 keeps its number. The re-read folder then holds 3
    // recordings, and index 1 has pattern 2, because entries 1, 3 and 4 carried patterns 0, 2 and
    // 3.
    const EraseReport report = eraseFiles(1, {2, 5});
    EXPECT_EQ(eraseRequests(), (std::vector<std::uint32_t>{0x1105, 0x1102}));
    EXPECT_EQ(rig.prompter.texts(), (std::vector<std::string>{"Would you delete the 2 files ?"}));
    EXPECT_EQ(rig.prompter.shown()[0].caption, "Confirm");
    EXPECT_TRUE(report.allErased());
    EXPECT_EQ(rig.session.table.count(1), 3);  // read again
    EXPECT_EQ(rig.state().folder(1)[1].stream, Pattern(100, 2));
}

TEST_F(EraseTest, LockedRecordingIsReportedAndTheOthersGo) {
    for (int i = 0; i < 4; ++i) {
        // The third recording, entry 3, is locked.
        rig.addRecording(1, 1, Pattern(100), i == 2);
    }
    rig.connect();
    const EraseReport report = eraseFiles(1, {1, 2, 3, 4});
    // After the one question entry 3 is passed over with a warning while 4, 2 and 1 are erased, so
    // the report is not all erased and one recording remains.
    EXPECT_EQ(eraseRequests(), (std::vector<std::uint32_t>{0x1104, 0x1102, 0x1101}));
    ASSERT_EQ(rig.prompter.shown().size(), 2u);
    EXPECT_EQ(rig.prompter.shown()[1].caption, "Locked File");
    EXPECT_EQ(rig.prompter.shown()[1].text, "Warn: The file \"A003.LP\" is locked.");
    EXPECT_EQ(rig.prompter.shown()[1].icon, PromptIcon::Exclamation);
    EXPECT_FALSE(report.allErased());
    EXPECT_EQ(rig.state().folder(1).size(), 1u);
}

TEST_F(EraseTest, SingleLockedRecordingShowsOnlyTheLockedMessage) {
    rig.addRecording(2, 2, Pattern(100), true);
    rig.connect();
    // A lone locked file gets the warning instead of a question.
    eraseFiles(2, {1});
    EXPECT_EQ(rig.prompter.texts(),
              (std::vector<std::string>{"Warn: The file \"B001.SP\" is locked."}));
    EXPECT_TRUE(rig.addresses().empty());  // nothing erased, no directory read
}

TEST_F(EraseTest, SingleFileIsAskedAboutUnlessAMoveEnds) {
    rig.addRecording(2, 2, Pattern(100));
    rig.addRecording(2, 2, Pattern(100));
    rig.addRecording(2, 4, Pattern(100));  // Music LP: never erased, never asked about
    rig.connect();
    // No declines entry 2; entry 3 is Music LP and cannot be erased, so it is never asked about:
    // one prompt in all and no request.
    rig.prompter.queue(PromptAnswer::No);
    EXPECT_EQ(eraseFiles(2, {2}).items[0].second, EraseOutcome::Declined);
    // Single-file questions use the lower-case label, b002.SP.
    EXPECT_EQ(rig.prompter.texts().back(), "Would you delete the file b002.SP?");
    EXPECT_EQ(eraseFiles(2, {3}).items[0].second, EraseOutcome::NotErasable);
    EXPECT_EQ(rig.prompter.shown().size(), 1u);
    EXPECT_TRUE(rig.addresses().empty());

    // With suppress set both entries go, the higher first, with no further prompt.
    EXPECT_TRUE(eraseFiles(2, {1, 2}, true).allErased());
    EXPECT_EQ(rig.prompter.shown().size(), 1u);
    EXPECT_EQ(eraseRequests(), (std::vector<std::uint32_t>{0x1202, 0x1201}));

    // An empty selection erases nothing and asks the user to pick something.
    EXPECT_TRUE(eraseFiles(2, {}).nothingSelected);
    EXPECT_EQ(rig.prompter.texts().back(), "Please select folder or file first.");
}

// Other entries are erased by entry number from the highest down, whatever
// order the names would be listed in, so each request hits the file meant.
TEST_F(EraseTest, OtherFilesGoByDescendingEntryNumber) {
    rig.addOther("c.txt", Pattern(1));
    rig.addOther("a.txt", Pattern(2));
    rig.addOther("b.txt", Pattern(3));
    rig.addOther("d.txt", Pattern(4));
    rig.connect();
    // Entries 1 and 3, c.txt and b.txt, are erased; a.txt and d.txt move down to entries 1 and 2.
    EXPECT_TRUE(eraseFiles(5, {1, 3}).allErased());
    EXPECT_EQ(eraseRequests(), (std::vector<std::uint32_t>{0x1503, 0x1501}));
    ASSERT_EQ(rig.state().folder(5).size(), 2u);
    EXPECT_EQ(device::ParseOtherInfoBlock(rig.state().folder(5)[0].stream).name, "a.txt");
    EXPECT_EQ(device::ParseOtherInfoBlock(rig.state().folder(5)[1].stream).name, "d.txt");
}

TEST_F(EraseTest, FoldersWithTheirQuestions) {
    rig.addRecording(3, 1, Pattern(10));
    rig.addRecording(4, 1, Pattern(10), true);
    rig.addOther("x", Pattern(5));
    rig.connect();

    // One question naming the folder, then one request that erases the folder as a whole.
    EXPECT_TRUE(EraseFolders(rig.session, rig.prompter, {3}, false).allErased());
    EXPECT_EQ(eraseRequests(), (std::vector<std::uint32_t>{0x1300}));
    EXPECT_EQ(rig.prompter.texts(),
              (std::vector<std::string>{"Would you delete the messages in \"Folder C\" ?"}));

    rig.prompter.clear();
    rig.recorder->clearRequests();
    // Yes to the erase question, then No to the locked-files question, so folder D is kept and no
    // request goes out.
    rig.prompter.queue(PromptAnswer::Yes);
    rig.prompter.queue(PromptAnswer::No);
    EXPECT_FALSE(EraseFolders(rig.session, rig.prompter, {4}, false).allErased());
    EXPECT_EQ(rig.prompter.texts().back(),
              "There 're locked files in \"Folder D\" , would you delete them ?");
    EXPECT_TRUE(rig.addresses().empty());

    rig.prompter.clear();
    // With nothing queued both folders are erased; several folders share one counted question, and
    // folder D's locked files still get their own.
    EXPECT_TRUE(EraseFolders(rig.session, rig.prompter, {4, 5}, false).allErased());
    EXPECT_EQ(rig.prompter.texts(),
              (std::vector<std::string>{
                  "Would you delete the files in the 2 folders ?",
                  "There 're locked files in \"Folder D\" , would you delete them ?"}));
    EXPECT_EQ(eraseRequests(), (std::vector<std::uint32_t>{0x1400, 0x1500}));
    // Folders 3, 4 and 5 are now empty and folders 1 and 2 never held files, so the re-read table
    // counts none.
    EXPECT_EQ(rig.session.table.totalFiles, 0u);
}

TEST_F(EraseTest, FormatNeedsConnectionConsentAndIdentity) {
    rig.connect();
    int flashRuns = 0;
    // Counts runs of the flash writer, so each case shows whether formatting reached it.
    const RunFlashWriter run = [&] { ++flashRuns; };

    // Each refusal below comes before the writer: not connected, declined, or an identity that is
    // not removable or answers in format 2.
    rig.session.connected = false;
    EXPECT_EQ(FormatRecorder(rig.session, rig.prompter, run), FormatOutcome::NotConnected);
    EXPECT_EQ(rig.prompter.texts().back(), "Voice Parlex! not connected.");
    rig.session.connected = true;

    rig.prompter.queue(PromptAnswer::No);
    EXPECT_EQ(FormatRecorder(rig.session, rig.prompter, run), FormatOutcome::Declined);
    EXPECT_EQ(rig.prompter.shown().back().caption, "FORMAT Voice Parlex !");
    EXPECT_EQ(rig.prompter.shown().back().text, "Would you format the Voice Parlex ! ?");
    EXPECT_TRUE(rig.recorder->requests().empty());

    rig.recorder->identity().removable = false;
    EXPECT_EQ(FormatRecorder(rig.session, rig.prompter, run), FormatOutcome::WrongIdentity);
    rig.recorder->identity().removable = true;
    rig.recorder->identity().responseFormat = 2;
    EXPECT_EQ(FormatRecorder(rig.session, rig.prompter, run), FormatOutcome::WrongIdentity);
    // A wrong identity is reported with the not-connected text.
    EXPECT_EQ(rig.prompter.texts().back(), "Voice Parlex! not connected.");
    EXPECT_EQ(flashRuns, 0);
    EXPECT_EQ(rig.session.lastBuffer.length, 36);

    rig.recorder->identity().responseFormat = 1;
    rig.recorder->clearRequests();
    // Only with a removable identity answering in format 1 does the writer run, exactly once, and
    // the directory is read afterwards.
    EXPECT_EQ(FormatRecorder(rig.session, rig.prompter, run), FormatOutcome::FlashWriterRan);
    EXPECT_EQ(flashRuns, 1);
    EXPECT_EQ(rig.addresses(),
              (std::vector<std::uint32_t>{0xFF00}));  // the directory, read after the writer
}

}  // namespace
}  // namespace vp::transfer
