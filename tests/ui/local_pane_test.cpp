// The local pane on a scratch folder: listing order, the "up" row and the
// drive list, opening files, New Folder numbering, Rename and the menu states.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ui/local_listing.h"
#include "window_rig.h"

namespace vp::ui::testing {
namespace {

using Labels = std::vector<std::string>;

// The order the pane must give, produced the slow way it was first written:
// each name inserted from the end, stepping back over the names that are
// equal or greater (case-insensitive).
std::vector<std::string> InsertFromTheEnd(const std::vector<std::string>& names) {
    std::vector<std::string> rows;
    for (const std::string& name : names) {
        std::size_t at = rows.size();
        // The >= (not >) makes a new name step back over names that compare equal, so among equal
        // labels the one given last ends up first. With names b, a, B the rows grow b, then a b,
        // then a B b. OrderLocalRows has to match this tie order, not just any sorted order.
        while (at > 0 && CompareLabels(rows[at - 1], name) >= 0) {
            --at;
        }
        // The cast is there because iterator arithmetic takes a signed offset while at is a
        // std::size_t.
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), name);
    }
    return rows;
}

// The listing is checked against the reference on 20 batches of 40 random entries. The fixed seed
// 7 makes every run draw the same batches, so a failing round can be repeated.
TEST(LocalListingTest, SameOrderAsInsertionFromTheEnd) {
    std::mt19937 random(7);
    // The stems are chosen to collide: case variants, a leading underscore, digit-only names, a
    // non-ASCII letter and extensions in both cases. With a suffix of 0 to 2 added, many names
    // repeat exactly, between folders and files as well as within each group.
    const char* const stems[] = {"a",  "A",    "b",    "B",  "_x", "Zz",
                                 "zZ", "a.sp", "A.SP", "10", "9",  "é"};
    for (int round = 0; round < 20; ++round) {
        std::vector<LocalEntry> entries;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        for (int i = 0; i < 40; ++i) {
            std::string name = stems[random() % std::size(stems)];
            name += std::to_string(random() % 3);
            // Each entry is a folder or a file with even odds, and its name is also recorded in
            // the matching group for the reference.
            const bool directory = random() % 2 == 0;
            entries.push_back({name, directory});
            (directory ? folders : files).push_back(name);
        }
        // The reference orders the folders and the files separately and puts every folder ahead of
        // every file, matching the pane's folder-then-file split.
        std::vector<std::string> expected = InsertFromTheEnd(folders);
        const std::vector<std::string> orderedFiles = InsertFromTheEnd(files);
        expected.insert(expected.end(), orderedFiles.begin(), orderedFiles.end());
        std::vector<std::string> labels;
        for (const PaneRow& row : OrderLocalRows(entries)) {
            labels.push_back(row.label);
        }
        // ASSERT stops at the first mismatching round, and the round number in the message shows
        // which batch failed.
        ASSERT_EQ(labels, expected) << "round " << round;
    }
}

// A folder whose name starts with a dot is left out, while a dotted file is kept. The image
// follows the extension in either case, so T.Hq and x.sp get IMG_VOICE while x.spx gets IMG_FILE.
// The dot in .profile sorts it ahead of the letters.
TEST(LocalListingTest, HiddenFoldersLeftOutHiddenFilesShownRecordingImages) {
    const std::vector<PaneRow> rows = OrderLocalRows({{".git", true},
                                                      {"x.spx", false},
                                                      {".profile", false},
                                                      {"Docs", true},
                                                      {"x.sp", false},
                                                      {"T.Hq", false}});
    EXPECT_EQ(rows, (std::vector<PaneRow>{{"Docs", IMG_FOLDER},
                                          {".profile", IMG_FILE},
                                          {"T.Hq", IMG_VOICE},
                                          {"x.sp", IMG_VOICE},
                                          {"x.spx", IMG_FILE}}));
}

