// Cut, Copy, Paste, "&Save" and the drops between the panes on the recorder
// emulator: the copy sequence one file at a time on the window's queue,
// folder copies, moves that erase only what arrived complete, Cancel between
// files and between chunks, the refusals, and handing recordings to the player.
#include <gtest/gtest.h>

#include "flows_rig.h"
#include "transfer/transfer_rig.h"

namespace vp::ui::testing {
namespace {

using Texts = std::vector<std::string>;

// Demo folder A: A001 Speech SP (14,400 bytes), A002 Speech HQ, A003 Speech LP (locked).
class CopyFlows : public ::testing::Test {
  protected:
    FlowsRig rig;

    void SetUp() override { rig.start(); }

    void openRecorderFolder(int folder) {
        rig.recorderPane().openFolder(folder);
        rig.window().focusReceived(PaneSide::Recorder);
    }
    fs::path localFile(const std::string& name) const { return rig.local / name; }
};

TEST_F(CopyFlows, SaveCopiesTheSelectionOneFileAtATimeBetweenQueueSteps) {
    const auto a001 = rig.state().folder(1)[0].stream;
    const auto a002 = rig.state().folder(1)[1].stream;
    openRecorderFolder(1);
    rig.selectRecorderRows({1, 2});
    rig.window().command(CMD_RECORDER_SAVE);

    // The first file is prepared at once; its stream is read on a later step.
    EXPECT_TRUE(rig.flows.busy());
    EXPECT_FALSE(fs::exists(localFile("A001.SP")));
    rig.runSteps();

    EXPECT_FALSE(rig.flows.busy());
    EXPECT_EQ(ReadBytes(localFile("A001.SP")), RecordingFile(2, a001));
    EXPECT_EQ(ReadBytes(localFile("A002.HQ")), RecordingFile(5, a002));
    EXPECT_TRUE(rig.prompter().shown().empty());
    EXPECT_EQ(rig.progressWindows.log.created, 1);
    EXPECT_EQ(rig.progressWindows.log.alive, 0);
    EXPECT_EQ(rig.progressWindows.log.fileLines, (Texts{"A001.SP", "A002.HQ"}));
    EXPECT_EQ(rig.state().folder(1).size(), 3u);  // a copy leaves the recorder alone
    // The local pane shows the new files.
    const auto labels = WindowRig::Labels(rig.localPane().model());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "A002.HQ"), labels.end());
}

TEST_F(CopyFlows, SaveRefusesWithoutADestinationOrASelection) {
    openRecorderFolder(1);
    rig.selectRecorderRows({0});  // only the "up" row
    rig.flows.saveToLocal();
    rig.localPane().setLocalFolder("[My Computer]");
    rig.selectRecorderRows({1});
    rig.flows.saveToLocal();
    EXPECT_EQ(rig.prompter().texts(), (Texts{"Please select folder or file first.",
                                             "Please select destination folder first."}));
    EXPECT_EQ(rig.progressWindows.log.created, 0);
}

TEST_F(CopyFlows, MoveWhereNoToAReplaceKeepsThatRecorderFile) {
    WriteFile(localFile("A002.HQ"), "kept");
    const auto a002 = rig.state().folder(1)[1].stream;
    const auto a003 = rig.state().folder(1)[2].stream;
    openRecorderFolder(1);
    rig.prompter().queue(PromptAnswer::No);
    rig.pasteRecorderRowsLocally({1, 2});

    ASSERT_EQ(rig.prompter().shown().size(), 1u);  // the replace question only
    const ScriptedPrompter::Shown& question = rig.prompter().shown()[0];
    EXPECT_EQ(question.caption, "Confirm");
    EXPECT_EQ(question.buttons, PromptButtons::YesNoCancel);  // two items
    EXPECT_NE(question.text.find("\"A002.HQ\""), std::string::npos);
    // A001 arrived and left the recorder; A002, whose copy was declined, stays.
    EXPECT_TRUE(fs::exists(localFile("A001.SP")));
    EXPECT_EQ(ReadBytes(localFile("A002.HQ")), Bytes("kept"));
    EXPECT_EQ(rig.streams(1), (std::vector<std::vector<std::uint8_t>>{a002, a003}));
    EXPECT_FALSE(rig.cutCopy().pending());  // the move is over
    EXPECT_FALSE(rig.cutCopy().suppressConfirm);
    // The recorder pane shows the folder as it is now.
    EXPECT_EQ(WindowRig::Labels(rig.recorderPane().model()), (Texts{"", "A001.HQ", "A002.LP"}));
}

