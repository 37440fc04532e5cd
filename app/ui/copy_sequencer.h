// Copies recorder items to the computer one file at a time without blocking
// the window: every step does a little work and arms a one-shot timer for the
// next, so the window's queue runs between files (and, through the progress
// window, between the chunks of a file). A copy is a single file, a
// selection of one folder, or whole folders taken from the folder list into
// local folders "Folder A".."Folder D" and "Other".
//
// For each file: prepare (name, replace question, create) -> TIMER_READ_FILE
// -> WM_COPY_READ (stream it in) -> TIMER_NEXT_FILE -> the next file. In
// folder mode each folder begins with TIMER_FOLDER_FILES and ends with
// TIMER_NEXT_FOLDER. At the end the progress window goes and the sequencer
// reports which entries arrived complete: a move erases only those.
//
// The sequencer keeps its own copy of what to copy and where to, so nothing
// the panes do while it runs can redirect it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "copy_progress_window.h"
#include "device/recorder_session.h"
#include "platform/message_queue.h"
#include "platform/prompter.h"
#include "transfer/download.h"

namespace vp::ui {

struct CopyJob {
    std::filesystem::path destination;  // the local folder
    int folder = 0;                     // the recorder folder of `entries`
    std::vector<int> entries;           // entry numbers, in the order they are copied
    std::vector<int> folders;           // folder mode: whole recorder folders 1..5, in order
    bool move = false;                  // a pasted cut: what arrives complete is erased afterwards
    bool several = false;               // more than one item: the replace question offers Cancel

    bool folderMode() const { return !folders.empty(); }
};

// An entry that arrived complete, with its length and mode as the directory
// gave them when it was copied: a move erases it only while they still match.
struct CopiedEntry {
    int folder = 0;
    int number = 0;
    std::int32_t length = 0;
    std::int32_t mode = 0;

    bool operator==(const CopiedEntry&) const = default;
};

struct CopyResult {
    bool move = false;
    bool stopped = false;             // Cancel, or a failure that ended the sequence early
    std::vector<CopiedEntry> copied;  // every entry that arrived complete, in copy order
    std::vector<int> wholeFolders;    // folder mode: folders whose every entry arrived complete
};

class CopySequencer {
  public:
    class Listener {
      public:
        virtual ~Listener() = default;
        // A file or a folder was written in the local folder: refill the local pane.
        virtual void localFilesChanged() = 0;
        // The sequence has ended and its progress window is gone.
        virtual void copyFinished(const CopyResult& result) = 0;
    };

    CopySequencer(device::RecorderSession& session, Prompter& prompter, MessageQueue& queue,
                  CopyProgressWindows& windows, Listener& listener);
    ~CopySequencer();
    CopySequencer(const CopySequencer&) = delete;
    CopySequencer& operator=(const CopySequencer&) = delete;

    // A sequence is under way (its progress window exists).
    bool running() const { return window_ != nullptr; }

    // Creates the progress window and sends the first step: phase 0 for
    // entries of one folder, 255 for whole folders. Does nothing while a
    // sequence runs.
    void start(CopyJob job);

    // The copy messages WM_COPY_PROGRESS, WM_COPY_STEP (with its phase),
    // WM_COPY_READ and WM_COPY_CANCELLED. Always answers 1.
    int handleMessage(int message, int wParam = 0);

  private:
    class Progress;

    void beginFolders();      // phase 255
    void nextFolder();        // phase 240
    void beginFolderFiles();  // phase 0
    void nextFile();          // phase 1
    void filesDone();
    void readFile();  // WM_COPY_READ
    void finish();
    // Starts one-shot timer `timer`, whose tick sends `message` with `wParam`.
    void arm(int timer, int message, int wParam);
    void stopTimers();

    device::RecorderSession& session_;
    Prompter& prompter_;
    MessageQueue& queue_;
    CopyProgressWindows& windows_;
    Listener& listener_;
    std::unique_ptr<Progress> progress_;
    transfer::RecorderDownload download_;

    std::unique_ptr<CopyProgressWindow> window_;
    CopyJob job_;
    bool cancel_ = false;  // Cancel was pressed, or a failure ends the sequence
    int chunk_ = 0;        // the chunk last published (WM_COPY_PROGRESS shows it)

    std::size_t nextFolderIndex_ = 0;
    int folder_ = 0;                     // the recorder folder being copied
    std::filesystem::path destination_;  // the local folder its files go to
    std::vector<int> files_;             // that folder's entries to copy
    std::size_t nextFileIndex_ = 0;
    bool folderComplete_ = true;  // every entry of the folder so far arrived complete
    CopiedEntry current_;         // the entry prepared for WM_COPY_READ

    CopyResult result_;
};

}  // namespace vp::ui