// This fixture adds a home folder holding a visible folder, a hidden folder, a real recording, a
// text file and fake.LP, whose extension is a recording one but whose bytes are not. The recorder
// is unplugged before initialise, and the start-up message that follows is cleared so the tests
// see only their own prompts.
struct LocalRig : WindowRig {
    fs::path home = scratch / "home";
    LocalRig() {
        fs::create_directories(home / "Music");
        fs::create_directories(home / ".cache");
        WriteFile(home / "a001.SP", RecordingBytes(2));
        WriteFile(home / "notes.txt", "hello");
        WriteFile(home / "fake.LP", "not a recording");
        unplug();
        window->initialise();
        prompter.clear();
        open(home);
    }
    // The pane keeps folders with a trailing slash. setLocalFolder alone does not rebuild the
    // rows, so fill must follow it.
    void open(const fs::path& folder) {
        localPane().setLocalFolder(folder.string() + "/");
        localPane().fill();
    }
    // If the label is absent, find returns end, so the result is one past the last row rather than
    // an error.
    int rowOf(const std::string& label) {
        const std::vector<std::string> labels = WindowRig::Labels(localPane().model());
        return static_cast<int>(std::find(labels.begin(), labels.end(), label) - labels.begin());
    }
};

TEST(LocalPaneTest, FolderRowsStartWithUpThenFoldersThenFiles) {
    LocalRig rig;
    // The hidden .cache folder is missing from the expected rows. fake.LP still shows IMG_VOICE,
    // because the image depends only on the name, not on the bytes.
    EXPECT_EQ(WindowRig::Labels(rig.localPane().model()),
              (Labels{"", "Music", "a001.SP", "fake.LP", "notes.txt"}));
    EXPECT_EQ(WindowRig::Images(rig.localPane().model()),
              (std::vector<int>{IMG_UP, IMG_FOLDER, IMG_VOICE, IMG_VOICE, IMG_FILE}));
}

// The walk goes into Music by double click, back up with Return, then up through the rig's scratch
// folder, which the rig reports as a volume root, and on to the drive list.
TEST(LocalPaneTest, UpRowWalksToTheVolumeRootAndOnToTheDriveList) {
    LocalRig rig;
    LocalPane& pane = rig.localPane();
    rig.window->focusReceived(PaneSide::Local);
    rig.window->doubleClicked(PaneSide::Local, rig.rowOf("Music"));
    EXPECT_EQ(pane.localFolder(), rig.home.string() + "/Music/");
    rig.window->command(CMD_RETURN);
    EXPECT_EQ(pane.localFolder(), rig.home.string() + "/");
    rig.window->doubleClicked(PaneSide::Local, 0);
    EXPECT_EQ(pane.localFolder(), rig.scratch.string() + "/");  // a volume root of the rig
    EXPECT_EQ(pane.model().row(0), (PaneRow{"", IMG_UP}));
    rig.window->doubleClicked(PaneSide::Local, 0);
    // The drive list holds one row per rig volume, and Return is disabled there because nothing
    // lies above it.
    EXPECT_EQ(pane.localFolder(), "[My Computer]");
    EXPECT_EQ(
        pane.model().rows(),
        (std::vector<PaneRow>{{"/", IMG_DRIVE}, {rig.scratch.string() + "/", IMG_REMOVABLE}}));
    EXPECT_FALSE(rig.window->mainMenu().enabled(CMD_RETURN));
    // Double-clicking a drive row opens that volume's root.
    rig.window->doubleClicked(PaneSide::Local, 1);
    EXPECT_EQ(pane.localFolder(), rig.scratch.string() + "/");
}

// Both Removable volumes are listed, yet the one in row 0 shows IMG_FLOPPY and the one in row 1
// shows IMG_REMOVABLE. So the image depends on the row's position as well as on the kind.
TEST(LocalPaneTest, DriveImagesFollowKindAndPosition) {
    LocalRig rig;
    rig.volumes.set({{"/", VolumeKind::Removable},
                     {"/media/a/", VolumeKind::Removable},
                     {"/media/cd/", VolumeKind::CdRom},
                     {"/net/", VolumeKind::Fixed}});
    rig.localPane().setLocalFolder("[My Computer]");
    rig.localPane().fill();
    EXPECT_EQ(WindowRig::Images(rig.localPane().model()),
              (std::vector<int>{IMG_FLOPPY, IMG_REMOVABLE, IMG_CDROM, IMG_DRIVE}));
}

// Opening a folder that does not exist falls back to the drive list. Its 2 rows are the rig's two
// volumes seen in the walk above.
TEST(LocalPaneTest, AFolderThatWentAwayGivesTheDriveList) {
    LocalRig rig;
    rig.open(rig.home / "gone");
    EXPECT_EQ(rig.localPane().localFolder(), "[My Computer]");
    EXPECT_EQ(rig.localPane().model().rowCount(), 2);
}

