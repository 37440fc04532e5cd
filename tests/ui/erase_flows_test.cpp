// The erase commands of both panes: one question for several recordings and
// the erase from the highest number down, locked recordings, the questions
// at the end of a move, and local files, folders and links.
#include <gtest/gtest.h>

#include "device/dar_commands.h"
#include "flows_rig.h"

namespace vp::ui::testing {
namespace {

using Texts = std::vector<std::string>;
using Addresses = std::vector<std::uint32_t>;

// Each test gets a fresh FlowsRig, so emulator state, prompter answers and the local folder never
// carry over from one test to the next.
class EraseFlows : public ::testing::Test {
  protected:
    FlowsRig rig;

    // Folder C holds three plain recordings: C001 ... C003.
    void SetUp() override {
        // The three streams go into folder 3 before rig.start(), so they are already stored when
        // the window first starts on the emulator.
        for (const char* stream : {"one", "two", "three"}) {
            rig.state().folder(3).push_back(sim::StoredFile{1, false, Bytes(stream), {}});
        }
        rig.start();
    }
    // Commands act on the pane that has the focus, so the recorder pane is given it here. The
    // request log is cleared last, so later counts cover only what the test under way sends.
    void openRecorderFolder(int folder) {
        rig.recorderPane().openFolder(folder);
        rig.window().focusReceived(PaneSide::Recorder);
        rig.recorder().clearRequests();
    }
    // The erase requests the recorder saw (the directory reads left out).
    Addresses eraseRequests() {
        // Keeps only addresses whose bits 12 to 15 equal 1. For example, 0x1302 passes the 0xF000
        // mask test, and any address outside that range is dropped, including the directory reads.
        Addresses erases;
        for (std::uint32_t address : rig.requestAddresses()) {
            if ((address & 0xF000) == 0x1000) {
                erases.push_back(address);
            }
        }
        return erases;
    }
    // Counts how often the directory address was requested. The multi-erase test uses it to check
    // that the folder is read once after all erases, not once per erase.
    int directoryReads() {
        const Addresses all = rig.requestAddresses();
        return static_cast<int>(std::count(all.begin(), all.end(), device::DAR_ADDR_DIRECTORY));
    }
};

// No answer is queued, yet the erase goes ahead. The three erases run from the highest row down:
// 0x1303, then 0x1302, then 0x1301.
TEST_F(EraseFlows, ThreeRecordingsAskOnceAndGoFromTheHighestNumber) {
    openRecorderFolder(3);
    rig.selectRecorderRows({1, 2, 3});
    rig.window().deletePressed(PaneSide::Recorder);

    ASSERT_EQ(rig.prompter().shown().size(), 1u);
    EXPECT_EQ(rig.prompter().shown()[0].caption, "Confirm");
    EXPECT_EQ(rig.prompter().shown()[0].text, "Would you delete the 3 files ?");
    EXPECT_EQ(eraseRequests(), (Addresses{0x1303, 0x1302, 0x1301}));
    EXPECT_TRUE(rig.state().folder(3).empty());
    EXPECT_EQ(directoryReads(), 1);
    // After the erases the pane is filled again and is left with the single row whose label is
    // empty.
    EXPECT_EQ(WindowRig::Labels(rig.recorderPane().model()), (Texts{""}));  // filled again
}

TEST_F(EraseFlows, EraseAllInsideAFolderSelectsEveryRecordingAndAsksOnce) {
    openRecorderFolder(3);
    // The focus is moved to the local pane to show that Erase All ignores the focus. The answer No
    // leaves the recorder untouched, but rows 1 to 3 stay selected.
    rig.window().focusReceived(PaneSide::Local);  // whatever has the focus
    rig.prompter().queue(PromptAnswer::No);
    rig.window().command(CMD_ERASE_ALL);
    EXPECT_EQ(rig.prompter().texts(), (Texts{"Would you delete the 3 files ?"}));
    EXPECT_EQ(rig.recorderPane().model().selectedRows(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(eraseRequests().empty());
}

// Folder 1 comes from the rig's demo data, in which A003 is locked. A lone locked selection only
// gets the warning box, and no request of any kind is sent.
TEST_F(EraseFlows, OneLockedRecordingIsOnlyReported) {
    openRecorderFolder(1);
    rig.selectRecorderRows({3});  // A003, locked
    rig.window().command(CMD_ERASE_FILE);
    ASSERT_EQ(rig.prompter().shown().size(), 1u);
    const ScriptedPrompter::Shown& box = rig.prompter().shown()[0];
    EXPECT_EQ(box.caption, "Locked File");
    EXPECT_EQ(box.text, "Warn: The file \"A003.LP\" is locked.");
    EXPECT_EQ(box.icon, PromptIcon::Exclamation);
    EXPECT_TRUE(rig.requestAddresses().empty());  // nothing erased, the directory not read
    EXPECT_EQ(rig.state().folder(1).size(), 3u);
}

// This calls flows.erase directly instead of a window command. The single-file question names the
// file, with the lowercase stem that the expected text shows.
TEST_F(EraseFlows, OneRecordingIsAskedAboutByItsName) {
    openRecorderFolder(3);
    rig.selectRecorderRows({2});
    rig.prompter().queue(PromptAnswer::No);
    rig.flows.erase(PaneSide::Recorder, EraseCommand::Selection);
    EXPECT_EQ(rig.prompter().texts(), (Texts{"Would you delete the file c002.LP?"}));
    EXPECT_TRUE(eraseRequests().empty());
}

// pasteRecorderRowsLocally defaults to CMD_CUT. Moving one file copies it and then erases it
// without asking. Moving a whole folder asks once, then erases that folder with the single address
// 0x1300.
TEST_F(EraseFlows, DuringAMoveASingleFileIsNotAskedAboutButASingleFolderIs) {
    openRecorderFolder(3);
    rig.pasteRecorderRowsLocally({2});
    EXPECT_TRUE(rig.prompter().shown().empty());
    EXPECT_EQ(eraseRequests(), (Addresses{0x1302}));
    EXPECT_TRUE(fs::exists(rig.local / "C002.LP"));

    // The request log is cleared again here, so the second eraseRequests call sees only the folder
    // move.
    rig.recorderPane().showFolderList();
    rig.recorder().clearRequests();
    rig.pasteRecorderRowsLocally({2});  // Folder C
    EXPECT_EQ(rig.prompter().texts(), (Texts{"Would you delete the messages in \"Folder C\" ?"}));
    EXPECT_EQ(eraseRequests(), (Addresses{0x1300}));
    EXPECT_TRUE(fs::exists(rig.local / "Folder C" / "C002.LP"));
}

// Unlike recordings inside a folder, the selected folders are erased in ascending order (0x1200,
// then 0x1300), and the five-row folder list is kept instead of refilled.
TEST_F(EraseFlows, FoldersAtTheFolderListAskOnceForSeveral) {
    rig.recorderPane().showFolderList();
    rig.window().focusReceived(PaneSide::Recorder);
    rig.recorder().clearRequests();
    rig.selectRecorderRows({1, 2});
    rig.window().command(CMD_ERASE_FOLDER);
    EXPECT_EQ(rig.prompter().texts(), (Texts{"Would you delete the files in the 2 folders ?"}));
    EXPECT_EQ(eraseRequests(), (Addresses{0x1200, 0x1300}));
    EXPECT_EQ(rig.recorderPane().model().rowCount(), 5);  // the folder list stays
}

// A recorder folder row is selected, but with the local pane focused, Erase Folder shows nothing
// and sends nothing.
TEST_F(EraseFlows, EraseFolderWithTheLocalPaneFocusedDoesNothing) {
    rig.recorderPane().showFolderList();
    rig.selectRecorderRows({1});
    rig.window().focusReceived(PaneSide::Local);
    rig.recorder().clearRequests();
    rig.window().command(CMD_ERASE_FOLDER);
    EXPECT_TRUE(rig.prompter().shown().empty());
    EXPECT_TRUE(rig.requestAddresses().empty());
}

// An empty selection gets only a hint, not a question.
TEST_F(EraseFlows, NothingSelectedOnTheRecorderIsTold) {
    openRecorderFolder(3);
    rig.selectRecorderRows({});
    rig.window().command(CMD_ERASE_FILE);
    EXPECT_EQ(rig.prompter().texts(), (Texts{"Please select folder or file first."}));
}

// The local pane: the questions, a folder that is not empty, and a link.
TEST_F(EraseFlows, LocalItemsAreAskedAboutOnceAndErasedWhereTheyCanBe) {
    // The setup builds a plain file, a folder with content, an empty folder, and a link to a
    // folder outside the local pane whose target holds keep.txt.
    WriteFile(rig.local / "a.txt", "a");
    WriteFile(rig.local / "Full" / "inside.txt", "x");
    fs::create_directories(rig.local / "Empty");
    fs::create_directories(rig.base.scratch / "target");
    WriteFile(rig.base.scratch / "target" / "keep.txt", "keep");
    fs::create_directory_symlink(rig.base.scratch / "target", rig.local / "link");
    // The pane is filled again so its model lists the new items before selectLocalLabels looks
    // them up by label.
    rig.localPane().fill();

    struct Case {
        Texts labels;
        PromptAnswer answer;
        std::string question;
    };
    // The first three cases answer No, so they only check the question and change nothing. The
    // third case shows that the empty-label row is left out of the count, so one file still gets
    // the single-file question. The last case answers Yes for all four items.
    const Case cases[] = {
        {{"a.txt"}, PromptAnswer::No, "Would you delete the file \"a.txt\""},
        {{"Full"}, PromptAnswer::No, "Are you sure you want to delete the folder \"Full\"?"},
        {{"", "a.txt"},
         PromptAnswer::No,
         "Would you delete the file \"a.txt\""},  // not the "up" row
        {{"Full", "Empty", "link", "a.txt"}, PromptAnswer::Yes, "Would you delete the 4 files ?"},
    };
    for (const Case& c : cases) {
        // Clearing the prompter first makes shown()[0] the question of this case alone.
        rig.prompter().clear();
        rig.selectLocalLabels(c.labels);
        rig.prompter().queue(c.answer);
        rig.window().deletePressed(PaneSide::Local);
        ASSERT_FALSE(rig.prompter().shown().empty());
        EXPECT_EQ(rig.prompter().shown()[0].text, c.question);
        EXPECT_EQ(rig.prompter().shown()[0].caption, "Confirm");
    }
    // Only the last case erases anything. "Full" is refused with a second box because it still
    // holds a file, while the other three items are removed.
    EXPECT_EQ(rig.prompter().texts(), (Texts{"Would you delete the 4 files ?",
                                             "Please delete the files in folder \"Full\" first."}));
    EXPECT_TRUE(fs::exists(rig.local / "Full" / "inside.txt"));
    EXPECT_FALSE(fs::exists(rig.local / "Empty"));
    EXPECT_FALSE(fs::exists(rig.local / "a.txt"));
    // symlink_status checks the link itself, since plain exists would follow the link to its
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(rig.local / "link")));
    EXPECT_TRUE(fs::exists(rig.base.scratch / "target" / "keep.txt"));  // the link, not its target
    // Only the empty-label row and the refused folder remain.
    EXPECT_EQ(WindowRig::Labels(rig.localPane().model()), (Texts{"", "Full"}));
}

}  // namespace
}  // namespace vp::ui::testing
