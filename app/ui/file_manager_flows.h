// What the main window hands on to the transfer flows and the player: cut,
// copy, paste and save, erase, format and properties, and playing a
// recording. The window decides when a command applies (menu states,
// selections, the messages of the panes); these carry it out.
#pragma once

#include <filesystem>
#include <string>

#include "cut_copy_state.h"

namespace vp::ui {

enum class EraseCommand {
    Selection,  // the Delete key and the context menus' "Erase"
    File,       // Erase > "Erase File"
    Folder,     // Erase > "Erase Folder"
    All,        // Erase > "Erase All"
};

class FileManagerFlows {
  public:
    virtual ~FileManagerFlows() = default;

    virtual void cut(PaneSide pane) = 0;
    virtual void copy(PaneSide pane) = 0;
    virtual void paste(PaneSide pane) = 0;
    // The recorder context menu's "&Save" (and a recorder drag dropped on the
    // local pane): copy the recorder selection to the local folder.
    virtual void saveToLocal() = 0;
    // A local drag dropped on the recorder pane: copy the local selection into
    // the open recorder folder.
    virtual void uploadToRecorder() = 0;
    virtual void erase(PaneSide pane, EraseCommand command) = 0;
    virtual void format() = 0;
    // File "Import Audio...": a WAV file chosen by the user, coded as a
    // recording and copied into the open voice folder.
    virtual void importAudio() = 0;
    virtual void properties(PaneSide pane) = 0;

    // Play recording `number` of voice folder `folder` (1..4) from the recorder.
    virtual void playRecorderRecording(int folder, int number) = 0;
    // Play a local recording file whose header has been checked.
    virtual void playLocalRecording(const std::filesystem::path& file) = 0;
};

// Hands every call on to flows chosen later: the real flows need the main
// window they act on, which in turn needs flows to hand its commands to.
// Before a target is set, calls do nothing.
class FlowsForwarder : public FileManagerFlows {
  public:
    void setTarget(FileManagerFlows* target) { target_ = target; }

    void cut(PaneSide pane) override {
        forward([&](FileManagerFlows& f) { f.cut(pane); });
    }
    void copy(PaneSide pane) override {
        forward([&](FileManagerFlows& f) { f.copy(pane); });
    }
    void paste(PaneSide pane) override {
        forward([&](FileManagerFlows& f) { f.paste(pane); });
    }
    void saveToLocal() override {
        forward([](FileManagerFlows& f) { f.saveToLocal(); });
    }
    void uploadToRecorder() override {
        forward([](FileManagerFlows& f) { f.uploadToRecorder(); });
    }
    void erase(PaneSide pane, EraseCommand command) override {
        forward([&](FileManagerFlows& f) { f.erase(pane, command); });
    }
    void format() override {
        forward([](FileManagerFlows& f) { f.format(); });
    }
    void importAudio() override {
        forward([](FileManagerFlows& f) { f.importAudio(); });
    }
    void properties(PaneSide pane) override {
        forward([&](FileManagerFlows& f) { f.properties(pane); });
    }
    void playRecorderRecording(int folder, int number) override {
        forward([&](FileManagerFlows& f) { f.playRecorderRecording(folder, number); });
    }
    void playLocalRecording(const std::filesystem::path& file) override {
        forward([&](FileManagerFlows& f) { f.playLocalRecording(file); });
    }

  private:
    template <typename Call>
    void forward(Call call) {
        if (target_ != nullptr) {
            call(*target_);
        }
    }

    FileManagerFlows* target_ = nullptr;
};

}  // namespace vp::ui