// Only the real recording reaches the play flow. fake.LP fails the header check with a message,
// while the text file is ignored without one. Once a001.SP is deleted its row is still listed, and
// opening it now reports that the file cannot be opened.
TEST(LocalPaneTest, OpeningFilesChecksTheRecordingHeader) {
    LocalRig rig;
    rig.window->doubleClicked(PaneSide::Local, rig.rowOf("a001.SP"));
    rig.window->doubleClicked(PaneSide::Local, rig.rowOf("fake.LP"));
    rig.window->doubleClicked(PaneSide::Local, rig.rowOf("notes.txt"));  // not a recording: nothing
    fs::remove(rig.home / "a001.SP");
    rig.window->doubleClicked(PaneSide::Local, rig.rowOf("a001.SP"));
    EXPECT_EQ(rig.flows.calls, (Labels{"play local " + (rig.home / "a001.SP").string()}));
    EXPECT_EQ(rig.prompter.texts(),
              (Labels{"Invalid file format.", "Can not open file \"a001.SP\"."}));

    // File "Open" on a plain file goes through the same check.
    rig.open(rig.home);
    rig.window->focusReceived(PaneSide::Local);
    // Selecting the text file and using CMD_OPEN runs the same header check as a double click.
    rig.window->selectionChanged(PaneSide::Local, {rig.rowOf("notes.txt")});
    rig.window->command(CMD_OPEN);
    EXPECT_EQ(rig.prompter.texts().back(), "Invalid file format.");
}

// Each New Folder command appends its row last and opens the label editor on it. A cancelled edit
// keeps the default name, and the next free name gets (2), (3) and so on.
TEST(LocalPaneTest, NewFoldersAreNumberedAndOpenForNaming) {
    LocalRig rig;
    LocalPane& pane = rig.localPane();
    for (int i = 0; i < 3; ++i) {
        rig.window->command(CMD_LOCAL_NEW_FOLDER);
        EXPECT_EQ(pane.model().labelEditRow(), pane.model().rowCount() - 1);
        rig.window->labelEditEnded(std::nullopt);
    }
    EXPECT_TRUE(fs::is_directory(rig.home / "New Folder"));
    EXPECT_TRUE(fs::is_directory(rig.home / "New Folder (2)"));
    EXPECT_TRUE(fs::is_directory(rig.home / "New Folder (3)"));
    const Labels labels = WindowRig::Labels(pane.model());
    // After cancelled edits the rows are not re-sorted. The new folders stay at the end rather
    // than among the folders, and the last one created is selected.
    EXPECT_EQ(Labels(labels.end() - 3, labels.end()),
              (Labels{"New Folder", "New Folder (2)", "New Folder (3)"}));
    EXPECT_EQ(pane.selectedLocalName(), "New Folder (3)");

    // Naming it on creation renames it and refills in order.
    rig.window->command(CMD_LOCAL_NEW_FOLDER);
    rig.window->labelEditEnded("Archive");
    EXPECT_TRUE(fs::is_directory(rig.home / "Archive"));
    EXPECT_EQ(WindowRig::Labels(pane.model())[1], "Archive");

    // In the drive list nothing is created, and no message.
    pane.setLocalFolder("[My Computer]");
    pane.fill();
    rig.window->command(CMD_LOCAL_NEW_FOLDER);
    EXPECT_EQ(pane.model().labelEditRow(), std::nullopt);
    EXPECT_TRUE(rig.prompter.texts().empty());
}