TEST_F(CopyFlows, FolderCopyOfBAndOtherCreatesOrReusesLocalFolders) {
    WriteFile(localFile("Other/mine.txt"), "mine");
    const auto b001 = rig.state().folder(2)[0].stream;  // 36,000 bytes: two chunks
    rig.window().focusReceived(PaneSide::Recorder);
    rig.selectRecorderRows({1, 4});  // "Folder B" and "Other", whose names were never read
    rig.flows.saveToLocal();
    rig.runSteps();

    EXPECT_TRUE(rig.prompter().shown().empty());
    EXPECT_EQ(ReadBytes(localFile("Folder B/B001.SP")), RecordingFile(2, b001));
    EXPECT_TRUE(fs::exists(localFile("Folder B/B002.LP")));
    const std::string welcome(
        reinterpret_cast<const char*>(rig.state().folder(5)[0].stream.data()) + 512,
        rig.state().folder(5)[0].stream.size() - 512);
    EXPECT_EQ(ReadBytes(localFile("Other/Welcome.txt")), Bytes(welcome));
    EXPECT_EQ(ReadBytes(localFile("Other/mine.txt")), Bytes("mine"));
    EXPECT_FALSE(fs::exists(localFile("Folder A")));
    // One progress window for the whole copy, the local pane where it was.
    EXPECT_EQ(rig.progressWindows.log.created, 1);
    EXPECT_EQ(rig.localPane().localFolder(), rig.local.string() + "/");
    EXPECT_EQ(WindowRig::Labels(rig.localPane().model()), (Texts{"", "Folder B", "Other"}));
    EXPECT_EQ(rig.recorderPane().currentFolder(), kFolderList);
}

TEST_F(CopyFlows, FolderMoveErasesOnlyTheFoldersThatArrivedWhole) {
    WriteFile(localFile("Folder B/B002.LP"), "kept");
    rig.prompter().queue(PromptAnswer::No);  // keep the local B002.LP; Yes to the rest
    rig.pasteRecorderRowsLocally({0, 1});    // Folder A and Folder B

    // Folder A went whole (a single folder and its locked file are asked about); of B only B001.
    EXPECT_EQ(rig.prompter().texts(),
              (Texts{"This folder already contains a file named \"B002.LP\"\n\r\n\r would you "
                     "like to replace the file ?",
                     "Would you delete the messages in \"Folder A\" ?",
                     "There 're locked files in \"Folder A\" , would you delete them ?"}));
    EXPECT_TRUE(rig.state().folder(1).empty());
    ASSERT_EQ(rig.state().folder(2).size(), 1u);
    EXPECT_EQ(rig.state().folder(2)[0].mode, 1);  // the old B002
    EXPECT_TRUE(fs::exists(localFile("Folder A/A003.LP")));
}

TEST_F(CopyFlows, PasteTwiceAfterCopyCopiesTwiceAndAFinishedCutCannotBePastedAgain) {
    openRecorderFolder(1);
    rig.selectRecorderRows({1});
    rig.window().command(CMD_COPY);
    rig.window().focusReceived(PaneSide::Local);
    EXPECT_TRUE(rig.window().mainMenu().enabled(CMD_PASTE));
    rig.flows.paste(PaneSide::Local);
    rig.runSteps();
    fs::remove(localFile("A001.SP"));
    rig.flows.paste(PaneSide::Local);
    rig.runSteps();
    EXPECT_TRUE(fs::exists(localFile("A001.SP")));
    rig.flows.paste(PaneSide::Local);  // a third time: the file is there now
    rig.runSteps();
    EXPECT_EQ(rig.prompter().shown().size(), 1u);
    EXPECT_EQ(rig.prompter().shown()[0].buttons, PromptButtons::YesNo);  // a single item
    EXPECT_TRUE(rig.cutCopy().copyPending);
    EXPECT_EQ(rig.state().folder(1).size(), 3u);
    EXPECT_EQ(rig.progressWindows.log.created, 3);

    rig.prompter().clear();
    openRecorderFolder(1);
    rig.pasteRecorderRowsLocally({2});
    EXPECT_EQ(rig.state().folder(1).size(), 2u);
    EXPECT_FALSE(rig.window().mainMenu().enabled(CMD_PASTE));
    rig.flows.paste(PaneSide::Local);
    rig.runSteps();
    EXPECT_EQ(rig.state().folder(1).size(), 2u);
    EXPECT_EQ(rig.progressWindows.log.created, 4);
    EXPECT_TRUE(rig.prompter().shown().empty());
}

