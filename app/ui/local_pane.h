// The right pane: the computer's volumes ("[My Computer]"), then folders and
// files. It fills itself from the file system on every change of folder,
// keeps the main menu and its context menu in step with the selection, and
// carries Open, Return, New Folder and Rename (with in-place label editing).
#pragma once

#include <optional>
#include <string>

#include "cut_copy_state.h"
#include "file_manager_flows.h"
#include "menu_state.h"
#include "pane_model.h"
#include "platform/prompter.h"
#include "platform/volumes.h"
#include "window_surface.h"

namespace vp::ui {

inline constexpr const char* kNewFolderName = "New Folder";
inline constexpr const char* kRenameCaption = "Voice Parlex!";
inline constexpr std::size_t kLongestLocalPath = 511;

class LocalPane {
  public:
    LocalPane(Volumes& volumes, MenuState& mainMenu, const CutCopyState& cutCopy,
              FileManagerFlows& flows, Prompter& prompter, WindowSurface& surface);

    PaneModel& model() { return model_; }
    const PaneModel& model() const { return model_; }
    // The folder shown (ending in "/"), or "[My Computer]".
    const std::string& localFolder() const { return localFolder_; }
    void setLocalFolder(std::string folder) { localFolder_ = std::move(folder); }
    const std::string& selectedLocalName() const { return selectedLocalName_; }
    void setSelectedLocalName(std::string name) { selectedLocalName_ = std::move(name); }
    bool atMyComputer() const;
    // localFolder is the root of a volume (the drive list is one level up).
    bool atVolumeRoot();

    void fill();

    void updateMenuState();
    // The context menu for a right click on `row` (nothing: empty space).
    MenuState contextMenu(std::optional<int> row);
    void doubleClick(std::optional<int> row);
    void pressDelete();
    void selectAll();

    // File "Open" and "Return" while this pane has the focus.
    void commandOpen();
    void commandReturn() { doubleClick(0); }
    // The context menu's "Open": open selectedLocalName as a recording.
    void contextOpen();
    void newFolder();
    void rename();
    // The in-place editor closed: the text typed, or nothing when the edit
    // was abandoned.
    void endLabelEdit(const std::optional<std::string>& typed);

  private:
    void listDrives();
    void goUp();
    std::string rowLabel(std::optional<int> row) const;
    void beginLabelEdit(int row);

    Volumes& volumes_;
    MenuState& mainMenu_;
    const CutCopyState& cutCopy_;
    FileManagerFlows& flows_;
    Prompter& prompter_;
    WindowSurface& surface_;

    PaneModel model_;
    std::string localFolder_ = "/";
    std::string selectedLocalName_;
    // The name of the item whose label is being edited (clicks meanwhile
    // may change selectedLocalName).
    std::string editedName_;
};

// "New Folder" for attempt 1, "New Folder (2)" for attempt 2, ...
std::string NewFolderName(int attempt);
// The name a rename gives: the typed text, with the old name's extension
// (from its last dot) when the typed text has no dot.
std::string RenamedName(const std::string& oldName, const std::string& typed);
// "C:\A\B\" goes up to "C:\A\": "/home/ann/" to "/home/".
std::string ParentFolder(const std::string& folder);

}  // namespace vp::ui
