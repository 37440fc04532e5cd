// The real window on Qt's offscreen platform, on a simulated recorder with
// the demo content kept in a scratch folder; the local pane starts in the
// scratch folder's "local".
#pragma once

#include <memory>
#include <string>

#include "demo_content.h"
#include "device/dar_transport.h"
#include "device/device_choice.h"
#include "recorder_emulator.h"
#include "ui/main_window_widget.h"
#include "ui/saved_local_folder.h"
#include "window_rig.h"

namespace vp::ui::testing {

struct ScreenRig {
    fs::path scratch;
    fs::path savedFile = scratch / "config" / "VRTCFG.dat";
    fs::path local = scratch / "local";
    std::unique_ptr<device::DeviceChoice> choice;
    ScriptedPrompter prompter;
    std::unique_ptr<MainWindowWidget> window;

    explicit ScreenRig(const std::string& purpose) : scratch(ScratchFolder(purpose)) {
        SetSystemLanguage(kLanguageEnglish);
        fs::create_directories(local);
    }
    ~ScreenRig() {
        window.reset();
        device::DarUseHost(nullptr);
    }

    sim::RecorderEmulator& recorder() { return *choice->emulator; }

    // Makes the recorder, then shows the window on it. False (and a test
    // failure) when the recorder cannot be made.
    bool start() {
        sim::RecorderState state;
        sim::AddDemoContent(state);
        std::string error;
        if (!sim::RecorderEmulator::create(scratch / "recorder", state, error) ||
            !(choice = device::ChooseDevice("sim:" + (scratch / "recorder").string(), error))) {
            ADD_FAILURE() << error;
            return false;
        }
        device::DarUseHost(choice->host);
        SaveLocalFolder(savedFile, local.string() + "/");
        window = std::make_unique<MainWindowWidget>(
            MainWindowOptions{choice->emulator, scratch / "data", savedFile, &prompter});
        window->start();
        return true;
    }
};

}  // namespace vp::ui::testing
