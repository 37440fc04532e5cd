// The main window's file-manager flows: Cut, Copy and Paste with the window's
// own cut/copy record, "&Save" and the drops between the panes (through the
// copy sequencer to the computer, through the upload to the recorder), the
// erase commands of both panes, Format with the format window, the two
// Properties boxes, and handing recordings to the player.
//
// Nothing is lost on the way: a move erases only the items whose copy
// arrived complete (on the recorder only while they are unchanged), and
// while a copy runs no other transfer, erase or format starts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "copy_progress_window.h"
#include "copy_sequencer.h"
#include "file_manager_flows.h"
#include "flash_writer_window.h"
#include "platform/message_queue.h"
#include "platform/prompter.h"
#include "recording_player.h"
#include "window_surface.h"

namespace vp::ui {

class MainWindow;
class PaneModel;

struct FlowServices {
    Prompter& prompter;
    MessageQueue& queue;
    WindowSurface& surface;
    CopyProgressWindows& progressWindows;
    FlashWriterWindows& flashWriter;
    RecordingPlayer& player;
};

class MainWindowFlows : public FileManagerFlows, private CopySequencer::Listener {
  public:
    MainWindowFlows(MainWindow& window, FlowServices services);

    void cut(PaneSide pane) override { record(pane, /*cut=*/true); }
    void copy(PaneSide pane) override { record(pane, /*cut=*/false); }
    void paste(PaneSide pane) override;
    void saveToLocal() override { save(/*move=*/false); }
    void uploadToRecorder() override { upload(/*move=*/false); }
    void erase(PaneSide pane, EraseCommand command) override;
    void format() override;
    void importAudio() override;
    void properties(PaneSide pane) override;
    void playRecorderRecording(int folder, int number) override;
    void playLocalRecording(const std::filesystem::path& file) override;

    // A copy, upload, audio import or playback copy is under way.
    bool busy() const { return sequencer_.running() || transferring_; }
    CopySequencer& sequencer() { return sequencer_; }

  private:
    void record(PaneSide pane, bool cut);
    void pasteIntoRecorder();
    void pasteIntoLocal();
    // No transfer runs; a pending record of the other pane's items is dropped.
    bool beginTransferFrom(PaneSide from);
    void save(bool move);
    void upload(bool move);
    void eraseRecorderSelection();
    void eraseLocalSelection();
    void eraseMovedEntries(const CopyResult& result);
    void recorderProperties();
    void localProperties();
    // Runs `transfer` with a "Copying File..." window whose Cancel it sees,
    // as the one transfer under way (busy() holds meanwhile).
    void runWithProgressWindow(const std::function<void(CopyProgressWindow&)>& transfer);
    // The stored length of the entry row `row` of the recorder pane shows (-1: a folder row).
    std::int64_t recorderRowLength(int row) const;

    // CopySequencer::Listener
    void localFilesChanged() override;
    void copyFinished(const CopyResult& result) override;

    MainWindow& window_;
    FlowServices services_;
    CopySequencer sequencer_;
    bool transferring_ = false;  // an upload, an audio import or a playback copy runs
};

// Why "Import Audio..." needs a voice folder open, in the system language.
std::string ImportNeedsVoiceFolderText();

// The rows of `model` that carry the recorded rows' labels (and lengths, where
// `lengthOf` gives one), each row taken once, in the recorded order.
std::vector<int> FindSavedRows(const PaneModel& model, const std::vector<SavedRow>& saved,
                               const std::function<std::int64_t(int row)>& lengthOf);

}  // namespace vp::ui
