// The main window's behaviour: start-up, the recorder's arrival and removal,
// the command dispatch of both menus, focus and the active pane, and the two
// ways of closing. It owns the state the panes share (the recorder session,
// the main menu, the cut/copy record) and the two panes. The window on the
// screen only shows it and hands it the user's actions.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "cut_copy_state.h"
#include "device/recorder_session.h"
#include "file_manager_flows.h"
#include "local_pane.h"
#include "menu_state.h"
#include "platform/message_queue.h"
#include "platform/prompter.h"
#include "platform/volumes.h"
#include "recorder_pane.h"
#include "user_manual.h"
#include "window_surface.h"

namespace vp::ui {

inline constexpr const char* kMainWindowTitle = "PC Parlex!";
inline constexpr const char* kRecorderModel = "Vortane ";
inline constexpr int kDetectionRetryMs = 1000;

class MainWindow : private device::DirectoryListener {
  public:
    struct Services {
        Prompter& prompter;
        MessageQueue& queue;
        Volumes& volumes;
        FileManagerFlows& flows;
        UserManual& manual;
        WindowSurface& surface;
        std::filesystem::path savedFolderFile;  // "VRTCFG.dat"
        std::filesystem::path playbackFile;     // the temporary playback file
        std::function<void(int ms)> wait;       // blocks the window thread for `ms`
    };

    explicit MainWindow(Services services);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Detects the recorder (one retry after 1000 ms), restores the saved
    // local folder and fills both panes.
    void initialise();

    // What the window shows.
    const std::string& freeSpaceText() const { return freeSpaceText_; }
    const MenuState& mainMenu() const { return mainMenu_; }
    RecorderPane& recorderPane() { return recorderPane_; }
    LocalPane& localPane() { return localPane_; }
    PaneSide focusedPane() const { return focusedPane_; }
    bool connected() const { return session_.connected; }
    device::RecorderSession& session() { return session_; }
    CutCopyState& cutCopyState() { return cutCopy_; }

    // The user's actions on the panes.
    void focusReceived(PaneSide pane);
    void selectionChanged(PaneSide pane, const std::vector<int>& rows);
    void doubleClicked(PaneSide pane, std::optional<int> row);
    // The menu to show for a right click (nothing: no menu).
    std::optional<MenuState> contextMenuFor(PaneSide pane, std::optional<int> row);
    void deletePressed(PaneSide pane);
    void selectAllPressed(PaneSide pane);
    void labelEditEnded(const std::optional<std::string>& typed);

    // Dragging between the panes. A drag of `row` may begin: in the recorder
    // pane not while a fill is pending, not on the "up" row, and only with a
    // selection; in the local pane only on a recording or a file of a
    // selection. Whatever row is dragged, the whole selection travels.
    bool dragStarting(PaneSide source, int row);
    // The drag was released over pane `target`: onto the other pane it copies
    // (Save or upload); anywhere else nothing happens.
    void dropped(PaneSide source, PaneSide target);

    // The main menu for the focused pane, after a flow changed a pane.
    void updateMenuState();

    // A command from the menu bar or a context menu.
    void command(int id);

    // Notices of the device watcher.
    void deviceArrived();
    void deviceRemovalComplete();

    // The close box or Escape: delete the temporary playback file, save the
    // local folder, close the transport, end. (File > "Close" ends at once.)
    void closeWindow();

    // The diagnostic dump of the last device reply into `file`; failures are told.
    void saveDiagnosticDump(const std::filesystem::path& file);

  private:
    void showDirectoryError(const std::string& text) override;
    void setFreeSpaceText(const std::string& text) override;
    bool detectRecorder();

    Services services_;
    device::RecorderSession session_;
    MenuState mainMenu_ = InitialMainMenu();
    CutCopyState cutCopy_;
    RecorderPane recorderPane_;
    LocalPane localPane_;
    PaneSide focusedPane_ = PaneSide::Recorder;
    std::string freeSpaceText_;
};

}  // namespace vp::ui