TEST_F(CopyFlows, PasteLeavesOutItemsThatChangedSinceTheCut) {
    openRecorderFolder(1);
    rig.selectRecorderRows({2});  // A002.HQ
    rig.window().command(CMD_CUT);
    rig.state().folder(1).erase(rig.state().folder(1).begin());  // A001 goes elsewhere
    rig.recorderPane().readDirectory();
    rig.window().focusReceived(PaneSide::Local);
    rig.flows.paste(PaneSide::Local);
    rig.runSteps();
    // Row 2 now holds what was A003: it is neither copied nor erased.
    EXPECT_EQ(rig.prompter().texts(), (Texts{"Please select folder or file first."}));
    EXPECT_EQ(rig.state().folder(1).size(), 2u);
    EXPECT_TRUE(fs::is_empty(rig.local));
}

TEST_F(CopyFlows, PastingIntoThePaneOfOriginIsRefused) {
    openRecorderFolder(1);
    rig.selectRecorderRows({1});
    rig.window().command(CMD_COPY);
    rig.flows.paste(PaneSide::Recorder);
    WriteFile(localFile("x.SP"), RecordingBytes(1));
    rig.localPane().fill();
    rig.selectLocalLabels({"x.SP"});
    rig.window().command(CMD_COPY);
    rig.flows.paste(PaneSide::Local);
    EXPECT_EQ(rig.prompter().texts(),
              (Texts{"Please paste to local disk.", "Please paste to Voice Parlex!"}));
    EXPECT_EQ(rig.progressWindows.log.created, 0);
}

TEST_F(CopyFlows, CopyInTheLocalPaneRecordsOnlyFiles) {
    fs::create_directories(localFile("Sub"));
    WriteFile(localFile("a.SP"), RecordingBytes(1));
    WriteFile(localFile("b.txt"), "b");
    rig.localPane().fill();
    rig.selectLocalLabels({"Sub", "a.SP", "b.txt"});
    rig.window().command(CMD_COPY);
    const CutCopyState& state = rig.cutCopy();
    EXPECT_TRUE(state.copyPending);
    EXPECT_EQ(state.source, PaneSide::Local);
    ASSERT_EQ(state.savedRows.size(), 2u);
    EXPECT_EQ(state.savedRows[0].label, "a.SP");
    EXPECT_EQ(state.savedRows[1].label, "b.txt");
}

