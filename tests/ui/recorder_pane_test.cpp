// The recorder pane on the emulator: the folder list, the rows of a folder,
// "Other" in label order with its row-to-entry record, the menu states and
// the clicks and keys.
#include <gtest/gtest.h>

#include "demo_content.h"
#include "window_rig.h"

namespace vp::ui::testing {
namespace {

using Labels = std::vector<std::string>;

// The 1200-byte stream only gives the file some content; the tests below check just the label and
// image that the mode and lock produce.
sim::StoredFile Recording(std::uint8_t mode, bool locked = false) {
    sim::StoredFile file;
    file.mode = mode;
    file.locked = locked;
    file.stream.assign(1200, 0x11);
    return file;
}

// Folders are numbered from 1: 1 to 4 are Folder A to D and 5 is Other, which shows only while the
// recorder state reports it present.
TEST(RecorderPaneTest, FolderListHasFourOrFiveFoldersAndTitles) {
    WindowRig rig;
    rig.window->initialise();
    RecorderPane& pane = rig.recorderPane();
    EXPECT_EQ(WindowRig::Labels(pane.model()),
              (Labels{"Folder A", "Folder B", "Folder C", "Folder D", "Other"}));
    EXPECT_EQ(pane.title(), "Voice Parlex!");
    EXPECT_EQ(rig.window->freeSpaceText().rfind("Free space:", 0), 0u);

    // Opening a folder adds its name in capitals to the title.
    pane.openFolder(3);
    EXPECT_EQ(pane.title(), "Voice Parlex! - [FOLDER C]");
    pane.openFolder(5);
    EXPECT_EQ(pane.title(), "Voice Parlex! - [OTHER]");
    pane.openFolder(6);  // not a folder: nothing changes
    // The number 6 is refused, so the pane stays on Other.
    EXPECT_EQ(pane.currentFolder(), 5);

    WindowRig noOther;
    // This is set before initialise because initialise builds the folder list from the recorder
    // state.
    noOther.recorder.recorder->state().otherPresent = false;
    noOther.window->initialise();
    EXPECT_EQ(WindowRig::Labels(noOther.recorderPane().model()),
              (Labels{"Folder A", "Folder B", "Folder C", "Folder D"}));
}

TEST(RecorderPaneTest, VoiceFolderRowsCarryModeExtensionAndLockImage) {
    WindowRig rig(/*withDemo=*/false);
    auto& folderA = rig.recorder.recorder->state().folder(1);
    // Mode 2 gives .SP, 3 gives .HQ and 1 gives .LP, while modes 5 and 6 get no extension, as the
    // expected labels show; the second file is locked.
    folderA = {Recording(2), Recording(3, /*locked=*/true), Recording(1), Recording(5),
               Recording(6)};
    rig.window->initialise();
    RecorderPane& pane = rig.recorderPane();
    pane.openFolder(1);
    // Row 0 is the up row with an empty label; recordings follow in stored order, named by the
    // folder letter and a three-digit number counted from 001.
    EXPECT_EQ(WindowRig::Labels(pane.model()),
              (Labels{"", "A001.SP", "A002.HQ", "A003.LP", "A004", "A005"}));
    // Only the locked recording swaps its voice image for IMG_LOCKED.
    EXPECT_EQ(WindowRig::Images(pane.model()),
              (std::vector<int>{IMG_UP, IMG_VOICE, IMG_LOCKED, IMG_VOICE, IMG_VOICE, IMG_VOICE}));
}

TEST(RecorderPaneTest, OtherItemsStandInLabelOrderAndRowsLeadBackToTheirEntries) {
    WindowRig rig(/*withDemo=*/false);
    auto& other = rig.recorder.recorder->state().folder(5);
    for (const char* name : {"notes.txt", "Agenda.doc", "zebra.bin", "minutes.pdf"}) {
        // Entries are numbered by push order from 1, so the rows are sorted but still have to map
        // back to these numbers.
        other.push_back(sim::MakeOtherFile(name, {1, 2, 3}, 0));
    }
    rig.window->initialise();
    RecorderPane& pane = rig.recorderPane();
    pane.openFolder(5);
    // Rows are sorted by label, not by entry number, with the up row still first.
    EXPECT_EQ(WindowRig::Labels(pane.model()),
              (Labels{"", "Agenda.doc", "minutes.pdf", "notes.txt", "zebra.bin"}));
    // Entry numbers are the recorder's order: notes 1, Agenda 2, zebra 3, minutes 4.
    const int expected[] = {0, 2, 4, 1, 3};
    // Row 0, the up row, maps to entry 0; for example, row 2 is minutes.pdf, which was pushed
    // fourth, so it maps to 4.
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(pane.rowToEntry(row), expected[row]) << "row " << row;
        // rowToEntry also records the row's entry as the selected one, which this line checks
        // after each lookup.
        EXPECT_EQ(pane.selectedEntry(), expected[row]);
    }
    // The session table keeps the reverse link: entry 1 of folder 5, notes.txt, stands at row 3.
    EXPECT_EQ(rig.window->session().table.entry(5, 1)->row, 3);
}

TEST(RecorderPaneTest, DoubleClicksEnterFoldersGoUpPlayAndShowProperties) {
    WindowRig rig;
    rig.window->initialise();
    RecorderPane& pane = rig.recorderPane();

    rig.window->doubleClicked(PaneSide::Recorder, std::nullopt);  // empty space
    EXPECT_EQ(pane.currentFolder(), 0);
    // In the folder list, row n opens folder n+1, so row 1 opens Folder B, which the demo content
    // gives two recordings.
    rig.window->doubleClicked(PaneSide::Recorder, 1);
    EXPECT_EQ(pane.currentFolder(), 2);
    EXPECT_EQ(WindowRig::Labels(pane.model()), (Labels{"", "B001.SP", "B002.LP"}));
    // A double-click on a recording row plays it, and the flows record folder 2, entry 2.
    rig.window->doubleClicked(PaneSide::Recorder, 2);
    EXPECT_EQ(pane.selectedEntry(), 2);
    // Row 0 of a folder is the up row, which returns to the five-row folder list.
    rig.window->doubleClicked(PaneSide::Recorder, 0);
    EXPECT_EQ(pane.currentFolder(), 0);
    EXPECT_EQ(pane.model().rowCount(), 5);

    rig.window->doubleClicked(PaneSide::Recorder, 4);  // Other
    // In Other a double-click asks for properties instead of playing, and the row's entry becomes
    // the selection.
    rig.window->doubleClicked(PaneSide::Recorder, 1);
    EXPECT_EQ(pane.selectedEntry(), 1);
    EXPECT_EQ(rig.flows.calls, (Labels{"play recorder 2 2", "properties recorder"}));
}

TEST(RecorderPaneTest, CtrlALeavesTheUpRowOutAndUpdatesTheMenu) {
    WindowRig rig;
    rig.window->initialise();
    // The folder list has no up row, so select-all takes all five rows.
    rig.window->selectAllPressed(PaneSide::Recorder);
    EXPECT_EQ(rig.recorderPane().model().selectedRows(), (std::vector<int>{0, 1, 2, 3, 4}));
    rig.recorderPane().openFolder(1);
    rig.window->selectAllPressed(PaneSide::Recorder);
    // Inside a folder, select-all leaves out row 0, the up row, and takes only the recordings.
    EXPECT_EQ(rig.recorderPane().model().selectedRows(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(rig.window->mainMenu().enabled(CMD_ERASE_FILE));
    EXPECT_TRUE(rig.window->mainMenu().enabled(CMD_OPEN));
    // Delete erases the current selection rather than a single file.
    rig.window->deletePressed(PaneSide::Recorder);
    EXPECT_EQ(rig.flows.calls, (Labels{"erase recorder Selection"}));
}

// Main menu after a click: which commands are on, for each view and selection.
struct MenuCase {
    // The name labels the case both in gtest output, through PrintTo, and in the instantiated
    // test's name.
    const char* name;
    int folder;                  // 0 the folder list
    std::vector<int> selection;  // rows
    // When true, a copy from the local pane is pending, which can turn Paste on.
    bool localItemsPending;
    std::vector<int> enabled;  // of the commands the pane decides

    // Without this, gtest would print the case as raw bytes.
    friend void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }
};

class RecorderMenuState : public ::testing::TestWithParam<MenuCase> {};

TEST_P(RecorderMenuState, FollowsViewAndSelection) {
    const MenuCase& c = GetParam();
    WindowRig rig;
    rig.window->initialise();
    // Marking Local as the source makes the pending items come from the other pane, so they can be
    // pasted here.
    if (c.localItemsPending) {
        rig.window->cutCopyState().copyPending = true;
        rig.window->cutCopyState().source = PaneSide::Local;
    }
    if (c.folder != 0) {
        rig.recorderPane().openFolder(c.folder);
    }
    // The menu is recomputed from the selection passed to selectionChanged.
    rig.window->selectionChanged(PaneSide::Recorder, c.selection);
    ExpectPaneCommandsEnabled(rig.window->mainMenu(), c.enabled);
}

// In all six cases Erase All and Format stay on. Selecting only the up row turns on Return and
// Erase Folder but no file command, and adding a recording to it turns the file commands on. Paste
// is on in the folder list and in Other once a local copy is pending, and Open is on only when a
// recording or folder is selected.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderMenuState,
    ::testing::Values(MenuCase{"ListNothing", 0, {}, false, {CMD_ERASE_ALL, CMD_FORMAT}},
                      MenuCase{"ListFolder",
                               0,
                               {1},
                               false,
                               {CMD_OPEN, CMD_CUT, CMD_COPY, CMD_ERASE_FOLDER, CMD_ERASE_ALL,
                                CMD_FORMAT}},
                      MenuCase{"ListPaste", 0, {}, true, {CMD_PASTE, CMD_ERASE_ALL, CMD_FORMAT}},
                      MenuCase{"FolderUpOnly",
                               1,
                               {0},
                               false,
                               {CMD_RETURN, CMD_ERASE_FOLDER, CMD_ERASE_ALL, CMD_FORMAT}},
                      MenuCase{"FolderRecording",
                               1,
                               {0, 2},
                               false,
                               {CMD_OPEN, CMD_RETURN, CMD_PROPERTIES, CMD_CUT, CMD_COPY,
                                CMD_ERASE_FILE, CMD_ERASE_FOLDER, CMD_ERASE_ALL, CMD_FORMAT}},
                      MenuCase{"OtherFile",
                               5,
                               {1},
                               true,
                               {CMD_RETURN, CMD_PROPERTIES, CMD_CUT, CMD_COPY, CMD_PASTE,
                                CMD_ERASE_FILE, CMD_ERASE_FOLDER, CMD_ERASE_ALL, CMD_FORMAT}}),
    [](const auto& test) { return test.param.name; });

TEST(RecorderPaneTest, ContextMenusByViewAndRow) {
    WindowRig rig;
    rig.window->initialise();
    RecorderPane& pane = rig.recorderPane();

    // Right-clicking empty space in the folder list gives no menu at all.
    EXPECT_EQ(pane.contextMenu(std::nullopt), std::nullopt);  // folder list, empty space
    // A folder row's menu has Open and Properties off but offers Copy, Cut and Save, and it makes
    // that row's entry the selection.
    std::optional<MenuState> menu = pane.contextMenu(2);
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->enabled(CMD_RECORDER_OPEN));
    EXPECT_FALSE(menu->enabled(CMD_RECORDER_PROPERTIES));
    EXPECT_TRUE(menu->enabled(CMD_COPY) && menu->enabled(CMD_CUT) &&
                menu->enabled(CMD_RECORDER_SAVE));
    EXPECT_FALSE(menu->enabled(CMD_PASTE));
    EXPECT_EQ(pane.selectedEntry(), 2);