// A typed name without an extension keeps the old one. A typed extension replaces it, and a name
// with no extension is taken as typed. Only the last extension of x.tar.gz carries over, giving
// y.gz.
TEST(LocalPaneTest, RenameKeepsTheExtensionUnlessOneIsTyped) {
    const struct {
        const char* oldName;
        const char* typed;
        const char* result;
    } cases[] = {{"A001.HQ", "Talk", "Talk.HQ"},
                 {"A001.HQ", "Talk.txt", "Talk.txt"},
                 {"Folder", "Renamed", "Renamed"},
                 {"x.tar.gz", "y", "y.gz"}};
    for (const auto& c : cases) {
        EXPECT_EQ(RenamedName(c.oldName, c.typed), c.result) << c.oldName << " -> " << c.typed;
    }

    LocalRig rig;
    WriteFile(rig.home / "A001.HQ", RecordingBytes(5));
    rig.open(rig.home);
    // Renaming through the window opens the editor on the selected row. Ending the edit with Talk
    // renames the file on disk and closes the editor.
    rig.window->selectionChanged(PaneSide::Local, {rig.rowOf("A001.HQ")});
    rig.window->command(CMD_LOCAL_RENAME);
    ASSERT_EQ(rig.localPane().model().labelEditRow(), rig.rowOf("A001.HQ"));
    rig.window->labelEditEnded("Talk");
    EXPECT_TRUE(fs::exists(rig.home / "Talk.HQ"));
    EXPECT_FALSE(fs::exists(rig.home / "A001.HQ"));
    EXPECT_EQ(rig.localPane().model().labelEditRow(), std::nullopt);
}

