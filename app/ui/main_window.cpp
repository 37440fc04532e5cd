/*
 * Runs the main window's logic without widgets. It owns the session, the cut/copy state, the main
 * menu and both panes. It turns each window message (focus, selection, clicks, drags, commands,
 * device arrival and removal) into a call on the pane concerned or on the flows; most calls end
 * with surface.changed so the screen redraws. The session reports directory errors and free-space
 * text back through this object as its listener. initialise must run first; closeWindow removes
 * the playback file, saves the local folder and closes the device.
 */
#include "main_window.h"

#include "device/dar_transport.h"
#include "device/diagnostic_dump.h"
#include "platform/texts.h"
#include "saved_local_folder.h"

namespace vp::ui {

// The panes take references into services_, so services_ must be declared before them in the class
// to be moved into place first.
MainWindow::MainWindow(Services services)
    : services_(std::move(services)),
      recorderPane_(session_, mainMenu_, cutCopy_, services_.flows, services_.queue,
                    services_.prompter, services_.surface),
      localPane_(services_.volumes, mainMenu_, cutCopy_, services_.flows, services_.prompter,
                 services_.surface) {
    session_.setListener(this);
}

MainWindow::~MainWindow() {
    // The device-list timer is stopped so it cannot fire into a destroyed window.
    services_.queue.stopTimer(TIMER_DEVICE_LIST);
}

// Makes one retry after waiting kDetectionRetryMs; the second open's result is final.
bool MainWindow::detectRecorder() {
    if (device::DarOpenDevice(kRecorderModel)) {
        return true;
    }
    services_.wait(kDetectionRetryMs);
    return device::DarOpenDevice(kRecorderModel);
}

void MainWindow::initialise() {
    session_.connected = detectRecorder();
    // A failed detection is told but is not fatal: the window still opens on the local pane, and
    // the recorder directory is not read.
    if (!session_.connected) {
        services_.prompter.tell(Text(TEXT_INIT_FAILED), Text(TEXT_CANNOT_DETECT), PromptIcon::Stop);
    }
    recorderPane_.resetFlags();
    cutCopy_.clearFlags();

    // "/" is set first, so it stays when LoadLocalFolder yields nothing; a saved folder that no
    // longer exists becomes the drive list in fill.
    localPane_.setLocalFolder("/");
    if (std::optional<std::string> saved = LoadLocalFolder(services_.savedFolderFile)) {
        localPane_.setLocalFolder(*saved);
    }
    if (session_.connected) {
        recorderPane_.readDirectory();
        recorderPane_.showFolderList();
    }
    localPane_.fill();
    services_.surface.changed();
}

void MainWindow::showDirectoryError(const std::string& text) {
    services_.prompter.tell("", text);
}

void MainWindow::setFreeSpaceText(const std::string& text) {
    freeSpaceText_ = text;
}

void MainWindow::updateMenuState() {
    if (focusedPane_ == PaneSide::Recorder) {
        recorderPane_.updateMenuState();
    } else {
        localPane_.updateMenuState();
    }
}

void MainWindow::focusReceived(PaneSide pane) {
    focusedPane_ = pane;
    updateMenuState();
    services_.surface.changed();
}

void MainWindow::selectionChanged(PaneSide pane, const std::vector<int>& rows) {
    if (pane == PaneSide::Recorder) {
        // The model takes the new selection before the menus are recomputed from it.
        recorderPane_.model().setSelectedRows(rows);
        recorderPane_.updateMenuState();
    } else {
        localPane_.model().setSelectedRows(rows);
        localPane_.updateMenuState();
    }
    services_.surface.changed();
}

void MainWindow::doubleClicked(PaneSide pane, std::optional<int> row) {
    if (pane == PaneSide::Recorder) {
        recorderPane_.doubleClick(row);
    } else {
        localPane_.doubleClick(row);
    }
    services_.surface.changed();
}

std::optional<MenuState> MainWindow::contextMenuFor(PaneSide pane, std::optional<int> row) {
    // The menu comes from whichever pane was clicked; focusedPane_ is left unchanged.
    std::optional<MenuState> menu =
        pane == PaneSide::Recorder ? recorderPane_.contextMenu(row) : localPane_.contextMenu(row);
    services_.surface.changed();
    return menu;
}

void MainWindow::deletePressed(PaneSide pane) {
    if (pane == PaneSide::Recorder) {
        recorderPane_.pressDelete();
    } else {
        localPane_.pressDelete();
    }
    services_.surface.changed();
}

void MainWindow::selectAllPressed(PaneSide pane) {
    if (pane == PaneSide::Recorder) {
        recorderPane_.selectAll();
    } else {
        localPane_.selectAll();
    }
    services_.surface.changed();
}

void MainWindow::labelEditEnded(const std::optional<std::string>& typed) {
    localPane_.endLabelEdit(typed);
    services_.surface.changed();
}

bool MainWindow::dragStarting(PaneSide source, int row) {
    if (source == PaneSide::Recorder) {
        const PaneModel& model = recorderPane_.model();
        // From the recorder, a drag needs no pending refresh, a valid row and a selection, and is
        // refused for row 0 inside a folder. From the local pane, only a voice or plain file may
        // be dragged; its label becomes selectedLocalName_ for the later upload.
        const bool insideFolder = recorderPane_.currentFolder() != kFolderList;
        return !recorderPane_.refreshPending() && model.validRow(row) &&
               !model.selectedRows().empty() && !(insideFolder && row == 0);
    }
    const PaneModel& model = localPane_.model();
    if (model.selectedRows().empty() || !model.validRow(row)) {
        return false;
    }
    const PaneRow& dragged = model.row(row);
    if (dragged.image != IMG_VOICE && dragged.image != IMG_FILE) {
        return false;
    }
    localPane_.setSelectedLocalName(dragged.label);
    return true;
}

void MainWindow::dropped(PaneSide source, PaneSide target) {
    // A drop on its own pane, or any drop while the recorder refresh is pending, is ignored
    // without a redraw.
    if (recorderPane_.refreshPending() || source == target) {
        return;
    }
    if (source == PaneSide::Local) {
        services_.flows.uploadToRecorder();
    } else {
        services_.flows.saveToLocal();
    }
    services_.surface.changed();
}

void MainWindow::command(int id) {
    // Main-menu commands go to the focused pane, while the context commands name their pane
    // themselves. An unknown id only triggers a redraw.
    const bool recorderFocused = focusedPane_ == PaneSide::Recorder;
    FileManagerFlows& flows = services_.flows;
    switch (id) {
        case CMD_OPEN:
            recorderFocused ? recorderPane_.commandOpen() : localPane_.commandOpen();
            break;
        case CMD_RETURN:
            recorderFocused ? recorderPane_.commandReturn() : localPane_.commandReturn();
            break;
        case CMD_PROPERTIES:
            flows.properties(focusedPane_);
            break;
        case CMD_CLOSE:
            // The dialog's accept command ends at once: nothing is cleaned up or saved.
            services_.surface.endDialog();
            // Returns before surface.changed, since the dialog is ending.
            return;
        case CMD_CUT:
            flows.cut(focusedPane_);
            break;
        case CMD_COPY:
            flows.copy(focusedPane_);
            break;
        case CMD_PASTE:
            flows.paste(focusedPane_);
            break;
        case CMD_ERASE_FILE:
            flows.erase(focusedPane_, EraseCommand::File);
            break;
        case CMD_ERASE_FOLDER:
            flows.erase(focusedPane_, EraseCommand::Folder);
            break;
        case CMD_ERASE_ALL:
            flows.erase(focusedPane_, EraseCommand::All);
            break;
        case CMD_FORMAT:
            flows.format();
            break;
        case CMD_IMPORT_AUDIO:
            flows.importAudio();
            break;
        case CMD_ABOUT:
            services_.surface.showAboutBox();
            break;
        case CMD_USER_MANUAL:
            services_.manual.open();
            break;
        case CMD_RECORDER_SAVE:
            flows.saveToLocal();
            break;
        case CMD_RECORDER_ERASE:
            flows.erase(PaneSide::Recorder, EraseCommand::Selection);
            break;
        case CMD_RECORDER_OPEN:
            recorderPane_.contextOpen();
            break;
        case CMD_RECORDER_PROPERTIES:
            flows.properties(PaneSide::Recorder);
            break;
        case CMD_LOCAL_OPEN:
            localPane_.contextOpen();
            break;
        case CMD_LOCAL_NEW_FOLDER:
            localPane_.newFolder();
            break;
        case CMD_LOCAL_RENAME:
            localPane_.rename();
            break;
        case CMD_LOCAL_ERASE:
            flows.erase(PaneSide::Local, EraseCommand::Selection);
            break;
        case CMD_LOCAL_PROPERTIES:
            flows.properties(PaneSide::Local);
            break;
        default:
            break;
    }
    services_.surface.changed();
}

void MainWindow::deviceArrived() {
    // When already connected, the device is reopened without a message. Otherwise a failed open is
    // ignored, and a successful one marks the session connected and reads the recorder's folders.
    if (session_.connected) {
        device::DarOpenDevice(kRecorderModel);  // already in use: nothing to tell
        return;
    }
    if (!device::DarOpenDevice(kRecorderModel)) {
        return;
    }
    services_.prompter.tell(kRecorderTitle, std::string("Voice Parlex! ") + Text(TEXT_CONNECTED),
                            PromptIcon::Information);
    session_.connected = true;
    recorderPane_.readDirectory();
    recorderPane_.showFolderList();
    services_.surface.changed();
}

void MainWindow::deviceRemovalComplete() {
    // The removal counts only when connected, a transport exists and reopening fails; a recorder
    // that still opens is taken as still attached.
    if (!session_.connected || device::DarTransport() == nullptr ||
        device::DarOpenDevice(kRecorderModel)) {
        return;
    }
    services_.prompter.tell(kRecorderTitle, Text(TEXT_UNPLUGGED), PromptIcon::Information);
    device::DarCloseDevice();
    session_.connected = false;
    // The old directory is forgotten before the read, so the pane cannot keep showing folders of
    // the unplugged recorder.
    recorderPane_.forgetDirectory();
    recorderPane_.readDirectory();  // fails quietly: the free space shows 0 KB
    recorderPane_.showFolderList();
    services_.surface.changed();
}

void MainWindow::closeWindow() {
    std::error_code ec;
    // Removing with an error code ignores a missing playback file. The folder is saved before the
    // device closes and the dialog ends.
    std::filesystem::remove(services_.playbackFile, ec);
    SaveLocalFolder(services_.savedFolderFile, localPane_.localFolder());
    device::DarCloseDevice();
    services_.surface.endDialog();
}

void MainWindow::saveDiagnosticDump(const std::filesystem::path& file) {
    const device::DumpResult result = device::WriteDiagnosticDump(session_.lastBuffer, file);
    // Only a failed dump is reported; DumpMessage gives the text for that result.
    if (result != device::DumpResult::Written) {
        services_.prompter.tell("", device::DumpMessage(result));
    }
}

}  // namespace vp::ui