    pane.openFolder(1);
    // The up row gets no menu.
    EXPECT_EQ(pane.contextMenu(0), std::nullopt);  // the "up" item
    // Empty space inside a folder gives a menu with every item-specific command off.
    menu = pane.contextMenu(std::nullopt);
    ASSERT_TRUE(menu);
    for (int command : {CMD_RECORDER_OPEN, CMD_RECORDER_SAVE, CMD_RECORDER_ERASE,
                        CMD_RECORDER_PROPERTIES, CMD_COPY}) {
        EXPECT_FALSE(menu->enabled(command)) << command;
    }
    // A pending cut from the local pane is enough to turn Paste on in the next menu.
    rig.window->cutCopyState().cutPending = true;
    rig.window->cutCopyState().source = PaneSide::Local;
    menu = pane.contextMenu(3);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->enabled(CMD_RECORDER_OPEN) && menu->enabled(CMD_PASTE) &&
                menu->enabled(CMD_COPY));
    EXPECT_EQ(pane.selectedEntry(), 3);

    // In Other, Open stays off even on a file row, though the row still becomes the selection.
    pane.openFolder(5);
    menu = pane.contextMenu(1);
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->enabled(CMD_RECORDER_OPEN));
    EXPECT_EQ(pane.selectedEntry(), 1);
}

