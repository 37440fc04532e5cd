/*
 * Runs a copy as a chain of small steps sent through handleMessage. Each step either does some
 * work and arms a one-shot timer whose tick sends the next message, or ends the sequence in
 * finish. In folder mode it walks job_.folders, making one local folder for each and copying
 * entries 1..count. Otherwise it copies the job's entries of one folder into its destination.
 * Progress sits between the download and the window, and it returns each chunk position through
 * WM_COPY_PROGRESS. Whether the window exists is the running flag.
 */
#include "copy_sequencer.h"

#include <algorithm>

#include "command_ids.h"
#include "device/dar_commands.h"
#include "transfer/message_text.h"
#include "transfer/recording_format.h"

namespace vp::ui {
namespace {

// One millisecond lets the tick wait only until the queue has handled what is already pending.
constexpr int kOneShotMs = 1;

// Creates `path` as a folder; an existing folder is used as it is.
bool MakeLocalFolder(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directory(path, ec);
    // Success depends on what stands at the path afterwards: an existing folder counts, and a file
    // of that name does not.
    return std::filesystem::is_directory(path, ec);
}

}  // namespace

// What the download shows goes to the progress window of the sequence; a
// chunk's position travels as WM_COPY_PROGRESS.
class CopySequencer::Progress final : public transfer::CopyProgress {
  public:
    explicit Progress(CopySequencer& sequencer) : sequencer_(sequencer) {}

    // Each forwarder except setPosition drops its call when no window exists, that is, outside a
    // sequence.
    void show() override {
        if (CopyProgressWindow* window = sequencer_.window_.get()) {
            window->show();
        }
    }
    void setRange(int maximum) override {
        if (CopyProgressWindow* window = sequencer_.window_.get()) {
            window->setRange(maximum);
        }
    }
    // The position is stored and then shown through the same handler case a queued
    // WM_COPY_PROGRESS uses.
    void setPosition(int position) override {
        sequencer_.chunk_ = position;
        sequencer_.handleMessage(WM_COPY_PROGRESS);
    }
    void setFileLine(const std::string& name) override {
        if (CopyProgressWindow* window = sequencer_.window_.get()) {
            window->setFileLine(name);
        }
    }
    void setCancelEnabled(bool enabled) override {
        if (CopyProgressWindow* window = sequencer_.window_.get()) {
            window->setCancelEnabled(enabled);
        }
    }
    bool cancelled() const override {
        const CopyProgressWindow* window = sequencer_.window_.get();
        return window != nullptr && window->cancelled();
    }
    void runPendingMessages() override {
        if (CopyProgressWindow* window = sequencer_.window_.get()) {
            window->runPendingMessages();
        }
    }

