// The main window on the screen: the menu bar, the two panes with their
// title, free-space and path lines, the active-pane marks, and the dialogs.
// Every decision is MainWindow's; this class shows it and passes on what the
// user does.
#pragma once

#include <QMainWindow>

#include <filesystem>
#include <map>
#include <memory>

#include "copy_progress_dialog.h"
#include "file_manager_flows.h"
#include "flash_writer_dialog.h"
#include "main_window.h"
#include "main_window_flows.h"
#include "platform/device_watcher.h"
#include "platform/message_queue.h"
#include "platform/pdf_reader.h"
#include "platform/prompter.h"
#include "platform/volumes.h"
#include "recorder_emulator.h"
#include "recording_player.h"
#include "user_manual.h"
#include "window_surface.h"

class QAction;
class QFrame;
class QLineEdit;
class QRadioButton;
class QSocketNotifier;

namespace vp::ui {

class PaneDrag;
class PaneView;

struct MainWindowOptions {
    // Set with --device sim:DIR: the Device menu plugs and unplugs it.
    std::shared_ptr<sim::RecorderEmulator> emulator;
    // help.ini and the manual.
    std::filesystem::path dataFolder;
    std::filesystem::path savedFolderFile;
    // Message boxes; the Qt ones unless a test brings its own.
    Prompter* prompter = nullptr;
    // Where Format finds "voiceparlex.ini", "FlashWriter.bin" and the images.
    std::filesystem::path flashFolder = ".";
    // Who plays recordings; the player window when not set (tests set their own).
    RecordingPlayer* player = nullptr;
};

class MainWindowWidget : public QMainWindow, private WindowSurface {
    Q_OBJECT
  public:
    explicit MainWindowWidget(MainWindowOptions options, QWidget* parent = nullptr);
    ~MainWindowWidget() override;

    // Shows the window, then detects the recorder and fills the panes.
    void start();
    // A second start of the program asked this one to come forward.
    void bringToFront();

    MainWindow& logic() { return *logic_; }
    MainWindowFlows& flows() { return *flows_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // WindowSurface
    void changed() override;
    void setBusy(bool busy) override;
    void showAboutBox() override;
    void endDialog() override;
    std::optional<AudioImportChoice> chooseAudioToImport(int suggestedFileMode) override;

    void buildMenus();
    void buildFlows();
    void buildSimulatorMenu();
    QWidget* buildPanes();
    void connectPane(PaneView* view, PaneSide side);
    PaneSide sideOf(const PaneView* view) const;
    void watchDevices();
    void showContextMenu(PaneSide side, std::optional<int> row, const QPoint& globalPos);
    void showActivePane();
    void saveDiagnosticDump();
    void updateSimulatorMenu();

    MainWindowOptions options_;
    std::unique_ptr<Prompter> ownPrompter_;
    Prompter* prompter_;
    std::unique_ptr<MessageQueue> queue_;
    MountedVolumes volumes_;
    FlowsForwarder forwarder_;
    std::unique_ptr<RecordingPlayer> ownPlayer_;
    std::unique_ptr<QtCopyProgressWindows> progressWindows_;
    std::unique_ptr<QtFlashWriterWindows> flashWriter_;
    DesktopPdfReader pdfReader_;
    std::unique_ptr<UserManual> manual_;
    std::unique_ptr<MainWindow> logic_;
    std::unique_ptr<MainWindowFlows> flows_;

    ManualDeviceWatcher simulatedWatcher_;
    std::unique_ptr<UdevDeviceWatcher> udevWatcher_;
    QSocketNotifier* udevNotifier_ = nullptr;

    PaneView* recorderView_ = nullptr;
    PaneView* localView_ = nullptr;
    PaneDrag* drag_ = nullptr;
    QLineEdit* recorderTitle_ = nullptr;
    QLineEdit* freeSpace_ = nullptr;
    QLineEdit* localPath_ = nullptr;
    QRadioButton* recorderMark_ = nullptr;
    QRadioButton* localMark_ = nullptr;
    QFrame* recorderFrame_ = nullptr;
    QFrame* localFrame_ = nullptr;
    std::map<int, QAction*> actions_;
    QAction* plugAction_ = nullptr;
    QAction* unplugAction_ = nullptr;
    int busyDepth_ = 0;
    bool ending_ = false;
};

}  // namespace vp::ui
