// Start-up with and without the recorder, arrival and removal, the two ways
// of closing, the command dispatch, Japanese texts and the diagnostic dump.
#include <gtest/gtest.h>

#include "device/dar_transport.h"
#include "ui/menu_layout.h"
#include "ui/saved_local_folder.h"
#include "window_rig.h"

namespace vp::ui::testing {
namespace {

using Labels = std::vector<std::string>;

// With the recorder present, start-up neither waits nor prompts. The local pane opens "/" because
// no folder has been saved yet.
TEST(MainWindowStartUp, WithTheRecorderShowsFoldersAndNoMessage) {
    WindowRig rig;
    rig.window->initialise();
    EXPECT_TRUE(rig.window->connected());
    EXPECT_TRUE(rig.waits.empty());
    EXPECT_TRUE(rig.prompter.shown().empty());
    EXPECT_EQ(rig.recorderPane().model().rowCount(), 5);
    EXPECT_EQ(rig.localPane().localFolder(), "/");  // no saved folder yet
    EXPECT_EQ(rig.localPane().model().row(0), (PaneRow{"", IMG_UP}));
    // The menus as they start; filling the local pane then offers "Return".
    for (int command : {CMD_OPEN, CMD_PROPERTIES, CMD_RETURN, CMD_CUT, CMD_PASTE}) {
        // InitialMainMenu is the menu before anything is filled. mainMenu is checked after
        // initialise, once the local pane's fill has enabled Return.
        EXPECT_FALSE(InitialMainMenu().enabled(command)) << command;
    }
    EXPECT_TRUE(InitialMainMenu().enabled(CMD_COPY));
    EXPECT_TRUE(rig.window->mainMenu().enabled(CMD_RETURN));
    EXPECT_FALSE(rig.window->mainMenu().enabled(CMD_OPEN));
}

// Without the recorder, start-up waits once for 1000 and then shows a Stop box. The recorder pane
// stays empty while the local pane is still filled.
TEST(MainWindowStartUp, WithoutTheRecorderRetriesOnceThenTellsAndRunsOn) {
    WindowRig rig;
    rig.unplug();
    rig.window->initialise();
    EXPECT_FALSE(rig.window->connected());
    EXPECT_EQ(rig.waits, (std::vector<int>{1000}));
    ASSERT_EQ(rig.prompter.shown().size(), 1u);
    const ScriptedPrompter::Shown& box = rig.prompter.shown()[0];
    EXPECT_EQ(box.caption, "Initialization failed");
    EXPECT_EQ(box.text, "Can not detect the device, please check the connection.");
    EXPECT_EQ(box.icon, PromptIcon::Stop);
    EXPECT_EQ(rig.recorderPane().model().rowCount(), 0);
    EXPECT_GT(rig.localPane().model().rowCount(), 0);

    // Menu updates in the recorder pane do nothing while not connected.
    const MenuState before = rig.window->mainMenu();
    // A selection change in the recorder pane must leave the menu exactly as it was while
    // disconnected.
    rig.window->selectionChanged(PaneSide::Recorder, {});
    EXPECT_EQ(rig.window->mainMenu(), before);
}

TEST(MainWindowStartUp, FoundOnTheRetry) {
    WindowRig rig;
    rig.unplug();
    // onWait runs during the single wait, so the retry finds the recorder and no message appears.
    rig.onWait = [&] { rig.plugIn(); };  // plugged in during the second's wait
    rig.window->initialise();
    EXPECT_TRUE(rig.window->connected());
    EXPECT_EQ(rig.waits, (std::vector<int>{1000}));
    EXPECT_TRUE(rig.prompter.shown().empty());
}

TEST(MainWindowArrival, WhileConnectedShowsNothing) {
    WindowRig rig;
    rig.window->initialise();
    rig.recorderPane().openFolder(1);
    rig.window->deviceArrived();
    EXPECT_TRUE(rig.prompter.shown().empty());
    EXPECT_EQ(rig.recorderPane().currentFolder(), 1);  // the view stays
}

TEST(MainWindowArrival, AfterAFailedStartConnectsAndShowsTheFolders) {
    WindowRig rig;
    rig.unplug();
    rig.window->initialise();
    rig.prompter.clear();
    // An arrival while the recorder is still absent is silent and leaves the window disconnected.
    rig.window->deviceArrived();  // something else arrived
    EXPECT_TRUE(rig.prompter.shown().empty());
    EXPECT_FALSE(rig.window->connected());

    rig.plugIn();
    rig.window->deviceArrived();
    ASSERT_EQ(rig.prompter.shown().size(), 1u);
    EXPECT_EQ(rig.prompter.shown()[0].caption, "Voice Parlex!");
    EXPECT_EQ(rig.prompter.shown()[0].text, "Voice Parlex! connected.");
    EXPECT_EQ(rig.prompter.shown()[0].icon, PromptIcon::Information);
    EXPECT_TRUE(rig.window->connected());
    EXPECT_EQ(rig.recorderPane().model().rowCount(), 5);
}

TEST(MainWindowRemoval, TellsClosesAndEmptiesThePane) {
    WindowRig rig;
    rig.window->initialise();
    rig.recorderPane().openFolder(2);
    // A removal notice while the recorder still answers changes nothing and shows no message.
    rig.window->deviceRemovalComplete();  // another device went: the recorder still answers
    EXPECT_TRUE(rig.prompter.shown().empty());

    rig.unplug();
    // Once the recorder is gone, the notice reports it, drops the transport, returns to the folder
    // list (folder 0), empties the pane and resets the free space text.
    rig.window->deviceRemovalComplete();
    EXPECT_EQ(rig.prompter.texts(), (Labels{"Voice Parlex! unplugged."}));
    EXPECT_FALSE(rig.window->connected());
    EXPECT_EQ(device::DarTransport(), nullptr);
    EXPECT_EQ(rig.recorderPane().currentFolder(), 0);
    EXPECT_EQ(rig.recorderPane().model().rowCount(), 0);
    EXPECT_EQ(rig.window->freeSpaceText(), "Free space: 0 KB");

    // No transport any more: a second removal notice says nothing.
    rig.window->deviceRemovalComplete();
    EXPECT_EQ(rig.prompter.shown().size(), 1u);
    rig.plugIn();
    rig.window->deviceArrived();
    EXPECT_EQ(rig.recorderPane().model().rowCount(), 5);
}

// File Close ends the window without saving the folder, deleting the temporary file or releasing
// the transport. closeWindow does all three. The inner block destroys the first rig before the
// second one starts.
TEST(MainWindowClose, TheCloseBoxSavesTheFolderAndFileCloseDoesNot) {
    fs::path saved;
    fs::path shown;
    {
        WindowRig rig;
        saved = rig.scratch / "config" / "VRTCFG.dat";
        shown = rig.scratch / "shown";
        fs::create_directories(shown);
        WriteFile(rig.scratch / "kxvtmp01.kxv", "temporary");
        rig.window->initialise();
        rig.localPane().setLocalFolder(shown.string() + "/");
        rig.window->command(CMD_CLOSE);
        EXPECT_TRUE(rig.surface.ended);
        EXPECT_FALSE(fs::exists(saved));
        EXPECT_TRUE(fs::exists(rig.scratch / "kxvtmp01.kxv"));
        EXPECT_NE(device::DarTransport(), nullptr);

        rig.surface.ended = false;
        rig.window->closeWindow();
        EXPECT_TRUE(rig.surface.ended);
        EXPECT_EQ(LoadLocalFolder(saved), shown.string() + "/");
        EXPECT_FALSE(fs::exists(rig.scratch / "kxvtmp01.kxv"));
        EXPECT_EQ(device::DarTransport(), nullptr);
    }
    // The next start opens that folder (the rig's scratch folder is made anew,
    // so the file is written again here).
    WindowRig next;
    fs::create_directories(shown);
    SaveLocalFolder(next.scratch / "config" / "VRTCFG.dat", shown.string() + "/");
    next.window->initialise();
    EXPECT_EQ(next.localPane().localFolder(), shown.string() + "/");
}

TEST(MainWindowCommands, GoToTheFocusedPaneAndTheFlows) {
    WindowRig rig;
    rig.window->initialise();
    // No focus has been given yet, so CMD_CUT goes to the recorder pane. The recorder-only
    // commands keep their own flows after focus moves to the local pane.
    rig.window->command(CMD_CUT);
    rig.window->focusReceived(PaneSide::Local);
    for (int command : {CMD_COPY, CMD_PASTE, CMD_PROPERTIES, CMD_ERASE_FILE, CMD_ERASE_FOLDER,
                        CMD_ERASE_ALL, CMD_FORMAT, CMD_RECORDER_SAVE, CMD_RECORDER_ERASE,
                        CMD_RECORDER_PROPERTIES, CMD_LOCAL_ERASE, CMD_LOCAL_PROPERTIES}) {
        rig.window->command(command);
    }
    EXPECT_EQ(rig.flows.calls,
              (Labels{"cut recorder", "copy local", "paste local", "properties local",
                      "erase local File", "erase local Folder", "erase local All", "format", "save",
                      "erase recorder Selection", "properties recorder", "erase local Selection",
                      "properties local"}));
    rig.window->command(CMD_ABOUT);
    EXPECT_EQ(rig.surface.aboutBoxes, 1);

    // File "Open" in the recorder pane at the folder list opens the first selected folder.
    rig.window->focusReceived(PaneSide::Recorder);
    // Recorder rows count from 0 while folders count from 1, so row 3 opens folder 4. Return goes
    // back to the folder list, folder 0.
    rig.window->selectionChanged(PaneSide::Recorder, {3});
    rig.window->command(CMD_OPEN);
    EXPECT_EQ(rig.recorderPane().currentFolder(), 4);
    rig.window->command(CMD_RETURN);
    EXPECT_EQ(rig.recorderPane().currentFolder(), 0);
}

TEST(MainWindowLanguage, JapaneseTextsForMessagesAndMenusQuotedTextsStayEnglish) {
    WindowRig rig;
    rig.unplug();
    // SetSystemLanguage is process-wide, so it is set back to English at the end. The Japanese
    // failure text is a different message, not a translation of the English one, and folder labels
    // and context menu titles stay English.
    SetSystemLanguage(kLanguageJapanese);
    rig.window->initialise();
    ASSERT_EQ(rig.prompter.shown().size(), 1u);
    EXPECT_EQ(rig.prompter.shown()[0].caption, "接続について");
    EXPECT_EQ(rig.prompter.shown()[0].text,
              "VPを接続できませんでした。VPをパソコンから取り外し、もう一度接続してください。");
    rig.plugIn();
    rig.window->deviceArrived();
    EXPECT_EQ(rig.prompter.shown()[1].text, "Voice Parlex! が接続されました。");
    EXPECT_EQ(rig.window->freeSpaceText().rfind("メモリ空き容量:", 0), 0u);
    EXPECT_EQ(rig.recorderPane().model().row(0).label, "Folder A");

    const std::vector<MenuLayout> menus = MainMenuLayout();
    EXPECT_EQ(menus[0].title, "ファイル(&F)");
    EXPECT_EQ(menus[2].title, "消去(&r)");
    EXPECT_EQ(MenuText(CMD_USER_MANUAL), "ユーザ－マニュアル");
    EXPECT_EQ(MenuText(CMD_RECORDER_SAVE), "保存");
    EXPECT_EQ(RecorderContextMenuLayout().title, "Vortane RUD");
    EXPECT_EQ(LocalContextMenuLayout().title, "Local Disk");
    SetSystemLanguage(kLanguageEnglish);
    EXPECT_EQ(MenuText(CMD_RECORDER_SAVE), "&Save");
    EXPECT_EQ(MainMenuLayout()[3].title, "&Help");
}

TEST(MainWindowLanguage, EveryMenuCommandHasATextInBothLanguages) {
    for (int language : {kLanguageEnglish, kLanguageJapanese}) {
        SetSystemLanguage(language);
        std::vector<MenuLayout> menus = MainMenuLayout();
        menus.push_back(RecorderContextMenuLayout());
        menus.push_back(LocalContextMenuLayout());
        for (const MenuLayout& menu : menus) {
            for (int command : menu.items) {
                // Every command in every layout, separators aside, must have a non-empty text in
                // both languages.
                EXPECT_TRUE(command == kSeparator || !MenuText(command).empty()) << command;
            }
        }
    }
    SetSystemLanguage(kLanguageEnglish);
}

TEST(MainWindowDump, WritesTheLastReplyOrSaysWhy) {
    WindowRig rig;
    // Before initialise there is no reply to write. Afterwards, 2048 bytes are written. A path
    // inside a missing folder cannot be created and reports an error.
    rig.window->saveDiagnosticDump(rig.scratch / "empty.dsk");
    EXPECT_EQ(rig.prompter.texts(), (Labels{"Data buffer empty, can not write data file."}));
    rig.window->initialise();  // reads the directory
    rig.window->saveDiagnosticDump(rig.scratch / "dir.dsk");
    EXPECT_EQ(fs::file_size(rig.scratch / "dir.dsk"), 2048u);
    rig.window->saveDiagnosticDump(rig.scratch / "missing" / "x.dsk");
    EXPECT_EQ(rig.prompter.texts().back(), "File create error.");
}

}  // namespace
}  // namespace vp::ui::testing