  private:
    CopySequencer& sequencer_;
};

CopySequencer::CopySequencer(device::RecorderSession& session, Prompter& prompter,
                             MessageQueue& queue, CopyProgressWindows& windows, Listener& listener)
    : session_(session),
      prompter_(prompter),
      queue_(queue),
      windows_(windows),
      listener_(listener),
      progress_(std::make_unique<Progress>(*this)),
      download_(session, prompter, *progress_) {}

CopySequencer::~CopySequencer() {
    // Each armed timer captures this, so all of them must stop before the sequencer is destroyed.
    stopTimers();
}

void CopySequencer::stopTimers() {
    // Only the copy timers are stopped; TIMER_DEVICE_LIST is not touched.
    for (int timer : {TIMER_READ_FILE, TIMER_NEXT_FILE, TIMER_NEXT_FOLDER, TIMER_FOLDER_FILES}) {
        queue_.stopTimer(timer);
    }
}

void CopySequencer::arm(int timer, int message, int wParam) {
    // The tick stops its timer before the step, so each timer fires once however long the step
    // takes.
    queue_.startTimer(timer, kOneShotMs, [this, timer, message, wParam] {
        queue_.stopTimer(timer);
        handleMessage(message, wParam);
    });
}

void CopySequencer::start(CopyJob job) {
    if (running()) {
        return;
    }
    job_ = std::move(job);
    // Every per-sequence value is reset. The move flag goes into the result now, because finish
    // hands on result_ as it stands.
    cancel_ = false;
    chunk_ = 0;
    result_ = CopyResult{};
    result_.move = job_.move;
    // The window exists before the first step, so running() is already true when that step checks
    // it.
    window_ = windows_.create([this] { handleMessage(WM_COPY_CANCELLED); });
    if (job_.folderMode()) {
        handleMessage(WM_COPY_STEP, COPY_FOLDERS);
    } else {
        // In single-folder mode folder_ and destination_ are set once here; in folder mode
        // nextFolder sets them for each folder.
        folder_ = job_.folder;
        destination_ = job_.destination;
        handleMessage(WM_COPY_STEP, COPY_FOLDER_FILES);
    }
}

int CopySequencer::handleMessage(int message, int wParam) {
    switch (message) {
        case WM_COPY_PROGRESS:
            // A chunk published after finish has no window to show it.
            if (window_) {
                window_->setPosition(chunk_);
            }
            break;
        case WM_COPY_STEP:
            if (!running()) {
                break;  // a step left over from a sequence that has ended
            }
            switch (wParam) {
                case COPY_FOLDERS:
                    beginFolders();
                    break;
                case COPY_NEXT_FOLDER:
                    nextFolder();
                    break;
                case COPY_FOLDER_FILES:
                    beginFolderFiles();
                    break;
                case COPY_NEXT_FILE:
                    nextFile();
                    break;
                default:
                    break;
            }
            break;
        case WM_COPY_READ:
            if (running()) {
                readFile();
            }
            break;
        case WM_COPY_CANCELLED:
            // Cancel only sets the flag. Steps check it at folder and file boundaries, and the
            // download sees the window's own flag.
            cancel_ = true;
            break;
        default:
            break;
    }
    return 1;
}

void CopySequencer::beginFolders() {
    nextFolderIndex_ = 0;
    nextFolder();
}

void CopySequencer::nextFolder() {
    // After Cancel no further folder is made, not even an empty one.
    if (cancel_ || nextFolderIndex_ >= job_.folders.size()) {
        finish();
        return;
    }
    // Example: with folders {1,3}, the first call makes destination/FolderName(1), the second
    // makes the one for 3, and a third finds the index at 2 and finishes.
    folder_ = job_.folders[nextFolderIndex_++];
    const std::string name = transfer::FolderName(folder_);
    destination_ = job_.destination / name;
    if (!MakeLocalFolder(destination_)) {
        // Whatever keeps this folder from being made (no right to write, a
        // file of that name, a full disk) keeps the next one too.
        prompter_.tell("", "Can not create folder " + transfer::Quoted(name) + ".",
                       PromptIcon::Exclamation);
        cancel_ = true;
        finish();
        return;
    }
    // The new folder appears in the local pane before its files are copied.
    listener_.localFilesChanged();
    arm(TIMER_FOLDER_FILES, WM_COPY_STEP, COPY_FOLDER_FILES);
}

void CopySequencer::beginFolderFiles() {
    files_.clear();
    if (job_.folderMode()) {
        // Entries 1..count are copied, capped at kMaxFileNumber. A count of 0 leaves files_ empty,
        // and the folder is recorded whole at once.
        const int count = std::min(session_.table.count(folder_), device::kMaxFileNumber);
        for (int number = 1; number <= count; ++number) {
            files_.push_back(number);
        }
    } else {
        files_ = job_.entries;
    }
    nextFileIndex_ = 0;
    // Cleared by any entry that is skipped, declined, empty or failed, and by a cancel before the
    // list ends.
    folderComplete_ = true;
    nextFile();
}

void CopySequencer::nextFile() {
    while (nextFileIndex_ < files_.size()) {
        if (cancel_) {
            folderComplete_ = false;
            break;
        }
        const int number = files_[nextFileIndex_++];
        const device::FolderEntry* entry = session_.table.entry(folder_, number);
        // Length and mode are taken from the directory before the copy so PlanMoveErasure can
        // compare them later; a missing entry records 0 for both.
        current_ = CopiedEntry{folder_, number, entry ? entry->length : 0, entry ? entry->mode : 0};
        const transfer::PrepareOutcome outcome =
            download_.prepare(folder_, number, destination_, job_.several);
        if (outcome == transfer::PrepareOutcome::Opened) {
            // The read runs on a later tick, so the queue runs between preparing and reading.
            arm(TIMER_READ_FILE, WM_COPY_READ, 0);
            return;  // the sequence goes on after the read
        }
        // Any outcome other than Opened means this entry did not arrive, so the folder cannot
        // count as whole.
        folderComplete_ = false;
        if (outcome == transfer::PrepareOutcome::Cancelled) {
            cancel_ = true;
        } else if (outcome == transfer::PrepareOutcome::CannotCreate) {
            // Told once: the next files would fail the same way.
            prompter_.tell("",
                           "Can not create file " + transfer::Quoted(download_.lastName()) + ".",
                           PromptIcon::Exclamation);
            cancel_ = true;
        }
        // Skipped (an empty entry) and Declined (the local file was kept) go on.
    }
    // Reached when the list is used up or a cancel broke the loop.
    filesDone();
}

void CopySequencer::filesDone() {
    if (!job_.folderMode()) {
        finish();
        return;
    }
    // Example: 3 entries, all Complete, with the index at 3 count as whole. One Declined entry
    // keeps the folder out.
    if (folderComplete_ && nextFileIndex_ >= files_.size()) {
        result_.wholeFolders.push_back(folder_);
    }
    listener_.localFilesChanged();
    // The next-folder step is armed even after a cancel; nextFolder then sees cancel_ and
    // finishes.
    arm(TIMER_NEXT_FOLDER, WM_COPY_STEP, COPY_NEXT_FOLDER);
}

void CopySequencer::readFile() {
    switch (download_.read()) {
        case transfer::ReadOutcome::Complete:
            result_.copied.push_back(current_);
            break;
        // An Empty read is not recorded as copied and spoils the folder's wholeness, but the
        // sequence goes on.
        case transfer::ReadOutcome::Empty:
            folderComplete_ = false;
            break;
        case transfer::ReadOutcome::Cancelled:
        case transfer::ReadOutcome::Failed:
            // The user was told of a failure; the recorder or the disk would
            // most likely fail the next file too.
            folderComplete_ = false;
            cancel_ = true;
            break;
    }
    // The next file is armed even after a failure; nextFile then sees cancel_ and ends the folder.
    arm(TIMER_NEXT_FILE, WM_COPY_STEP, COPY_NEXT_FILE);
    listener_.localFilesChanged();
}

void CopySequencer::finish() {
    stopTimers();
    // Dropping the window first makes running() false and gives the main window its input back
    // before the listener runs.
    window_.reset();
    result_.stopped = cancel_;
    const CopyResult result = std::move(result_);
    result_ = CopyResult{};
    // The result was moved into a local and result_ reset, so a start made from copyFinished
    // cannot change what is reported.
    listener_.copyFinished(result);
}

}  // namespace vp::ui
