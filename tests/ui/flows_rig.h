// The main window with its real flows on the recorder emulator: copy
// progress windows that record what they show and can press Cancel, a
// format window run headless on the same hand-pumped queue, and a player
// that records what it was handed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/copy_progress_window.h"
#include "ui/flash_writer_window.h"
#include "ui/main_window_flows.h"
#include "ui/recording_player.h"
#include "window_rig.h"

namespace vp::ui::testing {

// What the copy progress windows showed, over all windows of a test.
struct ProgressLog {
    int created = 0;
    int alive = 0;
    int mostAlive = 0;
    std::vector<std::string> fileLines;
    std::vector<bool> cancelEnabled;  // each setCancelEnabled call
    int pendingRuns = 0;              // runPendingMessages calls: one before each chunk
    int cancelAtRun = 0;              // press Cancel during this run (0: never)
    // Runs during every runPendingMessages, as messages would (a fault, a click).
    std::function<void()> duringPendingRun;
};

class ScriptedProgressWindow : public CopyProgressWindow {
  public:
    ScriptedProgressWindow(ProgressLog& log, std::function<void()> cancelPressed)
        : log_(log), cancelPressed_(std::move(cancelPressed)) {
        ++log_.created;
        log_.mostAlive = std::max(log_.mostAlive, ++log_.alive);
    }
    ~ScriptedProgressWindow() override { --log_.alive; }

    void show() override {}
    void setRange(int) override {}
    void setPosition(int) override {}
    void setFileLine(const std::string& name) override { log_.fileLines.push_back(name); }
    void setCancelEnabled(bool enabled) override {
        cancelEnabled_ = enabled;
        log_.cancelEnabled.push_back(enabled);
    }
    bool cancelled() const override { return cancelled_; }
    void runPendingMessages() override {
        ++log_.pendingRuns;
        if (log_.duringPendingRun) {
            log_.duringPendingRun();
        }
        if (log_.pendingRuns == log_.cancelAtRun && cancelEnabled_) {
            cancelled_ = true;
            cancelPressed_();
        }
    }

  private:
    ProgressLog& log_;
    std::function<void()> cancelPressed_;
    bool cancelEnabled_ = true;
    bool cancelled_ = false;
};

class ScriptedProgressWindows : public CopyProgressWindows {
  public:
    ProgressLog log;
    std::unique_ptr<CopyProgressWindow> create(std::function<void()> cancelPressed) override {
        return std::make_unique<ScriptedProgressWindow>(log, std::move(cancelPressed));
    }
};

// The format window without a screen: it opens, runs its steps on the queue
// until they end, and is closed as the user would close it.
class HeadlessFlashWriterWindows : public FlashWriterWindows {
  public:
    HeadlessFlashWriterWindows(ManualMessageQueue& queue, Prompter& prompter, fs::path folder)
        : queue_(queue), prompter_(prompter), folder_(std::move(folder)) {}

    int runs = 0;
    std::vector<int> positions;  // of the last run

    void runModal() override {
        ++runs;
        FlashWriterWindow window(queue_, prompter_, folder_);
        if (window.open()) {
            queue_.runUntilIdle();
            window.close();
        }
        positions = window.positionsShown();
    }

  private:
    ManualMessageQueue& queue_;
    Prompter& prompter_;
    fs::path folder_;
};

struct PlayerDouble : RecordingPlayer {
    struct Played {
        fs::path file;
        std::string displayName;
        std::vector<std::uint8_t> bytes;  // the file as it was when handed over
    };
    std::vector<Played> played;

    void play(const fs::path& file, const std::string& displayName) override {
        std::ifstream in(file, std::ios::binary);
        played.push_back({file,
                          displayName,
                          {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    }
};

struct FlowsRig {
    FlowsForwarder forwarder;
    WindowRig base{/*withDemo=*/true, &forwarder};
    ScriptedProgressWindows progressWindows;
    HeadlessFlashWriterWindows flashWriter{base.queue, base.prompter, base.scratch / "flash"};
    PlayerDouble player;
    MainWindowFlows flows{*base.window, FlowServices{base.prompter, base.queue, base.surface,
                                                     progressWindows, flashWriter, player}};
    fs::path local = base.scratch / "local";

    FlowsRig() {
        forwarder.setTarget(&flows);
        fs::create_directories(local);
        base.localPane().setLocalFolder(local.string() + "/");
    }
    ~FlowsRig() { forwarder.setTarget(nullptr); }

    MainWindow& window() { return *base.window; }
    ScriptedPrompter& prompter() { return base.prompter; }
    sim::RecorderEmulator& recorder() { return *base.recorder.recorder; }
    sim::RecorderState& state() { return recorder().state(); }
    RecorderPane& recorderPane() { return base.recorderPane(); }
    LocalPane& localPane() { return base.localPane(); }
    CutCopyState& cutCopy() { return window().cutCopyState(); }

    // Starts the window on the emulator; the local pane shows `local`.
    void start() {
        window().initialise();
        localPane().setLocalFolder(local.string() + "/");
        localPane().fill();
    }
    // Lets the queue run until the copy steps have ended.
    void runSteps() { base.queue.runUntilIdle(); }

    void selectRecorderRows(const std::vector<int>& rows) {
        window().focusReceived(PaneSide::Recorder);
        window().selectionChanged(PaneSide::Recorder, rows);
    }
    void selectLocalLabels(const std::vector<std::string>& labels) {
        window().focusReceived(PaneSide::Local);
        std::vector<int> rows;
        const PaneModel& model = localPane().model();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (std::find(labels.begin(), labels.end(), model.row(row).label) != labels.end()) {
                rows.push_back(row);
            }
        }
        window().selectionChanged(PaneSide::Local, rows);
    }
    // Cut (or Copy) rows of the recorder pane, paste them into the local
    // pane and let the copy run to its end.
    void pasteRecorderRowsLocally(const std::vector<int>& rows, int command = CMD_CUT) {
        selectRecorderRows(rows);
        window().command(command);
        window().focusReceived(PaneSide::Local);
        flows.paste(PaneSide::Local);
        runSteps();
    }
    // The stored streams of recorder folder `folder`, in entry order.
    std::vector<std::vector<std::uint8_t>> streams(int folder) {
        std::vector<std::vector<std::uint8_t>> list;
        for (const sim::StoredFile& file : state().folder(folder)) {
            list.push_back(file.stream);
        }
        return list;
    }
    std::vector<std::uint32_t> requestAddresses() {
        std::vector<std::uint32_t> list;
        for (const sim::RecordedRequest& request : recorder().requests()) {
            if (request.opcode == 0x28 || request.opcode == 0x2A) {
                list.push_back(request.address);
            }
        }
        return list;
    }
};

inline std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

inline std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A recording file as a copy from the recorder writes it: the header, then the stream.
inline std::vector<std::uint8_t> RecordingFile(int fileMode,
                                               const std::vector<std::uint8_t>& stream) {
    std::string bytes = RecordingBytes(fileMode).substr(0, 8);
    bytes.append(stream.begin(), stream.end());
    return Bytes(bytes);
}

}  // namespace vp::ui::testing
