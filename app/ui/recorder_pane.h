// The left pane: the recorder's folder list (Folder A to D, and "Other" when
// the recorder has that area) and, inside a folder, its recordings or files.
// It shows the FolderTable of the last directory read, keeps the main menu
// and its context menu in step with the selection, and handles double
// clicks, keys and the Open and Return commands for this pane.
#pragma once

#include <optional>
#include <string>

#include "cut_copy_state.h"
#include "device/recorder_session.h"
#include "file_manager_flows.h"
#include "menu_state.h"
#include "pane_model.h"
#include "platform/message_queue.h"
#include "platform/prompter.h"
#include "window_surface.h"

namespace vp::ui {

inline constexpr const char* kRecorderTitle = "Voice Parlex!";
inline constexpr int kFolderList = 0;
inline constexpr int kOtherFolder = 5;

class RecorderPane {
  public:
    RecorderPane(device::RecorderSession& session, MenuState& mainMenu, const CutCopyState& cutCopy,
                 FileManagerFlows& flows, MessageQueue& queue, Prompter& prompter,
                 WindowSurface& surface);

    PaneModel& model() { return model_; }
    const PaneModel& model() const { return model_; }
    const std::string& title() const { return title_; }
    int currentFolder() const { return currentFolder_; }
    int selectedEntry() const { return selectedEntry_; }
    bool refreshPending() const { return refreshPending_; }
    bool directoryValid() const { return directoryValid_; }
    bool hasOther() const { return hasOther_; }

    // Start-up: no deferred fill pending, no "Other" area known.
    void resetFlags();
    // Reads the directory; a valid one sets directoryValid and hasOther. An
    // invalid one leaves both as they were (the table itself is emptied).
    void readDirectory();
    // The recorder was removed: the folder list shows nothing until the next valid read.
    void forgetDirectory() { directoryValid_ = false; }
    // The directory was read again by an erase or a format: a valid one sets
    // directoryValid and hasOther as readDirectory() does.
    void directoryReadElsewhere();

    void showFolderList();
    // Opens folder 1..5 (other values do nothing) and fills it at once, or on
    // the next TIMER_DEVICE_LIST tick (after uploads).
    void openFolder(int folder);
    void openFolderLater(int folder);

    // The "Other" entry whose recorded row is `row` (0 when none), also kept as selectedEntry.
    int rowToEntry(int row);
    // The entry row `row` shows in the open folder (0 when none), selectedEntry untouched.
    int entryAtRow(int row) const;

    // Main menu state after a click, a focus change or Ctrl+A.
    void updateMenuState();
    // The context menu to show for a right click on `row` (nothing: empty
    // space); nothing when no menu is shown.
    std::optional<MenuState> contextMenu(std::optional<int> row);
    void doubleClick(std::optional<int> row);
    void pressDelete();
    void selectAll();

    // File "Open" and "Return" while this pane has the focus.
    void commandOpen();
    void commandReturn() { showFolderList(); }
    // The context menu's "Open": play the selected recording.
    void contextOpen();

  private:
    bool insideFolder() const { return currentFolder_ != kFolderList; }
    bool insideVoiceFolder() const { return currentFolder_ >= 1 && currentFolder_ <= 4; }
    // The rows and menu items of a newly entered folder, up to its "up" item.
    void enterFolder(int folder);
    void fill();
    void fillVoiceFolder();
    void fillOther();
    void enablePasteForLocalItems(MenuState& menu) const;

    device::RecorderSession& session_;
    MenuState& mainMenu_;
    const CutCopyState& cutCopy_;
    FileManagerFlows& flows_;
    MessageQueue& queue_;
    Prompter& prompter_;
    WindowSurface& surface_;

    PaneModel model_{/*sorted=*/true};
    std::string title_;
    int currentFolder_ = kFolderList;
    int selectedEntry_ = 0;
    bool refreshPending_ = false;
    bool directoryValid_ = false;
    bool hasOther_ = false;
};

// "Voice Parlex!", "Voice Parlex! - [FOLDER A]", "Voice Parlex! - [OTHER]".
std::string RecorderPaneTitle(int folder);
// The label of an "Other" item whose information block could not be read.
std::string UnreadableOtherLabel(int number);

}  // namespace vp::ui