TEST_F(CopyFlows, CutFromTheLocalPaneErasesOnlyWhatWasUploaded) {
    WriteFile(localFile("a.SP"), RecordingBytes(1));
    WriteFile(localFile("b.SP"), RecordingBytes(2));
    WriteFile(localFile("c.SP"), RecordingBytes(1));
    WriteFile(localFile("d.txt"), "not a recording");
    WriteFile(localFile("e.SP"), RecordingBytes(1));
    const auto bBefore = ReadBytes(localFile("b.SP"));
    rig.localPane().fill();
    rig.selectLocalLabels({"a.SP", "b.SP", "c.SP", "d.txt", "e.SP"});
    rig.window().command(CMD_CUT);
    openRecorderFolder(3);
    // The recorder fails b.SP's data part way; d.txt is refused, which ends the selection.
    rig.progressWindows.log.duringPendingRun = [&] {
        if (rig.progressWindows.log.fileLines.back() == "b.SP") {
            rig.recorder().faults().failRequest = 1;
        }
    };
    rig.window().command(CMD_PASTE);

    EXPECT_EQ(
        rig.prompter().texts(),
        (Texts{"Transfer Error 3.", "Warn: Can not copy non-voice files to Folder A,B,C,D."}));
    EXPECT_FALSE(fs::exists(localFile("a.SP")));
    EXPECT_FALSE(fs::exists(localFile("c.SP")));
    EXPECT_EQ(ReadBytes(localFile("b.SP")), bBefore);  // untouched
    EXPECT_TRUE(fs::exists(localFile("d.txt")));
    EXPECT_TRUE(fs::exists(localFile("e.SP")));  // never reached
    EXPECT_FALSE(rig.cutCopy().pending());
    EXPECT_EQ(rig.progressWindows.log.cancelEnabled, (std::vector<bool>{true}));
    // The recorder pane lists the folder on its next timer tick.
    EXPECT_TRUE(rig.recorderPane().refreshPending());
    rig.runSteps();
    EXPECT_FALSE(rig.recorderPane().refreshPending());
    EXPECT_EQ(rig.recorderPane().model().rowCount(),
              1 + static_cast<int>(rig.state().folder(3).size()));
}

TEST_F(CopyFlows, DroppingASingleLocalFileUploadsItWithoutCancel) {
    WriteFile(localFile("a.SP"), RecordingBytes(1));
    rig.localPane().fill();
    rig.selectLocalLabels({"a.SP"});
    openRecorderFolder(3);
    const int aRow = 1;
    EXPECT_TRUE(rig.window().dragStarting(PaneSide::Local, aRow));
    EXPECT_EQ(rig.localPane().selectedLocalName(), "a.SP");
    rig.window().dropped(PaneSide::Local, PaneSide::Recorder);
    EXPECT_EQ(rig.progressWindows.log.cancelEnabled, (std::vector<bool>{false}));
    ASSERT_EQ(rig.state().folder(3).size(), 1u);
    EXPECT_EQ(rig.state().folder(3)[0].stream, Bytes("stream"));
    EXPECT_TRUE(fs::exists(localFile("a.SP")));  // a drop copies
}

TEST_F(CopyFlows, DragsStartOnlyFromItemsAndOnlyAnotherPaneTakesThem) {
    fs::create_directories(localFile("Sub"));
    rig.localPane().fill();
    rig.selectLocalLabels({"Sub"});
    EXPECT_FALSE(rig.window().dragStarting(PaneSide::Local, 1));  // a folder
    openRecorderFolder(1);
    rig.selectRecorderRows({0, 1});
    EXPECT_FALSE(rig.window().dragStarting(PaneSide::Recorder, 0));  // the "up" row
    EXPECT_TRUE(rig.window().dragStarting(PaneSide::Recorder, 1));
    rig.window().dropped(PaneSide::Recorder, PaneSide::Recorder);
    EXPECT_FALSE(rig.flows.busy());
    rig.recorderPane().openFolderLater(1);  // a fill is pending
    rig.selectRecorderRows({1});
    EXPECT_FALSE(rig.window().dragStarting(PaneSide::Recorder, 1));
}

TEST_F(CopyFlows, ADropFromTheRecorderTakesTheWholeSelection) {
    openRecorderFolder(1);
    rig.selectRecorderRows({1, 3});
    ASSERT_TRUE(rig.window().dragStarting(PaneSide::Recorder, 3));
    rig.window().dropped(PaneSide::Recorder, PaneSide::Local);
    rig.runSteps();
    EXPECT_TRUE(fs::exists(localFile("A001.SP")));
    EXPECT_TRUE(fs::exists(localFile("A003.LP")));
    EXPECT_FALSE(fs::exists(localFile("A002.HQ")));
}