TEST(LocalPaneTest, RenameFailuresAskForAnotherNameAndReplaceNothing) {
    LocalRig rig;
    const int row = rig.rowOf("notes.txt");
    // The four bad names are an existing file, a name with a path separator, "..", and an empty
    // name. Each one shows a message and reopens the editor on the same row, and the test then
    // cancels it.
    for (const char* typed : {"a001.SP", "sub/dir.txt", "..", ""}) {
        rig.window->selectionChanged(PaneSide::Local, {row});
        rig.window->command(CMD_LOCAL_RENAME);
        rig.window->labelEditEnded(std::string(typed));
        EXPECT_EQ(rig.localPane().model().labelEditRow(), row) << typed;  // editing again
        rig.window->labelEditEnded(std::nullopt);
    }
    ASSERT_EQ(rig.prompter.shown().size(), 4u);
    EXPECT_EQ(rig.prompter.shown()[0].caption, "Voice Parlex!");
    EXPECT_EQ(rig.prompter.shown()[0].text,
              "File with this name already exists in this directory, please try another name.");
    // The clash with a001.SP leaves that file's bytes unchanged.
    EXPECT_EQ(RecordingBytes(2), [&] {
        std::ifstream in(rig.home / "a001.SP", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    EXPECT_TRUE(fs::exists(rig.home / "notes.txt"));

    // The same text as before changes nothing; the "up" row cannot be renamed.
    rig.window->command(CMD_LOCAL_RENAME);
    rig.window->labelEditEnded("notes.txt");
    rig.window->selectionChanged(PaneSide::Local, {0});
    rig.window->command(CMD_LOCAL_RENAME);
    EXPECT_EQ(rig.localPane().model().labelEditRow(), std::nullopt);
    EXPECT_EQ(rig.prompter.shown().size(), 4u);
}

// myComputer switches to the drive list before selecting, and recorderItemsPending marks a pending
// copy from the recorder. row is looked up by label through rowOf, and enabled lists the commands
// expected to be enabled.
struct LocalMenuCase {
    const char* name;
    const char* row;  // label of the selected row; "" the up row; nullptr nothing
    bool myComputer;
    bool recorderItemsPending;
    std::vector<int> enabled;

    // PrintTo makes the case name appear in failure output instead of the struct's raw bytes.
    friend void PrintTo(const LocalMenuCase& c, std::ostream* out) { *out << c.name; }
};

class LocalMenuState : public ::testing::TestWithParam<LocalMenuCase> {};

TEST_P(LocalMenuState, FollowsSelection) {
    const LocalMenuCase& c = GetParam();
    LocalRig rig;
    // The pending copy and the folder switch are set before focus and selection, so the menu
    // update that follows sees them.
    if (c.recorderItemsPending) {
        rig.window->cutCopyState().copyPending = true;
    }
    if (c.myComputer) {
        rig.localPane().setLocalFolder("[My Computer]");
        rig.localPane().fill();
    }
    rig.window->focusReceived(PaneSide::Local);
    rig.window->selectionChanged(PaneSide::Local,
                                 c.row ? std::vector<int>{rig.rowOf(c.row)} : std::vector<int>{});
    ExpectPaneCommandsEnabled(rig.window->mainMenu(), c.enabled);
}

// Paste appears only where recorder items are pending. Open is enabled for a recording and a
// folder but not for a plain file, and Return is missing in the drive list. The last lambda turns
// each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalMenuState,
    ::testing::Values(
        LocalMenuCase{"Nothing", nullptr, false, false, {CMD_RETURN, CMD_FORMAT}},
        LocalMenuCase{"UpRow", "", false, true, {CMD_RETURN, CMD_PASTE, CMD_FORMAT}},
        LocalMenuCase{
            "Recording",
            "a001.SP",
            false,
            false,
            {CMD_OPEN, CMD_RETURN, CMD_PROPERTIES, CMD_CUT, CMD_COPY, CMD_ERASE_FILE, CMD_FORMAT}},
        LocalMenuCase{"PlainFile",
                      "notes.txt",
                      false,
                      false,
                      {CMD_RETURN, CMD_PROPERTIES, CMD_CUT, CMD_COPY, CMD_ERASE_FILE, CMD_FORMAT}},
        LocalMenuCase{
            "Folder", "Music", false, false, {CMD_OPEN, CMD_RETURN, CMD_CUT, CMD_COPY, CMD_FORMAT}},
        LocalMenuCase{"Drive", "/", true, true, {CMD_PASTE, CMD_FORMAT}}),
    [](const auto& test) { return test.param.name; });

// contextMenu also sets the selection. With no row, the selection is cleared and only New Folder
// among the commands checked is enabled. With a row, that row becomes selected.
TEST(LocalPaneTest, ContextMenusByRow) {
    LocalRig rig;
    LocalPane& pane = rig.localPane();
    MenuState menu = pane.contextMenu(std::nullopt);
    for (int command : {CMD_LOCAL_OPEN, CMD_LOCAL_RENAME, CMD_LOCAL_ERASE, CMD_LOCAL_PROPERTIES,
                        CMD_COPY, CMD_PASTE}) {
        EXPECT_FALSE(menu.enabled(command)) << command;
    }
    EXPECT_TRUE(menu.enabled(CMD_LOCAL_NEW_FOLDER));
    EXPECT_EQ(pane.selectedLocalName(), "");

    menu = pane.contextMenu(rig.rowOf("a001.SP"));
    EXPECT_TRUE(menu.enabled(CMD_LOCAL_OPEN) && menu.enabled(CMD_COPY) &&
                menu.enabled(CMD_LOCAL_PROPERTIES));
    EXPECT_EQ(pane.selectedLocalName(), "a001.SP");
    menu = pane.contextMenu(rig.rowOf("notes.txt"));
    EXPECT_TRUE(!menu.enabled(CMD_LOCAL_OPEN) && menu.enabled(CMD_CUT) &&
                menu.enabled(CMD_LOCAL_RENAME));
    menu = pane.contextMenu(rig.rowOf("Music"));
    EXPECT_TRUE(!menu.enabled(CMD_LOCAL_OPEN) && !menu.enabled(CMD_LOCAL_PROPERTIES) &&
                menu.enabled(CMD_LOCAL_ERASE));
    menu = pane.contextMenu(0);
    EXPECT_TRUE(!menu.enabled(CMD_LOCAL_RENAME) && !menu.enabled(CMD_LOCAL_ERASE) &&
                !menu.enabled(CMD_COPY));

    // A pending recorder cut enables Paste on the blank area of a folder, but not in the drive
    // list.
    rig.window->cutCopyState().cutPending = true;  // recorder items wait
    EXPECT_TRUE(pane.contextMenu(std::nullopt).enabled(CMD_PASTE));
    pane.setLocalFolder("[My Computer]");
    pane.fill();
    EXPECT_FALSE(pane.contextMenu(std::nullopt).enabled(CMD_PASTE));
}

// Select all picks all 5 rows, the up row included. The selected name is Music, the first row that
// has a name, and Delete then goes to the erase flow on the selection.
TEST(LocalPaneTest, CtrlASelectsEveryRowAndDeleteGoesToTheEraseFlow) {
    LocalRig rig;
    rig.window->selectAllPressed(PaneSide::Local);
    EXPECT_EQ(rig.localPane().model().selectedRows().size(), 5u);
    EXPECT_EQ(rig.localPane().selectedLocalName(), "Music");
    rig.window->deletePressed(PaneSide::Local);
    EXPECT_EQ(rig.flows.calls, (Labels{"erase local Selection"}));
}

}  // namespace
}  // namespace vp::ui::testing
