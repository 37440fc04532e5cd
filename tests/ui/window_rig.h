// A main window without a screen: the recorder emulator behind the Dar*
// entry points, a scripted prompter, a hand-pumped message queue, a fixed
// volume list, flows that record what they were asked, and a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../device/recorder_rig.h"
#include "demo_content.h"
#include "platform/manual_message_queue.h"
#include "platform/pdf_reader.h"
#include "platform/prompter.h"
#include "platform/system_language.h"
#include "platform/volumes.h"
#include "ui/file_manager_flows.h"
#include "ui/main_window.h"
#include "ui/window_surface.h"

namespace vp::ui::testing {

namespace fs = std::filesystem;

// Every flow call as a line: "erase local Selection", "play recorder 1 2".
class RecordingFlows : public FileManagerFlows {
  public:
    std::vector<std::string> calls;

    void cut(PaneSide pane) override { calls.push_back("cut " + name(pane)); }
    void copy(PaneSide pane) override { calls.push_back("copy " + name(pane)); }
    void paste(PaneSide pane) override { calls.push_back("paste " + name(pane)); }
    void saveToLocal() override { calls.push_back("save"); }
    void uploadToRecorder() override { calls.push_back("upload"); }
    void erase(PaneSide pane, EraseCommand command) override {
        static const char* const kNames[] = {"Selection", "File", "Folder", "All"};
        calls.push_back("erase " + name(pane) + " " + kNames[static_cast<int>(command)]);
    }
    void format() override { calls.push_back("format"); }
    void importAudio() override { calls.push_back("import audio"); }
    void properties(PaneSide pane) override { calls.push_back("properties " + name(pane)); }
    void playRecorderRecording(int folder, int number) override {
        calls.push_back("play recorder " + std::to_string(folder) + " " + std::to_string(number));
    }
    void playLocalRecording(const fs::path& file) override {
        calls.push_back("play local " + file.string());
    }

  private:
    static std::string name(PaneSide pane) {
        return pane == PaneSide::Recorder ? "recorder" : "local";
    }
};

class FakeSurface : public WindowSurface {
  public:
    int changes = 0;
    int aboutBoxes = 0;
    bool ended = false;
    bool busy = false;

    void changed() override { ++changes; }
    void setBusy(bool on) override { busy = on; }
    void showAboutBox() override { ++aboutBoxes; }
    void endDialog() override { ended = true; }
    // The answer to the next "Import Audio..." question.
    std::optional<AudioImportChoice> audioChoice;
    int suggestedImportMode = 0;
    std::optional<AudioImportChoice> chooseAudioToImport(int suggestedFileMode) override {
        suggestedImportMode = suggestedFileMode;
        return audioChoice;
    }
};

// A scratch folder of the test's own (CTest runs tests side by side).
inline fs::path ScratchFolder(const std::string& purpose) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path folder = fs::path(::testing::TempDir()) /
                      ("vp-ui-" + purpose + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    return fs::canonical(folder);
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A valid recording header for file mode `mode`, then a few stream bytes.
inline std::string RecordingBytes(int mode) {
    return std::string("KXQDAR") + char(mode) + '\0' + "stream";
}

// The main-menu commands that the panes decide about, checked all at once:
// exactly those in `enabled` are on.
inline void ExpectPaneCommandsEnabled(const MenuState& menu, const std::vector<int>& enabled) {
    const int decided[] = {CMD_OPEN,  CMD_RETURN,     CMD_PROPERTIES,   CMD_CUT,       CMD_COPY,
                           CMD_PASTE, CMD_ERASE_FILE, CMD_ERASE_FOLDER, CMD_ERASE_ALL, CMD_FORMAT};
    for (int command : decided) {
        const bool expected = std::find(enabled.begin(), enabled.end(), command) != enabled.end();
        EXPECT_EQ(menu.enabled(command), expected) << "command " << command;
    }
}

struct WindowRig {
    device::testing::RecorderRig recorder;
    ScriptedPrompter prompter;
    ManualMessageQueue queue;
    fs::path scratch = ScratchFolder("window");
    FixedVolumes volumes{
        {{"/", VolumeKind::Fixed}, {scratch.string() + "/", VolumeKind::Removable}}};
    RecordingFlows flows;
    FixedPdfReader reader{std::nullopt};
    UserManual manual{scratch / "data", reader, prompter};
    FakeSurface surface;
    std::vector<int> waits;
    std::function<void()> onWait;
    std::unique_ptr<MainWindow> window;

    // `flowsFor`: the flows the window hands its commands to (the recording double when null).
    explicit WindowRig(bool withDemo = true, FileManagerFlows* flowsFor = nullptr) {
        SetSystemLanguage(kLanguageEnglish);
        if (withDemo) {
            sim::AddDemoContent(recorder.recorder->state());
        }
        recorder.useNtWithRecorderOnDrive2();
        window = std::make_unique<MainWindow>(MainWindow::Services{
            prompter, queue, volumes, flowsFor != nullptr ? *flowsFor : flows, manual, surface,
            scratch / "config" / "VRTCFG.dat", scratch / "kxvtmp01.kxv", [this](int ms) {
                waits.push_back(ms);
                if (onWait) {
                    onWait();
                }
            }});
    }
    ~WindowRig() { SetSystemLanguage(kLanguageEnglish); }

    void unplug() { recorder.recorder->setPlugged(false); }
    void plugIn() { recorder.recorder->setPlugged(true); }

    RecorderPane& recorderPane() { return window->recorderPane(); }
    LocalPane& localPane() { return window->localPane(); }

    static std::vector<std::string> Labels(const PaneModel& model) {
        std::vector<std::string> labels;
        for (const PaneRow& row : model.rows()) {
            labels.push_back(row.label);
        }
        return labels;
    }
    static std::vector<int> Images(const PaneModel& model) {
        std::vector<int> images;
        for (const PaneRow& row : model.rows()) {
            images.push_back(row.image);
        }
        return images;
    }
};

}  // namespace vp::ui::testing