// A long recording in folder C: 100,000 bytes are three full chunks and a rest.
class LongRecording : public CopyFlows {
  protected:
    std::vector<std::uint8_t> stream = std::vector<std::uint8_t>(100'000, 0x5A);

    void SetUp() override {
        rig.state().folder(3).push_back(sim::StoredFile{2, false, stream, {}});
        rig.state().folder(3).push_back(sim::StoredFile{1, false, Bytes("second"), {}});
        CopyFlows::SetUp();
        openRecorderFolder(3);
        rig.selectRecorderRows({1, 2});
        rig.window().command(CMD_CUT);
        rig.window().focusReceived(PaneSide::Local);
    }
};

TEST_F(LongRecording, CancelBetweenChunksKeepsThePartAndTheRecorderFile) {
    rig.progressWindows.log.cancelAtRun = 2;  // during the second chunk
    rig.flows.paste(PaneSide::Local);
    rig.runSteps();
    EXPECT_FALSE(fs::exists(localFile("C001.SP")));
    EXPECT_TRUE(fs::exists(localFile("C001.SP.partial")));
    EXPECT_FALSE(fs::exists(localFile("C002.LP")));  // no further file is started
    EXPECT_EQ(rig.streams(3), (std::vector<std::vector<std::uint8_t>>{stream, Bytes("second")}));
    EXPECT_FALSE(rig.cutCopy().pending());
    EXPECT_TRUE(rig.prompter().shown().empty());
}

TEST_F(LongRecording, CancelBetweenFilesMovesOnlyTheFirst) {
    rig.progressWindows.log.cancelAtRun = 4;  // the last chunk of the first file is always read
    rig.flows.paste(PaneSide::Local);
    rig.runSteps();
    EXPECT_EQ(ReadBytes(localFile("C001.SP")), RecordingFile(2, stream));
    EXPECT_FALSE(fs::exists(localFile("C002.LP")));
    EXPECT_EQ(rig.streams(3), (std::vector<std::vector<std::uint8_t>>{Bytes("second")}));
}

TEST_F(LongRecording, ARecorderFailingMidwayStopsTheMoveAndErasesNothingUnfinished) {
    rig.progressWindows.log.duringPendingRun = [&] {
        if (rig.progressWindows.log.pendingRuns == 2) {
            rig.recorder().faults().failRequest = 1;  // the second chunk's read fails
        }
    };
    rig.flows.paste(PaneSide::Local);
    rig.runSteps();
    EXPECT_EQ(rig.prompter().texts(),
              (Texts{"Voice Parlex! stopped sending \"C001.SP\".\nThe part copied is kept as "
                     "\"C001.SP.partial\"."}));
    EXPECT_EQ(rig.streams(3).size(), 2u);
    EXPECT_FALSE(fs::exists(localFile("C002.LP")));
}

TEST_F(CopyFlows, AFileThatCannotBeCreatedIsToldAndEndsTheCopy) {
    if (!fs::is_directory("/proc/self")) {
        GTEST_SKIP() << "no /proc";
    }
    openRecorderFolder(1);
    rig.selectRecorderRows({1, 2});
    rig.window().command(CMD_CUT);
    rig.localPane().setLocalFolder("/proc/self/");  // nobody creates files there
    rig.window().focusReceived(PaneSide::Local);
    rig.flows.paste(PaneSide::Local);
    rig.runSteps();
    EXPECT_EQ(rig.prompter().texts(), (Texts{"Can not create file \"A001.SP\"."}));
    EXPECT_EQ(rig.state().folder(1).size(), 3u);
    EXPECT_EQ(rig.progressWindows.log.alive, 0);
}

TEST_F(CopyFlows, PlayingHandsTheFileToThePlayer) {
    transfer::testing::TemporaryFolderOverride temporary(rig.base.scratch);
    openRecorderFolder(1);
    rig.flows.playRecorderRecording(1, 2);
    ASSERT_EQ(rig.player.played.size(), 1u);
    EXPECT_EQ(rig.player.played[0].displayName, "[RUD]/Folder A/a002.HQ");
    EXPECT_EQ(rig.player.played[0].bytes, RecordingFile(5, rig.state().folder(1)[1].stream));
    EXPECT_EQ(rig.progressWindows.log.alive, 0);

    rig.flows.playLocalRecording(localFile("x.SP"));
    EXPECT_EQ(rig.player.played[1].file, localFile("x.SP"));
    EXPECT_EQ(rig.player.played[1].displayName, "");
}

}  // namespace
}  // namespace vp::ui::testing