TEST(RecorderPaneTest, ContextOpenPlaysOnlyASelectedRecording) {
    WindowRig rig;
    rig.window->initialise();
    // In the folder list nothing is selected, so this only prompts; it is the single prompt
    // expected below.
    rig.window->command(CMD_RECORDER_OPEN);  // nothing selected
    rig.recorderPane().openFolder(1);
    rig.window->selectionChanged(PaneSide::Recorder, {2});
    // With row 2 of folder 1 selected, Open plays that recording, with no prompt.
    rig.window->command(CMD_RECORDER_OPEN);
    EXPECT_EQ(rig.prompter.texts(), (Labels{"Please select file first."}));
    EXPECT_EQ(rig.prompter.shown()[0].caption, "");
    EXPECT_EQ(rig.flows.calls, (Labels{"play recorder 1 2"}));
}

TEST(RecorderPaneTest, DeferredOpenFillsOnTheTimerAndIgnoresTheUserMeanwhile) {
    WindowRig rig;
    rig.window->initialise();
    RecorderPane& pane = rig.recorderPane();
    // The fill is deferred to the message queue, so the rows stay as they were until it runs.
    pane.openFolderLater(1);
    EXPECT_TRUE(pane.refreshPending());
    // Only one row stands, yet the pane already reports folder 1 as current.
    EXPECT_EQ(pane.model().rowCount(), 1);
    EXPECT_EQ(pane.contextMenu(1), std::nullopt);
    // Even the up row is ignored while the refresh is pending, so the pane stays in folder 1.
    rig.window->doubleClicked(PaneSide::Recorder, 0);
    EXPECT_EQ(pane.currentFolder(), 1);

    // This snapshot shows that the deferred fill, not the earlier calls, notifies the surface.
    const int changes = rig.surface.changes;
    // Pumping the hand-driven queue runs the deferred fill.
    rig.queue.advance(1);
    EXPECT_FALSE(pane.refreshPending());
    EXPECT_EQ(WindowRig::Labels(pane.model()), (Labels{"", "A001.SP", "A002.HQ", "A003.LP"}));
    EXPECT_GT(rig.surface.changes, changes);
    // After the fill nothing else is left queued.
    EXPECT_TRUE(rig.queue.idle());
}

TEST(RecorderPaneTest, UnreadableDirectoryKeepsFolderRowsButEmptiesFolders) {
    WindowRig rig;
    rig.window->initialise();
    // The fault is set after initialise, so only the explicit readDirectory runs into it.
    rig.recorder.recorder->faults().corruptSignature = true;
    rig.recorderPane().readDirectory();
    // The folder rows are rebuilt even though the read failed, while each folder comes back empty.
    rig.recorderPane().showFolderList();
    EXPECT_EQ(rig.recorderPane().model().rowCount(), 5);
    ASSERT_EQ(rig.prompter.texts().size(), 1u);
    // The failed read shows exactly one prompt, whose text starts with this prefix.
    EXPECT_EQ(rig.prompter.texts()[0].rfind("RUD error.", 0), 0u);
    EXPECT_EQ(rig.window->freeSpaceText(), "Free space: 0 KB");
    rig.recorderPane().openFolder(1);
    // Only the up row remains in Folder A.
    EXPECT_EQ(rig.recorderPane().model().rowCount(), 1);
}

}  // namespace
}  // namespace vp::ui::testing
